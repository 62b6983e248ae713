/*
 * Exercises LocalAutocompleteDB against real SQLite files: key building, prefix search, batch
 * writes, merging with server suggestions, closing, repair of bad files, the shared instance and
 * seeding over HTTP. Schema loading and batches run on a queue, so a test calls drainForTests()
 * before it looks at their effect, while a row written by addUser() is visible to the next query
 * at once. Two fixtures give a test its own temporary directory and close the database before
 * draining the queue. A database built on a file that already holds the schema is usable without
 * loadSchema(), which the reopening tests rely on.
 */
#include "LocalAutocompleteDB.h"

#include "Dispatch.h"
#include "Log.h"
#include "PliroAccount.h"
#include "PliroRequestError.h"
#include "PliroStatus.h"
#include "PliroUser.h"
#include "SQLiteDatabase.h"
#include "ServiceTestSupport.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The avatar defaults to a null string, which later shows up as an empty image URL on the result
// item.
std::shared_ptr<PliroUser> makeUser(uint64_t id, const QString &screenName,
                                    const QString &avatar = QString()) {
    auto user = std::make_shared<PliroUser>();
    user->setUserID(id);
    user->setScreenName(screenName);
    user->setProfileImageUrl(avatar);
    return user;
}

// Flattens results to their display texts in row order. A missing result and an empty one both
// give an empty list, so a test that must tell them apart checks has_value() or isReady() as well.
QStringList texts(const std::optional<LocalAutocompleteDB::Results> &results) {
    QStringList out;
    if (results)
        for (const auto &item : *results)
            out.append(item->autocompleteText());
    return out;
}

// SQLite's file change counter (header offset 24) grows by one per committed
// write transaction in rollback-journal mode.
uint32_t changeCounter(const QString &path) {
    QFile file(path);
    // A missing or short file reads as 0, so a caller comparing before and after needs a file that
    // already exists.
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray header = file.read(28);
    if (header.size() < 28) return 0;
    // Unsigned bytes keep values from 0x80 up from being sign-extended when they are widened
    // below.
    const auto *b = reinterpret_cast<const unsigned char *>(header.constData()) + 24;
    // The counter is stored big-endian: bytes 00 00 01 02 give 258.
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

// Gives a test a database path inside a temporary directory. The directory is declared before db,
// so db is destroyed first and the directory is removed after it.
class AutocompleteDBTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("AutocompleteDB.sqlite3"));
    }
    void TearDown() override {
        // db is null in tests that do not open one through the fixture. Closing comes before
        // draining, so work still queued meets a closed database instead of a file about to be
        // removed.
        if (db) db->close();
        foundation::dispatch::drainForTests();
    }
    // A database with the schema loaded.
    std::shared_ptr<LocalAutocompleteDB> openReady() {
        db = std::make_shared<LocalAutocompleteDB>(path);
        db->loadSchema();
        // EXPECT is used here because the fatal ASSERT macros need a function returning void.
        EXPECT_TRUE(foundation::dispatch::drainForTests());
        EXPECT_TRUE(db->isReady());
        return db;
    }
    // Runs a batch and waits for it.
    void addBatch(const std::vector<std::shared_ptr<PliroUser>> &users) {
        db->addUsers(users);
        // A failed ASSERT returns from this helper, not from the test that called it.
        ASSERT_TRUE(foundation::dispatch::drainForTests());
    }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<LocalAutocompleteDB> db;
};

} // namespace

