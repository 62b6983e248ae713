#pragma once

// One SQLite file behind one serial queue: every statement runs on that queue,
// one at a time. The connection is opened and closed on the queue too. Safe to
// call from any thread except from inside one of its own closures.

#include "Dispatch.h"

#include <QString>

#include <functional>
#include <memory>

class SQLiteDatabase;

class SQLiteDatabaseQueue {
public:
    // Opens the file; isOpen() tells whether that worked.
    explicit SQLiteDatabaseQueue(const QString &path);
    ~SQLiteDatabaseQueue(); // closes
    SQLiteDatabaseQueue(const SQLiteDatabaseQueue &) = delete;
    SQLiteDatabaseQueue &operator=(const SQLiteDatabaseQueue &) = delete;

    QString path() const { return path_; }
    bool isOpen() const;

    // Runs the closure with the open database on the queue and waits for it. Once
    // closed (or when the file did not open) the closure is not run.
    void inDatabase(const std::function<void(SQLiteDatabase &)> &block);
    // The same inside one transaction, committed when the closure returns unless
    // it sets `rollback`. A transaction that does not begin skips the closure.
    void inTransaction(const std::function<void(SQLiteDatabase &, bool &rollback)> &block);
    // Waits for the work queued before, then closes the connection.
    void close();

private:
    QString path_;
    mutable foundation::dispatch::SerialQueue queue_;
    // Touched only on queue_.
    std::unique_ptr<SQLiteDatabase> db_;
};
