#pragma once

// One prepared SQLite statement: positional binds, stepping, typed column reads.
// Finalized when destroyed. Used only by the thread that owns its connection.

#include <QString>
#include <QVariant>

#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

class SQLiteStatement {
public:
    // Prepares `sql`; isValid() tells whether that worked.
    SQLiteStatement(sqlite3 *db, const QString &sql);
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement &) = delete;
    SQLiteStatement &operator=(const SQLiteStatement &) = delete;

    bool isValid() const { return stmt_ != nullptr; }

    // Binds the values to ?1..?n: integers and booleans as integers, doubles as
    // reals, byte arrays as blobs, null or invalid variants as NULL, everything
    // else as text. False when the count does not match or a bind fails.
    bool bindAll(const QVariantList &values);
    // Rewinds the statement and clears its bindings for another run.
    void reset();

    // One step: true while a row is available. done() then tells whether the
    // statement finished without an error.
    bool step();
    bool done() const { return lastResult_ == kDone; }

    int columnCount() const;
    // The index of the named result column, or -1.
    int columnIndex(const QString &name) const;
    QString columnName(int index) const;
    // NULL reads as a null text and as 0.
    QString textColumn(int index) const;
    int64_t integerColumn(int index) const;
    bool isNullColumn(int index) const;
    // Integers as qint64, reals as double, blobs as bytes, text as text, NULL invalid.
    QVariant valueColumn(int index) const;

private:
    static constexpr int kDone = 101; // SQLITE_DONE
    sqlite3_stmt *stmt_ = nullptr;
    int lastResult_ = 0;
};