// The limit of 16 applies to the transliterated key, not to the name: nine Chinese characters
// already overflow it, and ZHONGHUARENMINGO stops in the middle of a syllable. Tabs and spaces
// vanish, while underscore, hyphen and digits stay.
TEST(AutocompletePinyinKey, TransliteratesStripsAccentsAndBlanksAndCutsTo16) {
    const struct {
        const char *name;
        const char *key;
    } cases[] = {
        {"张望", "ZHANGWANG"},
        {"alice", "ALICE"},
        {"Café Noir", "CAFENOIR"},
        {"  tab\tand space ", "TABANDSPACE"},
        {"Zoë_Ångström-42", "ZOE_ANGSTROM-42"},
        {"abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOP"},
        {"中华人民共和国万岁", "ZHONGHUARENMINGO"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalAutocompleteDB::stylizedPinyinFromString(QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.key))
            << c.name;
    // A cut never leaves half of a surrogate pair behind.
    const QString key = LocalAutocompleteDB::stylizedPinyinFromString(QStringLiteral("ABCDEFGHIJKLMNO") +
                                                                      QString::fromUtf8("😀😀"));
    // Fifteen letters and two emoji of two UTF-16 units each make 19 units, so a plain cut at 16
    // would keep the first half of the first emoji. The length is checked as an upper bound
    // because a key of 15 is also correct.
    EXPECT_LE(key.size(), 16);
    EXPECT_FALSE(key.back().isHighSurrogate());
}

// Equality goes by ID alone, except that an item equals itself even while its ID is null. The
// differing text set on b shows that the display text plays no part.
TEST(AutocompleteResultItem, EqualByNonNullItemID) {
    auto a = std::make_shared<PliroAutocompleteResultItem>();
    auto b = std::make_shared<PliroAutocompleteResultItem>();
    EXPECT_TRUE(a->isEqual(a.get()));
    EXPECT_FALSE(a->isEqual(b.get())) << "two null IDs are different rows";
    a->setItemID(QStringLiteral("42"));
    b->setItemID(QStringLiteral("42"));
    b->setAutocompleteText(QStringLiteral("other"));
    EXPECT_TRUE(a->isEqual(b.get()));
    b->setItemID(QStringLiteral("43"));
    EXPECT_FALSE(a->isEqual(b.get()));
    EXPECT_FALSE(a->isEqual(nullptr));
    a->setAutocompleteText(QStringLiteral("shown"));
    EXPECT_EQ(a->description(), QStringLiteral("shown"));
    EXPECT_TRUE(a->searchableSortableText().isNull());
}

// Before the schema is there, queries return no value at all, as opposed to an empty list, so
// callers can tell "not ready" from "nothing found".
TEST_F(AutocompleteDBTest, NotReadyUntilTheSchemaHasRun) {
    db = std::make_shared<LocalAutocompleteDB>(path);
    EXPECT_FALSE(db->isReady());
    EXPECT_FALSE(db->resultsForPartialText(QStringLiteral("a"), 1).has_value());
    EXPECT_FALSE(db->resultsForPartialTextServerMentionSuggestionJSONArray(QStringLiteral("a"), QJsonArray())
                     .has_value());
    db->addUser(makeUser(1, QStringLiteral("early"))); // fails quietly
    db->loadSchema();
    ASSERT_TRUE(foundation::dispatch::drainForTests());
    EXPECT_TRUE(db->isReady());
    // The early user was dropped, not held back until the schema arrived. isReady() is checked
    // first because texts() would also be empty for a missing result.
    EXPECT_EQ(texts(db->defaultResultsForType(1)), QStringList());
}

// A row matches when the text is a prefix of its ID, its pinyin key or its screen name, ignoring
// case. "12" therefore finds 1234567 and 1299, and empty text finds all four rows. Order follows
// the pinyin key, which puts 张望 between bob and Zhou_li.
TEST_F(AutocompleteDBTest, PrefixQueriesOnIDPinyinAndScreenName) {
    openReady();
    db->addUser(makeUser(1234567, QString::fromUtf8("张望"), QStringLiteral("https://img.example/z.jpg")));
    db->addUser(makeUser(7654321, QStringLiteral("alice")));
    db->addUser(makeUser(1299, QStringLiteral("Zhou_li")));
    db->addUser(makeUser(5550, QStringLiteral("bob")));

    const struct {
        const char *text;
        QStringList expected;
    } cases[] = {
        {"zh", {QString::fromUtf8("张望"), QStringLiteral("Zhou_li")}}, // pinyin key ZHANGWANG sorts first
        {"ZHANG", {QString::fromUtf8("张望")}},
        {"张", {QString::fromUtf8("张望")}},
        {"123", {QString::fromUtf8("张望")}},
        {"12", {QString::fromUtf8("张望"), QStringLiteral("Zhou_li")}},
        {"ALI", {QStringLiteral("alice")}},
        {"_l", {QStringLiteral("alice")}},                          // "_" typed by the user stays a wildcard
        {"%o", {QStringLiteral("bob"), QStringLiteral("Zhou_li")}}, // so does "%"
        {"x", {}},
        {"' or 1=1 --", {}},
        {"",
         {QStringLiteral("alice"), QStringLiteral("bob"), QString::fromUtf8("张望"),
          QStringLiteral("Zhou_li")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(texts(db->resultsForPartialText(QString::fromUtf8(c.text), 1)), c.expected) << c.text;

    // The type passed to the query is copied to the item unchanged, hence the arbitrary 7, while
    // the priority of a local row is 1.
    const auto rows = db->resultsForPartialText(QStringLiteral("123"), 7);
    ASSERT_TRUE(rows && rows->size() == 1);
    const auto &item = rows->front();
    EXPECT_EQ(item->itemID(), QStringLiteral("1234567"));
    EXPECT_EQ(item->priority(), 1);
    EXPECT_EQ(item->autocompleteType(), 7);
    EXPECT_EQ(item->autocompleteImageURL(), QUrl(QStringLiteral("https://img.example/z.jpg")));
    EXPECT_TRUE(
        (*db->resultsForPartialText(QStringLiteral("alice"), 1)).front()->autocompleteImageURL().isEmpty());
    // The quote in the injection case above is matched as plain text: it finds no row and leaves
    // the database usable.
    EXPECT_TRUE(db->isReady()) << "typed SQL text never reaches the statement";
}

TEST_F(AutocompleteDBTest, PrefixQueryRunsOnTheNocaseIndexes) {
    openReady();
    // The class's own connection is closed first, so the plan is read through a separate raw
    // connection to the finished file.
    db->close();
    auto raw = SQLiteDatabase::open(path);
    ASSERT_TRUE(raw);
    const QString pattern = QStringLiteral("zh%");
    // The statement is written out here and not taken from the class, so a change to the class's
    // query has to be repeated here for the check to keep its meaning.
    const auto plan = raw->executeQuery(
        QStringLiteral("explain query plan select * from names where id like ? or full_name like ? or "
                       "username like ? order by full_name asc"),
        {pattern, pattern, pattern});
    ASSERT_TRUE(plan);
    QStringList details;
    for (const auto &row : *plan)
        details.append(row.stringForColumn(QStringLiteral("detail")));
    const QString joined = details.join(QLatin1Char('\n'));
    // SQLite can serve an OR with one index per term, but a single term without a usable index
    // forces a scan of the whole table. Its default LIKE ignores case and so needs NOCASE indexes,
    // and the pattern must not begin with a wildcard.
    for (const char *index : {"names_id_nocase", "names_full_name_nocase", "names_username_nocase"})
        EXPECT_TRUE(joined.contains(QLatin1String(index))) << joined.toStdString();
    EXPECT_FALSE(joined.contains(QStringLiteral("SCAN names"))) << joined.toStdString();
}

TEST_F(AutocompleteDBTest, TimelinePageOf100StatusesFrom10AuthorsIsOneTransactionOf10Rows) {
    openReady();
    std::vector<std::shared_ptr<PliroUser>> authors;
    for (uint64_t i = 0; i < 10; ++i)
        authors.push_back(makeUser(1000 + i, QStringLiteral("author%1").arg(i)));
    std::vector<std::shared_ptr<PliroBaseStatus>> statuses;
    for (int i = 0; i < 100; ++i) {
        auto status = std::make_shared<PliroStatus>();
        status->setSid(uint64_t(9000 + i));
        // The remainder spreads the 100 statuses evenly, ten to an author, so nine of every ten
        // mentions are repeats the batch has to fold.
        status->setUser(authors[size_t(i % 10)]);
        statuses.push_back(status);
    }
    statuses.push_back(std::make_shared<PliroStatus>()); // no author
    // Read after openReady(), so commits made while creating the schema are not counted.
    const uint32_t before = changeCounter(path);
    db->assimilateFromStatuses(statuses);
    ASSERT_TRUE(foundation::dispatch::drainForTests());
    // One step more means one commit for the whole page; a commit per author would give ten.
    EXPECT_EQ(changeCounter(path), before + 1);
    EXPECT_EQ(db->defaultResultsForType(1)->size(), 10u);
    db->assimilateFromStatuses({});
    db->addUsers({});
    ASSERT_TRUE(foundation::dispatch::drainForTests());
    EXPECT_EQ(changeCounter(path), before + 1) << "an empty batch writes nothing";
}

TEST_F(AutocompleteDBTest, BatchSkipsNamelessUsersAndRepeatedScreenNamesAndReplacesByID) {
    openReady();
    // User 2 is skipped because user 1 already used the name "same" in this batch, and the null
    // user, the null name and the empty name are skipped too. Both entries for ID 5 get through
    // since their names differ, and the later one replaces the earlier, leaving "renamed".
    addBatch({makeUser(1, QStringLiteral("same")), makeUser(2, QStringLiteral("same")),
              makeUser(3, QString()), makeUser(4, QStringLiteral("")), makeUser(5, QStringLiteral("first")),
              makeUser(5, QStringLiteral("renamed")), nullptr});
    auto rows = db->defaultResultsForType(1);
    ASSERT_TRUE(rows);
    QStringList ids;
    for (const auto &item : *rows)
        ids.append(item->itemID() + QLatin1Char(':') + item->autocompleteText());
    // Sorted by name, not by ID or insertion: "renamed" comes before "same".
    EXPECT_EQ(ids, (QStringList{QStringLiteral("5:renamed"), QStringLiteral("1:same")}));

    // A user met again replaces its row with fresh data.
    db->addUser(makeUser(1, QStringLiteral("newname"), QStringLiteral("https://img.example/1.png")));
    rows = db->resultsForPartialText(QStringLiteral("1"), 1);
    ASSERT_TRUE(rows && rows->size() == 1);
    EXPECT_EQ(rows->front()->autocompleteText(), QStringLiteral("newname"));
    EXPECT_EQ(rows->front()->autocompleteImageURL(), QUrl(QStringLiteral("https://img.example/1.png")));
    // Still two rows: the update of user 1 replaced its row and did not add a third.
    EXPECT_EQ(db->defaultResultsForType(1)->size(), 2u);
}

TEST_F(AutocompleteDBTest, ServerSuggestionsComeFirstWithLocalAvatars) {
    openReady();
    db->addUser(makeUser(11, QStringLiteral("anna"), QStringLiteral("https://img.example/anna.png")));
    db->addUser(makeUser(12, QStringLiteral("andy")));
    db->addUser(makeUser(13, QStringLiteral("ann_b")));

    // The uid may be a number or a string. Entries with no uid, with an empty one, or that are not
    // objects are passed over without spoiling the rest.
    const QJsonArray server = QJsonDocument::fromJson(R"([
        {"uid": 11, "nickname": "Anna", "remark": "colleague"},
        {"nickname": "no id"},
        {"uid": "", "nickname": "empty id"},
        "not an object",
        {"uid": "99", "nickname": "Annabel"}
    ])")
                                  .array();
    const auto merged =
        db->resultsForPartialTextServerMentionSuggestionJSONArray(QStringLiteral("an"), server);
    ASSERT_TRUE(merged);
    QStringList rows;
    for (const auto &item : *merged)
        rows.append(item->itemID() + QLatin1Char(':') + item->autocompleteText());
    // Server entries keep their own order at the top, then the local matches follow by name. The
    // local "anna" is left out because ID 11 is already listed with the server's spelling.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("11:Anna"), QStringLiteral("99:Annabel"),
                                 QStringLiteral("12:andy"), QStringLiteral("13:ann_b")}));
    EXPECT_EQ(merged->at(0)->autocompleteSubtext(), QStringLiteral("colleague"));
    // The server entry carries no avatar, so this one comes from the local row with the same ID.
    // ID 99 has no local row and its URL stays empty.
    EXPECT_EQ(merged->at(0)->autocompleteImageURL(), QUrl(QStringLiteral("https://img.example/anna.png")));
    EXPECT_EQ(merged->at(0)->autocompleteType(), 1);
    EXPECT_TRUE(merged->at(1)->autocompleteImageURL().isEmpty());
    // QString's comparison treats null and empty alike, so a missing remark may come back as
    // either.
    EXPECT_EQ(merged->at(1)->autocompleteSubtext(), QStringLiteral(""));

    const QStringList local = texts(db->resultsForPartialText(QStringLiteral("an"), 1));
    // An empty array or a value that is not an array falls back to the plain local list. The
    // string "[]" is not parsed, and a lone object is not taken as a list of one.
    for (const QJsonValue &other : {QJsonValue(QJsonArray()), QJsonValue(QStringLiteral("[]")), QJsonValue(),
                                    QJsonValue(QJsonObject{{QStringLiteral("uid"), 11}})})
        EXPECT_EQ(
            texts(db->resultsForPartialTextServerMentionSuggestionJSONArray(QStringLiteral("an"), other)),
            local);
}

