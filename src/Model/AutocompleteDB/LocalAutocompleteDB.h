#pragma once

// The local database of users the program has met, for mention completion that
// answers while the user types. Users are found by a prefix of their ID, their
// screen name or its Latin transliteration (so Han names are found by pinyin),
// and the service's own suggestions are merged in front of the local ones.
//
// The database is a cache: a damaged file is set aside and rebuilt, and it may
// be deleted at any time (resetDatabase). Statements run one at a time on the
// database queue; queries, isReady and addUser wait for it, batches do not.

#include "Object.h"
#include "PliroAutocompleteResultItem.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class PliroAccount;
class PliroBaseStatus;
class PliroUser;
class SQLiteDatabase;
class SQLiteDatabaseQueue;

class LocalAutocompleteDB : public foundation::Object {
public:
    using Results = std::vector<PliroAutocompleteResultItemRef>;

    // --- the shared database ----------------------------------------------------
    // Made on first use (main thread); starts loading the schema when the table
    // "names" is missing.
    static std::shared_ptr<LocalAutocompleteDB> sharedAutocompleteDB();
    // <database cache folder>/AutocompleteDB.sqlite3
    static QString databasePath();
    // Closes the shared database, forgets it and deletes its file; the next
    // sharedAutocompleteDB() starts a new, empty one.
    static void resetDatabase();
    // Closes the shared database after the work queued on it.
    static void shutdown();
    // The schema script in the resources.
    static QString schemaResourcePath() {
        return QStringLiteral(":/PliroSDKResources/autocomplete_schema.sql");
    }

    // --- one database ----------------------------------------------------------------
    // init: the file at databasePath().
    LocalAutocompleteDB();
    // initWithPath: opens that file; one that is not a usable database of ours is
    // moved aside (to "<path>.corrupt") and a new one is started.
    explicit LocalAutocompleteDB(const QString &path);
    ~LocalAutocompleteDB() override; // closes

    QString className() const override { return QStringLiteral("LocalAutocompleteDB"); }
    QString path() const { return path_; }

    // Waits for queued work (batches, the schema script), then closes. Later
    // calls do nothing: queries answer null, inserts are dropped.
    void close();
    // Whether the table "names" exists.
    bool isReady();
    // Runs the schema script on a background queue; nothing when it is missing.
    void loadSchema();

    // --- seeding from the account's bilateral friends ---------------------------------
    static QString accountSeedUserDefaultsKeyForUserID(uint64_t userID);
    bool accountSeeded(const std::shared_ptr<PliroAccount> &account) const;
    void setSeededForAccount(const std::shared_ptr<PliroAccount> &account);
    // Asks the service for the first 200 bilateral friends; the answer reaches
    // didReceiveFriends with the account as info.
    void seedAccount(const std::shared_ptr<PliroAccount> &account);
    // An array of users marks the account seeded and stores them; an error or any
    // other result leaves it unseeded.
    void didReceiveFriends(const foundation::ObjectRef &result, const foundation::ObjectRef &info);

    // --- adding users --------------------------------------------------------------
    // Inserts one user and waits for it.
    void addUser(const std::shared_ptr<PliroUser> &user);
    // Inserts a batch in one transaction on a low-priority queue; users without a
    // screen name and repeats of a screen name within the batch are skipped.
    void addUsers(const std::vector<std::shared_ptr<PliroUser>> &users);
    // addUsers with the authors of the statuses or comments that have one.
    void assimilateFromStatuses(const std::vector<std::shared_ptr<PliroBaseStatus>> &statuses);
    // The positional insert (insert or replace) on an open database.
    bool addUserID(uint64_t userID, const QString &username, const QString &avatarURL,
                   SQLiteDatabase &database);
    bool _addUser(const PliroUser &user, SQLiteDatabase &database);

    // The pinyin key: Latin transliteration without accents and blanks, upper-cased,
    // at most 16 UTF-16 units.
    static QString stylizedPinyinFromString(const QString &string);

    // --- queries -----------------------------------------------------------------------
    // The users whose ID, screen name or pinyin key start with the text (ASCII case
    // ignored; "%" and "_" in the text act as wildcards), sorted by pinyin key;
    // null while the database is not ready.
    std::optional<Results> resultsForPartialText(const QString &text, int64_t type);
    // Every row, sorted.
    std::optional<Results> defaultResultsForType(int64_t type);
    // Items of the service's mention suggestions; those without "uid" are dropped.
    static Results autoCompleteItemsWithMentionSuggestionJSONArray(const QJsonArray &array);
    // The service's suggestions first (with the local avatar where the user is
    // known), then the other local results; null while the database is not ready.
    // Anything but a non-empty array leaves the local results as they are.
    std::optional<Results>
    resultsForPartialTextServerMentionSuggestionJSONArray(const QString &text, const QJsonValue &suggestions);

    // Nothing to do: every change is written at once.
    void loadFromDisk() {}
    void saveToDisk() {}
    void compact() {}
    // Not supported; logs a warning.
    void prioritizeUsername(const QString &username);

private:
    void openQueue();
    bool beginWork();
    void endWork();
    std::shared_ptr<LocalAutocompleteDB> self() {
        return std::static_pointer_cast<LocalAutocompleteDB>(shared_from_this());
    }

    QString path_;
    std::unique_ptr<SQLiteDatabaseQueue> dbQueue_;
    // Work handed to other queues but not finished; close() waits for it.
    std::mutex workMutex_;
    std::condition_variable workDone_;
    int pendingWork_ = 0;
    bool closed_ = false;
};
