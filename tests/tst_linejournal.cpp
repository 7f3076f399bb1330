// The journal across a line: stations forwarding their records to a real
// PostgreSQL server the test starts, the server going away and coming back,
// and a server that never answers.
#include "PgServer.h"
#include "TestSupport.h"
#include "ToolProcess.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

namespace {
// A station: a working folder with an image, and the station's own store.
struct Station {
    WorkDir work;
    QString name;
    QProcessEnvironment env;
    explicit Station(const QString& stationName) : name(stationName)
    {
        WriteFile(work.dir.filePath("fw.mvx"), Lines(230));
        env.insert(QStringLiteral("XDG_STATE_HOME"), work.dir.filePath("state"));
    }
    QStringList flash(const QString& url) const
    {
        return {"flash", work.dir.filePath("fw.mvx"), "--simulate", "--history", url, "--station", name, "--json"};
    }
};

QList<QJsonObject> Records(const QString& out)
{
    QList<QJsonObject> records;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        if (o.value("event").toString() == QLatin1String("record"))
            records << o;
    }
    return records;
}
} // namespace

class TestLineJournal : public QObject {
    Q_OBJECT
    PgServer m_server;

private slots:
    void initTestCase()
    {
        if (!m_server.start()) {
            if (m_server.missing())
                QSKIP(qPrintable(m_server.why()));
            QFAIL(qPrintable(m_server.why()));
        }
    }

    // Two stations flash at once; the line's database holds both, each with
    // its own chain of seals.
    void twoStationsAtOnce()
    {
        const QString url = m_server.url();
        Station a("A"), b("B");
        const auto pa = StartTool(a.flash(url), "serialNumber=UNIT-A", a.env);
        const auto pb = StartTool(b.flash(url), "serialNumber=UNIT-B", b.env);
        QCOMPARE(FinishTool(*pa).exit, 0);
        QCOMPARE(FinishTool(*pb).exit, 0);
        const ToolRun all = RunTool({"history", "--history", url, "--json"});
        QList<QJsonObject> records = Records(all.out);
        QCOMPARE(records.size(), 2);
        QStringList serials{records[0]["serial"].toString(), records[1]["serial"].toString()};
        serials.sort();
        QCOMPARE(serials, (QStringList{"UNIT-A", "UNIT-B"}));
        records = Records(RunTool({"history", "--history", url, "--json", "--station", "B"}).out);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first()["serial"].toString(), QStringLiteral("UNIT-B"));
        const ToolRun csv = RunTool({"history", "--history", url, "--csv"});
        QCOMPARE(csv.out.count(QStringLiteral("\r\n")), 3);  // the header and two rows
        const ToolRun verify = RunTool({"history", "verify", "--history", url});
        QCOMPARE(verify.exit, 0);
        QVERIFY(verify.out.startsWith(QStringLiteral("2 records checked")));
    }

    // The server goes away in the middle of a download and comes back: the
    // records wait on the station, history sync sends them, each arrives
    // once, and the row that was left running is completed in place.
    void serverAwayThenSync()
    {
        const QString url = m_server.url();
        Station c("C");
        const auto slow = StartTool(c.flash(url), "answerDelayMs=15", c.env);
        // The running row has arrived; then the server goes.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.psql("SELECT count(*) FROM morvax_journal WHERE station = 'C'") == "1",
                                 20000);
        const QString runningId = m_server.psql("SELECT id FROM morvax_journal WHERE station = 'C'");
        QVERIFY(m_server.stop());
        const ToolRun ran = FinishTool(*slow);
        QCOMPARE(ran.exit, 0);  // the operation's own status
        QVERIFY2(ran.out.contains("records are kept on this station"), qPrintable(ran.out));
        QCOMPARE(RunTool(c.flash(url), {}, c.env).exit, 0);
        QVERIFY(m_server.restart());

        const ToolRun sync = RunTool({"history", "sync", "--history", url}, {}, c.env);
        QCOMPARE(sync.exit, 0);
        QVERIFY2(sync.out.startsWith(QStringLiteral("2 records forwarded")), qPrintable(sync.out + sync.err));
        QCOMPARE(RunTool({"history", "sync", "--history", url}, {}, c.env).out.trimmed(),
                 QStringLiteral("0 records forwarded"));
        QCOMPARE(m_server.psql("SELECT count(*), count(DISTINCT uuid) FROM morvax_journal WHERE station = 'C'"),
                 QStringLiteral("2|2"));
        QCOMPARE(m_server.psql("SELECT result FROM morvax_journal WHERE id = " + runningId), QStringLiteral("ok"));
        QCOMPARE(RunTool({"history", "verify", "--history", url}).exit, 0);
    }

    // A server that takes the connection and never answers holds nothing up
    // longer than the bound; a password in the URL is never printed.
    void silentServerBounded()
    {
        QTcpServer silent;  // the kernel accepts; nobody ever answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QString url = QStringLiteral("postgresql://tester:s3cr3t@127.0.0.1:%1/line").arg(silent.serverPort());
        Station d("D");
        const ToolRun run = RunTool({"status", "z", "--simulate", "--history", url, "--json"}, {}, d.env);
        QCOMPARE(run.exit, 0);
        const ToolRun sync = RunTool({"history", "sync", "--history", url}, {}, d.env);
        QCOMPARE(sync.exit, 4);
        QVERIFY2(sync.err.contains(QStringLiteral("postgresql://tester@127.0.0.1")), qPrintable(sync.err));
        const ToolRun refused = RunTool({"history", "sync", "--history", m_server.url("nosuch").replace("postgres@", "postgres:s3cr3t@")},
                                        {}, d.env);
        QCOMPARE(refused.exit, 3);
        for (const ToolRun& r : {run, sync, refused})
            QVERIFY2(!(r.out + r.err).contains(QStringLiteral("s3cr3t")), qPrintable(r.out + r.err));
        QCOMPARE(RunTool({"history", "sync", "--history", d.work.dir.filePath("h.db")}).exit, 2);
    }
};

QTEST_GUILESS_MAIN(TestLineJournal)
#include "tst_linejournal.moc"