TEST_F(AutocompleteDBTest, CloseWaitsForQueuedBatchesAndLaterWorkIsDropped) {
    openReady();
    std::vector<std::shared_ptr<PliroUser>> users;
    for (uint64_t i = 0; i < 500; ++i)
        users.push_back(makeUser(i + 1, QStringLiteral("user%1").arg(i)));
    db->addUsers(users);
    db->close(); // without draining first
    // Adding after close() must be harmless: both the queued and the direct path drop the user
    // without reopening the file.
    db->addUsers({makeUser(9999, QStringLiteral("late"))});
    db->addUser(makeUser(9998, QStringLiteral("later")));
    EXPECT_FALSE(db->isReady());
    EXPECT_FALSE(db->resultsForPartialText(QStringLiteral("u"), 1).has_value());
    ASSERT_TRUE(foundation::dispatch::drainForTests());

    db = std::make_shared<LocalAutocompleteDB>(path);
    // Exactly 500 proves both halves: the batch queued before close() was written in full, and
    // users 9999 and 9998 did not get in.
    EXPECT_EQ(db->defaultResultsForType(1)->size(), 500u);
}

TEST_F(AutocompleteDBTest, DamagedOrForeignFileIsSetAsideAndRebuilt) {
    {
        // 4096 bytes of 'x' lack the SQLite header, so the file cannot be opened as a database.
        // The inner scope closes the file, which flushes it, before openReady() runs.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    openReady();
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".corrupt")));
    db->addUser(makeUser(1, QStringLiteral("fresh")));
    EXPECT_EQ(texts(db->defaultResultsForType(1)), QStringList{QStringLiteral("fresh")});
    db->close();
    db.reset();

    // A real database whose "names" has another shape cannot take our inserts.
    QFile::remove(path);
    {
        // This file is valid SQLite, so a check of the header alone would accept it; the table's
        // columns have to be looked at. The scope releases this connection before the class opens
        // the same path.
        auto foreign = SQLiteDatabase::open(path);
        ASSERT_TRUE(foreign);
        ASSERT_TRUE(foreign->executeScript(QStringLiteral("create table names (a text, b text);")));
    }
    openReady();
    // Storing and finding a row shows that the table now has the right shape, which isReady()
    // alone would not.
    db->addUser(makeUser(2, QStringLiteral("again")));
    EXPECT_EQ(texts(db->defaultResultsForType(1)), QStringList{QStringLiteral("again")});
    db->close();

    // Our own file is kept as it is.
    db = std::make_shared<LocalAutocompleteDB>(path);
    EXPECT_EQ(texts(db->defaultResultsForType(1)), QStringList{QStringLiteral("again")});
}

