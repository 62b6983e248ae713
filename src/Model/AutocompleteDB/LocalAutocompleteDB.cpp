/*
 * Keeps a SQLite table of users and answers mention completion from it by prefix. Users arrive
 * from friend lists, statuses or single calls, get a transliterated key beside their screen name
 * and go through one positional insert; queries read them back as result items, merged on request
 * with the service's suggestions. Schema loading and batches run on background queues and are
 * counted by beginWork and endWork, so that close() can wait for them before it closes the
 * database queue. Until the schema script has created the table, queries answer null.
 */
#include "LocalAutocompleteDB.h"

#include "Clock.h"
#include "Dispatch.h"
#include "Log.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroBaseStatus.h"
#include "PliroCallback.h"
#include "PliroDictionaryAdditions.h"
#include "PliroFileManager.h"
#include "PliroRequestError.h"
#include "PliroUser.h"
#include "SQLiteDatabase.h"
#include "SQLiteDatabaseQueue.h"
#include "SQLiteStatement.h"
#include "Transliteration.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>

namespace {

const QString kTableName = QStringLiteral("names");
// One placeholder per column, in table order. On a unique-key conflict "or replace" drops the old
// row, so its priority and time are replaced too, not merged.
const QString kInsertSQL = QStringLiteral("insert or replace into names values (?,?,?,?,?,?)");
// full_name holds the key from stylizedPinyinFromString, not a name as typed, so both the third
// way to match and the sort order work on Latin text.
const QString kPrefixQuerySQL = QStringLiteral(
    "select * from names where id like ? or full_name like ? or username like ? order by full_name asc");
// The order of steps matters: NFD splits an accented letter into letter and mark so that the mark
// can be removed, and whitespace goes after the Latin step because that step can put blanks
// between syllables. "李雷" becomes "lǐ léi", then "lilei"; the caller upper-cases it to "LILEI".
const QString kPinyinTransform =
    QStringLiteral("Any - Latin; NFD; [:Nonspacing Mark:] Remove; [:Whitespace:] Remove; Lower; NFC;");
constexpr int kPinyinKeyLength = 16;

// Guards the pointer gShared only, not the database behind it; it is released before anything that
// may wait for the database queue.
std::mutex gSharedMutex;
// Never destroyed: at exit the queues its teardown would wait on are already gone.
std::shared_ptr<LocalAutocompleteDB> &gShared = *new std::shared_ptr<LocalAutocompleteDB>;

// Inserts are positional, so a table of another shape cannot be written to.
bool hasOurColumns(const QStringList &columns) {
    static const QStringList &kLeading =
        *new QStringList{QStringLiteral("id"), QStringLiteral("priority"), QStringLiteral("username"),
                         QStringLiteral("full_name"), QStringLiteral("avatar_url")};
    // The first five names must match in order, ignoring case as SQLite does for column names. The
    // sixth column is only counted, so its name may differ.
    if (columns.size() != 6) return false;
    for (int i = 0; i < kLeading.size(); ++i)
        if (columns.at(i).compare(kLeading.at(i), Qt::CaseInsensitive) != 0) return false;
    return true;
}

// SQLite finds these files by the database's name. Left behind, they would be taken as belonging
// to the next database made at the same path.
void removeSideFiles(const QString &path) {
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

} // namespace

// --- the shared database ------------------------------------------------------------

std::shared_ptr<LocalAutocompleteDB> LocalAutocompleteDB::sharedAutocompleteDB() {
    std::shared_ptr<LocalAutocompleteDB> db;
    {
        std::lock_guard lock(gSharedMutex);
        // Later callers leave here, so only the call that creates the object checks the schema.
        // They may get the database before its table exists, and their queries then answer null.
        if (gShared) return gShared;
        gShared = std::make_shared<LocalAutocompleteDB>();
        db = gShared;
    }
    // Done outside the lock because isReady() waits for the database queue. It cannot move into
    // the constructor either: loadSchema() calls self(), which needs a shared_ptr that already
    // owns the object.
    if (!db->isReady()) db->loadSchema();
    return db;
}

QString LocalAutocompleteDB::databasePath() {
    return QDir(PliroFileManager::databaseCacheDirectory())
        .filePath(QStringLiteral("AutocompleteDB.sqlite3"));
}

void LocalAutocompleteDB::shutdown() {
    std::shared_ptr<LocalAutocompleteDB> db;
    {
        std::lock_guard lock(gSharedMutex);
        // Copied under the lock and closed outside it, since close() may wait for a long batch.
        // gShared keeps pointing to the closed object, so sharedAutocompleteDB() returns that one
        // until resetDatabase() forgets it.
        db = gShared;
    }
    if (db) db->close();
}

void LocalAutocompleteDB::resetDatabase() {
    // Closing comes first, so that no queued insert is still writing to the file when it is
    // removed. Code that still holds the old object keeps a closed database.
    shutdown();
    {
        std::lock_guard lock(gSharedMutex);
        gShared.reset();
    }
    const QString path = databasePath();
    foundation::log(QStringLiteral("Path to file: %1").arg(path));
    const bool exists = QFileInfo::exists(path);
    foundation::log(QStringLiteral("File exists: %1").arg(int(exists)));
    if (!exists) return;
    QFile file(path);
    // Deleting a file needs write permission on its folder rather than on the file, hence the
    // folder is what gets logged.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    foundation::log(QStringLiteral("Is deletable file at path: %1").arg(int(folder.isWritable())));
    if (!file.remove()) {
        foundation::log(QStringLiteral("Error: %1").arg(file.errorString()));
        // The side files stay as well, because they still belong to the database that could not be
        // removed. The next shared database opens that old file again.
        return;
    }
    removeSideFiles(path);
}

// --- one database -----------------------------------------------------------------------

LocalAutocompleteDB::LocalAutocompleteDB() : LocalAutocompleteDB(databasePath()) {}

LocalAutocompleteDB::LocalAutocompleteDB(const QString &path) : path_(path) {
    openQueue();
}

LocalAutocompleteDB::~LocalAutocompleteDB() {
    close();
}

// Opens path_ and tests it with real reads, since SQLite can open a damaged file without complaint
// and only reports it once something is read. A file without the table "names" passes, as a new
// one does; a table of another shape does not.
void LocalAutocompleteDB::openQueue() {
    dbQueue_ = std::make_unique<SQLiteDatabaseQueue>(path_);
    bool usable = dbQueue_->isOpen();
    dbQueue_->inDatabase([&](SQLiteDatabase &db) {
        if (!db.isReadable())
            usable = false;
        else if (db.tableExists(kTableName) && !hasOurColumns(db.columnsOfTable(kTableName)))
            usable = false;
    });
    // With no file at the path there is nothing to set aside, and opening again would meet the
    // same obstacle.
    if (usable || !QFileInfo::exists(path_)) return;

    // The database only caches what the service can tell again, so a damaged or
    // foreign file is kept aside for inspection and a new one is started.
    dbQueue_->close();
    const QString aside = path_ + QStringLiteral(".corrupt");
    // QFile::rename does not overwrite, so an earlier ".corrupt" file has to go first; only the
    // latest one is kept. If the rename still fails, the file is deleted to free the path.
    QFile::remove(aside);
    if (!QFile::rename(path_, aside)) QFile::remove(path_);
    removeSideFiles(path_);
    foundation::log(
        QStringLiteral("The autocomplete database was unreadable and is rebuilt; the old file is %1")
            .arg(aside));
    dbQueue_ = std::make_unique<SQLiteDatabaseQueue>(path_);
}

// The check and the count share one lock, so close() cannot slip in between them. Each true answer
// must be paired with exactly one endWork(), or close() waits forever.
bool LocalAutocompleteDB::beginWork() {
    std::lock_guard lock(workMutex_);
    if (closed_) return false;
    ++pendingWork_;
    return true;
}

void LocalAutocompleteDB::endWork() {
    std::lock_guard lock(workMutex_);
    --pendingWork_;
    workDone_.notify_all();
}

// Setting closed_ before the wait stops new work from being counted, so the count can only fall.
// Must not be called from inside counted work, which would wait for itself. A second call finds
// the count at zero and passes straight through.
void LocalAutocompleteDB::close() {
    {
        std::unique_lock lock(workMutex_);
        closed_ = true;
        workDone_.wait(lock, [this] { return pendingWork_ == 0; });
    }
    if (dbQueue_) dbQueue_->close();
}

bool LocalAutocompleteDB::isReady() {
    bool ready = false;
    dbQueue_->inDatabase([&](SQLiteDatabase &db) { ready = db.tableExists(kTableName); });
    return ready;
}

// The script is read on the caller's thread and run later, so the table may still be missing when
// this returns. Work is counted before it is queued; counted inside the job, it would be unseen by
// a close() that comes first.
void LocalAutocompleteDB::loadSchema() {
    QFile file(schemaResourcePath());
    if (!file.open(QIODevice::ReadOnly)) return;
    const QString script = QString::fromUtf8(file.readAll());
    if (!beginWork()) return;
    auto db = self();
    const bool queued =
        foundation::dispatch::globalAsync(foundation::dispatch::Priority::Background, [db, script] {
            // Errors of the script leave the database not ready; nothing more to do.
            db->dbQueue_->inDatabase([&](SQLiteDatabase &database) { database.executeScript(script); });
            // Comes before the job lets go of db. If that was the last reference, the destructor
            // runs here and its close() finds no work left to wait for.
            db->endWork();
        });
    // Dropped while the program quits: close() must not wait for it.
    if (!queued) endWork();
}

// --- seeding ---------------------------------------------------------------------------

QString LocalAutocompleteDB::accountSeedUserDefaultsKeyForUserID(uint64_t userID) {
    // One flag per user ID, kept in the user defaults and not in the database: user 42 has
    // "friends_seeded_42".
    return QStringLiteral("friends_seeded_%1").arg(userID);
}

bool LocalAutocompleteDB::accountSeeded(const std::shared_ptr<PliroAccount> &account) const {
    if (!account || !account->user()) return false;
    return foundation::UserDefaults::standard().boolForKey(
        accountSeedUserDefaultsKeyForUserID(account->user()->userID()));
}

void LocalAutocompleteDB::setSeededForAccount(const std::shared_ptr<PliroAccount> &account) {
    if (!account || !account->user()) return;
    foundation::UserDefaults::standard().setBool(
        true, accountSeedUserDefaultsKeyForUserID(account->user()->userID()));
}

// Does not look at accountSeeded(), so asking once per account is up to the caller. The account
// travels as the callback's info, which tells didReceiveFriends whose flag to set.
void LocalAutocompleteDB::seedAccount(const std::shared_ptr<PliroAccount> &account) {
    if (!account || !account->user()) return;
    auto callback = PliroCallbackForTarget(self(), &LocalAutocompleteDB::didReceiveFriends,
                                           QStringLiteral("didReceiveFriends:info:"), account);
    account->authenticatedRequest(callback)->bilateralFriendsForUserID(account->user()->userID(), 200, 1);
}

void LocalAutocompleteDB::didReceiveFriends(const foundation::ObjectRef &result,
                                            const foundation::ObjectRef &info) {
    const auto account = std::dynamic_pointer_cast<PliroAccount>(info);
    const auto users = std::dynamic_pointer_cast<foundation::ObjectArray>(result);
    if (!account || !users) return; // a request error: asked again next time
    // Set once the answer is here, before the rows are written by the queued batch. An empty
    // friend list counts as an answer too and marks the account.
    setSeededForAccount(account);
    addUsers(users->as<PliroUser>());
}

// --- adding users ---------------------------------------------------------------------

bool LocalAutocompleteDB::addUserID(uint64_t userID, const QString &username, const QString &avatarURL,
                                    SQLiteDatabase &database) {
    // Whole seconds; the fraction is cut off. The value goes into the sixth column.
    const auto now = qint64(foundation::Clock::timeIntervalSince1970());
    // The values follow the column order: ID as decimal text, priority 1, screen name, its key,
    // avatar, time.
    return database.executeUpdate(kInsertSQL, {QString::number(userID), qint64(1), username,
                                               stylizedPinyinFromString(username), avatarURL, now});
}

bool LocalAutocompleteDB::_addUser(const PliroUser &user, SQLiteDatabase &database) {
    return addUserID(user.userID(), user.screenName(), user.profileImageUrl(), database);
}

void LocalAutocompleteDB::addUser(const std::shared_ptr<PliroUser> &user) {
    if (!user) return;
    dbQueue_->inDatabase([&](SQLiteDatabase &db) { _addUser(*user, db); });
}

// The caller does not wait, and the job holds its own copy of the list. One transaction spares a
// commit per row.
void LocalAutocompleteDB::addUsers(const std::vector<std::shared_ptr<PliroUser>> &users) {
    if (users.empty() || !beginWork()) return;
    auto db = self();
    const bool queued = foundation::dispatch::globalAsync(foundation::dispatch::Priority::Low, [db, users] {
        db->dbQueue_->inTransaction([&](SQLiteDatabase &database, bool &) {
            QSet<QString> inserted;
            for (const auto &user : users) {
                if (!user || user->screenName().isEmpty()) continue;
                // The first user with a screen name wins: of A, B and a second A, only the first
                // two are stored. The comparison is case-sensitive.
                if (inserted.contains(user->screenName())) continue;
                inserted.insert(user->screenName());
                db->_addUser(*user, database);
            }
        });
        db->endWork();
    });
    if (!queued) endWork();
}

void LocalAutocompleteDB::assimilateFromStatuses(
    const std::vector<std::shared_ptr<PliroBaseStatus>> &statuses) {
    std::vector<std::shared_ptr<PliroUser>> authors;
    authors.reserve(statuses.size());
    for (const auto &status : statuses)
        if (status && status->user()) authors.push_back(status->user());
    addUsers(authors);
}

// Falls back to the string itself when it cannot be transliterated, so a key exists either way.
// Cutting comes last, as upper-casing can lengthen a text. With 15 letters followed by an emoji
// the key has 17 units, the 16th is a high surrogate, and 15 units remain.
QString LocalAutocompleteDB::stylizedPinyinFromString(const QString &string) {
    QString key = foundation::transliterate(string, kPinyinTransform).value_or(string).toUpper();
    if (key.size() > kPinyinKeyLength) {
        // Never keep half of a surrogate pair: it would not survive as text.
        const int length =
            key.at(kPinyinKeyLength - 1).isHighSurrogate() ? kPinyinKeyLength - 1 : kPinyinKeyLength;
        key.truncate(length);
    }
    return key;
}

// --- queries -------------------------------------------------------------------------------

std::optional<LocalAutocompleteDB::Results> LocalAutocompleteDB::resultsForPartialText(const QString &text,
                                                                                       int64_t type) {
    // Bound, never spliced into the statement; "%" and "_" the user types stay wildcards.
    const QString pattern = (text + QLatin1Char('%')).toLower();
    bool ready = false;
    Results results;
    dbQueue_->inDatabase([&](SQLiteDatabase &db) {
        // Checked in the same block as the query, so no other work on the queue runs between the
        // two.
        ready = db.tableExists(kTableName);
        if (!ready) return;
        int priority = -1, username = -1, avatar = -1, id = -1;
        const bool ok =
            db.executeQuery(kPrefixQuerySQL, {pattern, pattern, pattern}, [&](const SQLiteStatement &row) {
                // Column positions are looked up at the first row and reused; id is assigned last
                // and doubles as the mark that all four are known.
                if (id < 0) {
                    priority = row.columnIndex(QStringLiteral("priority"));
                    username = row.columnIndex(QStringLiteral("username"));
                    avatar = row.columnIndex(QStringLiteral("avatar_url"));
                    id = row.columnIndex(QStringLiteral("id"));
                }
                auto item = std::make_shared<PliroAutocompleteResultItem>();
                item->setPriority(row.integerColumn(priority));
                item->setAutocompleteText(row.textColumn(username));
                item->setAutocompleteImageURLText(row.textColumn(avatar));
                item->setItemID(row.textColumn(id));
                item->setAutocompleteType(type);
                results.push_back(std::move(item));
            });
        if (!ok) results.clear(); // a failed query answers nothing
    });
    // Null means the table is not there yet. A failed query or one without matches gives an empty
    // list instead.
    if (!ready) return std::nullopt;
    return results;
}

std::optional<LocalAutocompleteDB::Results> LocalAutocompleteDB::defaultResultsForType(int64_t type) {
    // Empty text makes the pattern "%", which matches any text.
    return resultsForPartialText(QString(), type);
}

LocalAutocompleteDB::Results
LocalAutocompleteDB::autoCompleteItemsWithMentionSuggestionJSONArray(const QJsonArray &array) {
    Results items;
    for (const QJsonValue &value : array) {
        if (!value.isObject()) continue;
        const QJsonObject object = value.toObject();
        auto item = std::make_shared<PliroAutocompleteResultItem>();
        item->setItemID(PliroDictionaryAdditions::stringForKey(object, "uid", QString()));
        item->setAutocompleteText(
            PliroDictionaryAdditions::stringForKey(object, "nickname", QStringLiteral("")));
        item->setAutocompleteSubtext(
            PliroDictionaryAdditions::stringForKey(object, "remark", QStringLiteral("")));
        item->setAutocompleteType(PliroAutocompleteResultItem::kTypeUser);
        // A missing "uid" falls back to a null string and ends here. Without an ID the item could
        // not be matched with a local row.
        if (item->itemID().isEmpty()) continue;
        items.push_back(std::move(item));
    }
    return items;
}

std::optional<LocalAutocompleteDB::Results>
LocalAutocompleteDB::resultsForPartialTextServerMentionSuggestionJSONArray(const QString &text,
                                                                           const QJsonValue &suggestions) {
    // Runs before the suggestions are looked at, so a database that is not ready gives null even
    // when the service did answer.
    auto local = resultsForPartialText(text, PliroAutocompleteResultItem::kTypeUser);
    if (!local) return std::nullopt;
    if (!suggestions.isArray() || suggestions.toArray().isEmpty()) return local;

    Results merged = autoCompleteItemsWithMentionSuggestionJSONArray(suggestions.toArray());
    // Local rows 1, 2, 3 and suggestions 3, 9 give 3, 9, 1, 2, where 3 is the service's item with
    // the local avatar. The avatar has to be copied before the erase, which drops the local item
    // and invalidates known.
    for (const auto &server : merged) {
        const auto known =
            std::find_if(local->begin(), local->end(), [&](const PliroAutocompleteResultItemRef &item) {
                return item->isEqual(server.get());
            });
        if (known == local->end()) continue;
        server->setAutocompleteImageURL((*known)->autocompleteImageURL());
        local->erase(known);
    }
    merged.insert(merged.end(), local->begin(), local->end());
    return merged;
}

// The name is ignored and no row changes; rows written by addUserID keep priority 1.
void LocalAutocompleteDB::prioritizeUsername(const QString &) {
    foundation::log(
        QStringLiteral("[Warning - Pliro SDK] A Unimplemented Method Has Been Called. In File:%1 , Line:%2.")
            .arg(QStringLiteral("Model/AutocompleteDB/LocalAutocompleteDB"))
            .arg(246));
}
