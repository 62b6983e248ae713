/*
 * Wraps one SQLite connection: open() creates it, and updates and queries then run through
 * prepared statements cached by their SQL text. Both follow one path: fetch and reset the
 * statement, bind, step to the end, ask done() whether it ended well, reset. Transactions and the
 * table checks are built on these calls, while executeScript goes to SQLite directly.
 */
#include "SQLiteDatabase.h"

#include "SQLiteStatement.h"

#include "PrivateFiles.h"
#include "SQLiteLibrary.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Bound at the first database; a connection or statement exists only once it is.
const SQLiteLibrary *sqlite() {
    // Initialized once, even with several threads; a null result is kept and not tried again.
    static const SQLiteLibrary *lib = SQLiteLibrary::shared();
    return lib;
}
} // namespace

// Names must match exactly, including case; if two columns share a name, the first one is found.
const QVariant *SQLiteDatabase::Row::value(const QString &name) const {
    const qsizetype index = names_ ? names_->indexOf(name) : -1;
    if (index < 0 || size_t(index) >= values_.size()) return nullptr;
    return &values_[size_t(index)];
}

QString SQLiteDatabase::Row::stringForColumn(const QString &name) const {
    const QVariant *v = value(name);
    return v && !v->isNull() ? v->toString() : QString();
}

// SQL null and an unknown column both read as 0, so they cannot be told from a stored zero.
int64_t SQLiteDatabase::Row::longLongForColumn(const QString &name) const {
    const QVariant *v = value(name);
    return v && !v->isNull() ? v->toLongLong() : 0;
}

std::unique_ptr<SQLiteDatabase> SQLiteDatabase::open(const QString &path, QString *error) {
    if (!sqlite()) {
        if (error) *error = QStringLiteral("the SQLite library cannot be opened");
        return nullptr;
    }
    sqlite3 *db = nullptr;
    // NOMUTEX leaves out SQLite's own lock on the connection, so callers must use it from one
    // thread at a time.
    const int rc =
        sqlite()->open_v2(path.toUtf8().constData(), &db,
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle; its message is read before the handle is closed.
        if (error) *error = QString::fromUtf8(db ? sqlite()->errmsg(db) : sqlite()->errstr(rc));
        sqlite()->close_v2(db);
        return nullptr;
    }
    // Names and pictures of the people the user meets: the user's alone, whatever
    // the umask (SQLite's journals take the database's mode).
    if (QFileInfo(path).isFile()) QFile::setPermissions(path, foundation::PrivateFiles::kFileMode);
    // A busy file waits a moment instead of failing at once.
    sqlite()->busy_timeout(db, 2000);
    // Room for the pages of a table of many thousand rows and its indexes, so that
    // repeated queries read from memory.
    sqlite()->exec(db, "pragma cache_size = -16384", nullptr, nullptr, nullptr);
    return std::unique_ptr<SQLiteDatabase>(new SQLiteDatabase(db));
}

SQLiteDatabase::SQLiteDatabase(sqlite3 *db) : db_(db) {}

SQLiteDatabase::~SQLiteDatabase() {
    statements_.clear(); // finalized before the connection closes
    sqlite()->close_v2(db_);
}

// The map owns the statement. Running the same SQL again while its rows are being read, say from a
// row callback, would reset the running query. SQL that fails to prepare is not cached and is
// tried again next time.
SQLiteStatement *SQLiteDatabase::cachedStatement(const QString &sql) {
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        auto statement = std::make_unique<SQLiteStatement>(db_, sql);
        if (!statement->isValid()) return nullptr;
        it = statements_.emplace(sql, std::move(statement)).first;
    }
    it->second->reset();
    return it->second.get();
}

bool SQLiteDatabase::executeUpdate(const QString &sql, const QVariantList &values) {
    SQLiteStatement *statement = cachedStatement(sql);
    if (!statement || !statement->bindAll(values)) return false;
    while (statement->step()) {
    }
    // step() returns false at the end and on an error alike; done() tells them apart and is read
    // before the reset.
    const bool ok = statement->done();
    statement->reset();
    return ok;
}

// Copies the rows out, so they outlive the statement; they share one list of column names. Null
// means failure, an empty vector no rows.
std::optional<std::vector<SQLiteDatabase::Row>> SQLiteDatabase::executeQuery(const QString &sql,
                                                                             const QVariantList &values) {
    SQLiteStatement *statement = cachedStatement(sql);
    if (!statement || !statement->bindAll(values)) return std::nullopt;
    std::vector<Row> rows;
    std::shared_ptr<QStringList> names;
    while (statement->step()) {
        const int count = statement->columnCount();
        if (!names) {
            names = std::make_shared<QStringList>();
            for (int i = 0; i < count; ++i)
                names->append(statement->columnName(i));
        }
        std::vector<QVariant> values;
        values.reserve(size_t(count));
        for (int i = 0; i < count; ++i) {
            values.push_back(statement->valueColumn(i));
        }
        rows.emplace_back(names, std::move(values));
    }
    const bool ok = statement->done();
    statement->reset();
    if (!ok) return std::nullopt;
    return rows;
}

// Hands over rows without copying them all. Rows already delivered are not taken back when a later
// step fails, so the caller must discard them on false.
bool SQLiteDatabase::executeQuery(const QString &sql, const QVariantList &values,
                                  const std::function<void(const SQLiteStatement &)> &row) {
    SQLiteStatement *statement = cachedStatement(sql);
    if (!statement || !statement->bindAll(values)) return false;
    while (statement->step())
        row(*statement);
    const bool ok = statement->done();
    statement->reset();
    return ok;
}

// Also false when the query itself fails, as on an unreadable file.
bool SQLiteDatabase::tableExists(const QString &name) {
    const auto rows = executeQuery(
        QStringLiteral("select name from sqlite_master where type = 'table' and lower(name) = lower(?)"),
        {name});
    return rows && !rows->empty();
}

QStringList SQLiteDatabase::columnsOfTable(const QString &name) {
    QStringList columns;
    const auto rows = executeQuery(QStringLiteral("select name from pragma_table_info(?)"), {name});
    if (rows)
        for (const Row &row : *rows)
            columns.append(row.stringForColumn(QStringLiteral("name")));
    return columns;
}

bool SQLiteDatabase::isReadable() {
    // Counting the schema entries forces SQLite to read the file, which opening alone does not.
    return executeQuery(QStringLiteral("select count(*) from sqlite_master")).has_value();
}

bool SQLiteDatabase::beginTransaction() {
    // Takes the write lock at the start, so a busy file shows up here and not halfway through a
    // batch.
    return executeUpdate(QStringLiteral("begin exclusive transaction"));
}
bool SQLiteDatabase::commit() {
    return executeUpdate(QStringLiteral("commit transaction"));
}
bool SQLiteDatabase::rollback() {
    return executeUpdate(QStringLiteral("rollback transaction"));
}
bool SQLiteDatabase::inTransaction() const {
    // SQLite switches autocommit off from begin until commit or rollback.
    return db_ && !sqlite()->get_autocommit(db_);
}

bool SQLiteDatabase::executeScript(const QString &script) {
    // Runs several statements in turn and stops at the first error; what ran before it stays
    // unless the script opened a transaction.
    return sqlite()->exec(db_, script.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

QString SQLiteDatabase::lastErrorMessage() const {
    return QString::fromUtf8(sqlite()->errmsg(db_));
}