// Works on the shared database path and not in the fixture's directory, so it resets at both ends
// to keep other tests from seeing its rows. The fixture's db stays null throughout.
TEST_F(AutocompleteDBTest, SharedDatabaseResetStartsAnEmptyFile) {
    LocalAutocompleteDB::resetDatabase(); // whatever an earlier test left
    auto shared = LocalAutocompleteDB::sharedAutocompleteDB();
    EXPECT_EQ(shared, LocalAutocompleteDB::sharedAutocompleteDB());
    EXPECT_TRUE(LocalAutocompleteDB::databasePath().endsWith(
        QStringLiteral("/AutoCompleteDB/AutocompleteDB.sqlite3")));
    // loadSchema() is not called here: obtaining the shared instance starts the schema work
    // itself, and draining lets it finish.
    ASSERT_TRUE(foundation::dispatch::drainForTests());
    ASSERT_TRUE(shared->isReady());
    shared->addUser(makeUser(77, QStringLiteral("kept")));
    // Deliberately left undrained, so that the reset below meets a batch that may still be
    // waiting.
    shared->addUsers({makeUser(78, QStringLiteral("queued"))});

    foundation::LogCapture captured;
    LocalAutocompleteDB::resetDatabase();
    EXPECT_FALSE(QFile::exists(LocalAutocompleteDB::databasePath()));
    EXPECT_TRUE(captured.joined().contains(QStringLiteral("File exists: 1")));
    // The test still holds the old instance, which shows that a holder is left with a closed
    // object and not a dangling one.
    EXPECT_FALSE(shared->isReady()) << "the old instance is closed";
    ASSERT_TRUE(foundation::dispatch::drainForTests());
    EXPECT_FALSE(QFile::exists(LocalAutocompleteDB::databasePath())) << "queued work did not reopen the file";

    auto fresh = LocalAutocompleteDB::sharedAutocompleteDB();
    EXPECT_NE(fresh, shared);
    // Checked before draining: the file is created when the instance is obtained, ahead of the
    // queued schema work.
    EXPECT_TRUE(QFile::exists(LocalAutocompleteDB::databasePath()));
    ASSERT_TRUE(foundation::dispatch::drainForTests());
    ASSERT_TRUE(fresh->isReady());
    EXPECT_EQ(texts(fresh->defaultResultsForType(1)), QStringList());
    LocalAutocompleteDB::shutdown();
    EXPECT_FALSE(fresh->isReady());
    LocalAutocompleteDB::resetDatabase();
}

