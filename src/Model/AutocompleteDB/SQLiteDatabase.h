#pragma once

// An open SQLite connection: parameterised updates and queries with positional
// values, a table test, transactions and a script runner. Prepared statements
// are kept per SQL text. Not thread-safe: SQLiteDatabaseQueue owns one and uses
// it from its serial queue only.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct sqlite3;
class SQLiteStatement;

class SQLiteDatabase {
public:
    // One result row; columns are read by name.
    class Row {
    public:
        Row(std::shared_ptr<const QStringList> names, std::vector<QVariant> values)
            : names_(std::move(names)), values_(std::move(values)) {}
        // A missing column or NULL gives a null text or 0.
        QString stringForColumn(const QString &name) const;
        int64_t longLongForColumn(const QString &name) const;

    private:
        const QVariant *value(const QString &name) const;
        std::shared_ptr<const QStringList> names_;
        std::vector<QVariant> values_;
    };

    // Opens (creating when missing) the file; null with `error` set on failure.
    static std::unique_ptr<SQLiteDatabase> open(const QString &path, QString *error = nullptr);
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase &) = delete;
    SQLiteDatabase &operator=(const SQLiteDatabase &) = delete;

    // False when the statement does not prepare, bind or finish.
    bool executeUpdate(const QString &sql, const QVariantList &values = {});
    // The rows, or nothing when the statement fails.
    std::optional<std::vector<Row>> executeQuery(const QString &sql, const QVariantList &values = {});
    // Runs a query and hands each row, as the statement, to `row`: no copy of the
    // values is made. Column indices come from columnIndex(). False on failure.
    bool executeQuery(const QString &sql, const QVariantList &values,
                      const std::function<void(const SQLiteStatement &)> &row);
    bool tableExists(const QString &name);
    // The column names of a table in order; empty when it does not exist.
    QStringList columnsOfTable(const QString &name);
    // Whether the file reads as an SQLite database at all.
    bool isReadable();

    bool beginTransaction();
    bool commit();
    bool rollback();
    bool inTransaction() const;

    // Runs a script of several statements; false at the first failing one.
    bool executeScript(const QString &script);
    QString lastErrorMessage() const;
    // The raw handle, for what the members above do not offer.
    sqlite3 *handle() const { return db_; }

private:
    explicit SQLiteDatabase(sqlite3 *db);
    SQLiteStatement *cachedStatement(const QString &sql);

    sqlite3 *db_ = nullptr;
    std::unordered_map<QString, std::unique_ptr<SQLiteStatement>> statements_;
};
