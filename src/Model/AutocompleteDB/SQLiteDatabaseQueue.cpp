/*
 * Runs every use of one connection as a synchronous block on a serial queue, so db_ needs no lock.
 * A null db_ stands for a failed open as well as for a closed queue, and closures are then skipped
 * without any report to the caller.
 */
#include "SQLiteDatabaseQueue.h"

#include "Log.h"
#include "SQLiteDatabase.h"

SQLiteDatabaseQueue::SQLiteDatabaseQueue(const QString &path) : path_(path), queue_("pliro.sqlite.queue") {
    queue_.sync([this] {
        QString error;
        db_ = SQLiteDatabase::open(path_, &error);
        if (!db_) foundation::log(QStringLiteral("Could not open the database %1: %2").arg(path_, error));
    });
}

SQLiteDatabaseQueue::~SQLiteDatabaseQueue() {
    close();
}

bool SQLiteDatabaseQueue::isOpen() const {
    bool open = false;
    queue_.sync([&] { open = db_ != nullptr; });
    return open;
}

void SQLiteDatabaseQueue::inDatabase(const std::function<void(SQLiteDatabase &)> &block) {
    queue_.sync([&] {
        if (db_) block(*db_);
    });
}

void SQLiteDatabaseQueue::inTransaction(const std::function<void(SQLiteDatabase &, bool &)> &block) {
    queue_.sync([&] {
        if (!db_ || !db_->beginTransaction()) return;
        bool rollback = false;
        block(*db_, rollback);
        // A failed commit can leave the transaction open, so it is rolled back too; otherwise the
        // next beginTransaction() would fail.
        if (rollback || !db_->commit()) db_->rollback();
    });
}

void SQLiteDatabaseQueue::close() {
    queue_.sync([this] { db_.reset(); });
}