TEST(AutocompleteDBMisc, UnsupportedOperationsAndSeedKey) {
    // An ID beyond 32 bits shows that the key is built from the full 64-bit value.
    EXPECT_EQ(LocalAutocompleteDB::accountSeedUserDefaultsKeyForUserID(1234567890123ull),
              QStringLiteral("friends_seeded_1234567890123"));
    QTemporaryDir dir;
    auto db = std::make_shared<LocalAutocompleteDB>(dir.filePath(QStringLiteral("x.sqlite3")));
    foundation::LogCapture captured;
    db->prioritizeUsername(QStringLiteral("someone"));
    // The message is compared word for word, including its file and line parts, so changing any of
    // them fails here. The schema is not loaded, so the warning does not depend on a ready
    // database.
    EXPECT_TRUE(captured.joined().contains(
        QStringLiteral("[Warning - Pliro SDK] A Unimplemented Method Has Been Called. "
                       "In File:Model/AutocompleteDB/LocalAutocompleteDB , "
                       "Line:246.")));
    db->close();
}

// --- seeding over real HTTP against the stand-in -----------------------------------------------

class AutocompleteSeedingTest : public servicetest::LiveService {
protected:
    void SetUp() override {
        // The base class goes first because the user ID, API root and token below come from its
        // server.
        servicetest::LiveService::SetUp();
        ASSERT_TRUE(dir.isValid());
        db = std::make_shared<LocalAutocompleteDB>(dir.filePath(QStringLiteral("seed.sqlite3")));
        db->loadSchema();
        ASSERT_TRUE(foundation::dispatch::drainForTests());
        const uint64_t uid = server.demoUserId();
        account = std::make_shared<PliroAccount>();
        account->setUser(makeUser(uid, QStringLiteral("pliro_demo")));
        account->setApiRoot(apiRoot());
        account->setOAuth2Token(servicetest::q(server.issueToken(uid)));
        // The seeded flag lives in the user defaults, outside the temporary directory, so one left
        // by an earlier run would make the account look seeded from the start.
        foundation::UserDefaults::standard().removeObject(
            LocalAutocompleteDB::accountSeedUserDefaultsKeyForUserID(uid));
    }
    void TearDown() override {
        db->close();
        foundation::dispatch::drainForTests();
        // The server goes last, after the database is closed and the queue is empty.
        servicetest::LiveService::TearDown();
    }
    // Works out the expected row count from the server's own data: friends of the demo user who
    // also follow back. The cap mirrors the request, which asks for one page of 200, so 250 mutual
    // friends would still count as 200.
    size_t bilateralCount() {
        size_t count = 0;
        const uint64_t uid = server.demoUserId();
        server.inspect([&](const sandbox::Store &st) {
            for (uint64_t f : st.friendsOf(uid))
                if (st.follows(f, uid)) ++count;
        });
        return std::min<size_t>(count, 200);
    }
    // Seeds and waits until `handled` tells the answer has arrived, then lets the
    // batch it started finish.
    void seedAndWait(const std::function<bool()> &handled) {
        // Draining alone is not enough, since the queue can be empty while the HTTP answer is
        // still on its way. The predicate covers the network part and the drain covers the batch
        // started by the answer.
        db->seedAccount(account);
        ASSERT_TRUE(servicetest::waitFor(handled));
        ASSERT_TRUE(foundation::dispatch::drainForTests());
    }

