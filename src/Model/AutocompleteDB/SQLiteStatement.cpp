/*
 * Wraps one prepared statement, reaching SQLite through the loaded function table. A run goes
 * bindAll(), then step() until it gives false, then done() to tell the end from an error, then
 * reset() before the next bind. A statement that did not prepare keeps a null stmt_, which the
 * methods answer with false, 0 or an empty value.
 */
#include "SQLiteStatement.h"

#include "SQLiteLibrary.h"

namespace {
// Bound at the first database; a connection or statement exists only once it is.
const SQLiteLibrary *sqlite() {
    // The first answer is kept, a null one too, so a failed load is not asked for again here.
    static const SQLiteLibrary *lib = SQLiteLibrary::shared();
    return lib;
}
} // namespace

// The header writes kDone as a plain number because it does not include sqlite3.h; the build stops
// here if the real constant differs.
static_assert(SQLITE_DONE == 101);

SQLiteStatement::SQLiteStatement(sqlite3 *db, const QString &sql) {
    if (!db || !sqlite()) return;
    const QByteArray utf8 = sql.toUtf8();
    // The null last argument drops SQLite's pointer to the rest of the text: only the first
    // statement is compiled. Blank text gives SQLITE_OK but no statement, so isValid() is false
    // then as well.
    if (sqlite()->prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt_, nullptr) != SQLITE_OK) {
        sqlite()->finalize(stmt_);
        stmt_ = nullptr;
    }
}

SQLiteStatement::~SQLiteStatement() {
    if (stmt_) sqlite()->finalize(stmt_);
}

bool SQLiteStatement::bindAll(const QVariantList &values) {
    // SQLite counts up to the highest parameter index: "a = ?1 OR b = ?1" takes one value, not
    // two.
    if (!stmt_ || sqlite()->bind_parameter_count(stmt_) != int(values.size())) return false;
    for (int i = 0; i < int(values.size()); ++i) {
        const QVariant &v = values.at(i);
        const int index = i + 1;
        int rc;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite()->bind_null(stmt_, index);
            break;
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            rc = sqlite()->bind_int64(stmt_, index, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite()->bind_double(stmt_, index, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the data during the call; `bytes` is gone before
            // the statement is stepped.
            rc = sqlite()->bind_blob64(stmt_, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                       SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString text = v.toString();
            // A null string becomes NULL while an empty one stays empty text. A type that has no
            // text form also ends up here as NULL.
            if (text.isNull()) {
                rc = sqlite()->bind_null(stmt_, index);
            } else {
                const QByteArray utf8 = text.toUtf8();
                rc = sqlite()->bind_text64(stmt_, index, utf8.constData(), sqlite3_uint64(utf8.size()),
                                           SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            break;
        }
        }
        if (rc != SQLITE_OK) return false;
    }
    return true;
}

void SQLiteStatement::reset() {
    if (!stmt_) return;
    // SQLite's reset keeps the bound values, so they are cleared separately. Zeroing lastResult_
    // stops done() from reporting the previous run.
    sqlite()->reset(stmt_);
    sqlite()->clear_bindings(stmt_);
    lastResult_ = 0;
}

bool SQLiteStatement::step() {
    if (!stmt_) return false;
    lastResult_ = sqlite()->step(stmt_);
    return lastResult_ == SQLITE_ROW;
}

int SQLiteStatement::columnCount() const {
    return stmt_ ? sqlite()->column_count(stmt_) : 0;
}

int SQLiteStatement::columnIndex(const QString &name) const {
    // Names are compared case-sensitively, and the first of two columns with the same name wins.
    for (int i = 0; i < columnCount(); ++i)
        if (columnName(i) == name) return i;
    return -1;
}

QString SQLiteStatement::columnName(int index) const {
    const char *name = stmt_ ? sqlite()->column_name(stmt_, index) : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

QString SQLiteStatement::textColumn(int index) const {
    if (!stmt_ || sqlite()->column_type(stmt_, index) == SQLITE_NULL) return QString();
    // The text is fetched before its size: column_text may convert the value to UTF-8, and
    // column_bytes then gives the length of that form. Passing the length keeps text with embedded
    // zero bytes whole.
    const auto *text = reinterpret_cast<const char *>(sqlite()->column_text(stmt_, index));
    const int bytes = sqlite()->column_bytes(stmt_, index);
    return text ? QString::fromUtf8(text, bytes) : QString();
}

int64_t SQLiteStatement::integerColumn(int index) const {
    return stmt_ ? sqlite()->column_int64(stmt_, index) : 0;
}

bool SQLiteStatement::isNullColumn(int index) const {
    return !stmt_ || sqlite()->column_type(stmt_, index) == SQLITE_NULL;
}

QVariant SQLiteStatement::valueColumn(int index) const {
    if (!stmt_) return {};
    switch (sqlite()->column_type(stmt_, index)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite()->column_int64(stmt_, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite()->column_double(stmt_, index));
    case SQLITE_BLOB: {
        const auto *bytes = static_cast<const char *>(sqlite()->column_blob(stmt_, index));
        return QVariant(QByteArray(bytes, sqlite()->column_bytes(stmt_, index)));
    }
    case SQLITE_TEXT:
        return QVariant(textColumn(index));
    default:
        return {};
    }
}
