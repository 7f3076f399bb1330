#pragma once
#include "journal/SqlStore.h"

// A line's journal: the records of every station in one PostgreSQL
// database, named by a libpq URL ("postgresql://user:password@host:5432/db",
// "postgresql://user@/db?host=/run/postgresql"). The stations write their
// records to their own SQLite store first and forward them here (upsert());
// a record keeps the seal its station gave it, so verify() checks every
// station's chain here too. The tables are made at the first use, under a
// lock, so that stations starting at once on an empty database make them
// once. Every exchange with the server is bounded by TIMEOUT_MS. Used by one
// thread.
class PgStore : public SqlStore {
public:
    static constexpr int TIMEOUT_MS = 3000;

    // Why the last call failed, as the exit statuses tell it.
    enum class Failure { None, Unreachable, TimedOut, Other };

    explicit PgStore(const QString& url);
    bool open(bool create) override;
    // Writes r by its uuid: a new row, or the completion in place of a row
    // of that uuid still running. A row already completed stays as it is.
    bool upsert(const JournalRecord& r);

    Failure failure() const { return m_failure; }

protected:
    bool beginSeal(const QString& station) override;
    QString idColumn() const override { return QStringLiteral("BIGSERIAL PRIMARY KEY"); }

private:
    bool migrate();
    bool failed(const QString& what, const QString& error);

    QString m_url;
    Failure m_failure = Failure::None;
};