    QTemporaryDir dir;
    std::shared_ptr<LocalAutocompleteDB> db;
    std::shared_ptr<PliroAccount> account;
};

TEST_F(AutocompleteSeedingTest, ErrorLeavesUnseededThenSuccessSeedsOnce) {
    const size_t expected = bilateralCount();
    ASSERT_GT(expected, 0u) << "the seed data gives the demo user mutual friends";

    sandbox::Answer refused;
    refused.path = "friendships/friends/bilateral.json";
    refused.status = 500;
    refused.body = R"({"error":"busy","error_code":10003,"request":"/2/friendships/friends/bilateral.json"})";
    server.setNextAnswers(refused);
    {
        // The request error is written to standard error once it has been delivered.
        foundation::LogCapture captured;
        // The flag stays false on failure and cannot signal completion, so the error code from the
        // refused answer is awaited in the log instead.
        seedAndWait([&] { return captured.joined().contains(QStringLiteral("10003")); });
    }
    // A failed request must leave the flag unset, or the account would count as seeded with no
    // friends stored.
    EXPECT_FALSE(db->accountSeeded(account));
    EXPECT_EQ(db->defaultResultsForType(1)->size(), 0u);

    seedAndWait([&] { return db->accountSeeded(account); });
    EXPECT_TRUE(db->accountSeeded(account));
    EXPECT_TRUE(foundation::UserDefaults::standard().boolForKey(
        QStringLiteral("friends_seeded_%1").arg(server.demoUserId())));
    EXPECT_EQ(db->defaultResultsForType(1)->size(), expected);

    const auto requests = server.requestsTo("friendships/friends/bilateral.json");
    ASSERT_FALSE(requests.empty());
    // The refused attempt is recorded under the same path, so the last request is the one that
    // succeeded.
    const auto &last = requests.back();
    EXPECT_EQ(last.method, "GET");
    EXPECT_EQ(last.param("uid"), std::to_string(server.demoUserId()));
    EXPECT_EQ(last.param("count"), "200");
    EXPECT_EQ(last.param("page"), "1");
}
