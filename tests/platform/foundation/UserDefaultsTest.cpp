/*
 * Checks the preference store against real files in temporary folders. Values are mostly written
 * through one instance and read through a second one at the same path, so that what counts is what
 * reached the disk. A change is written by itself after a delay on the current clock, or at once
 * by synchronize(). Further tests cover conversions between kinds, the mode of a new file, files
 * that can't be read, and the shared standard() instance.
 */
#include "UserDefaults.h"

#include "ClassRegistry.h"
#include "Clock.h"
#include "Dispatch.h"
#include "KeyedArchiver.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <limits>

using namespace foundation;

namespace {

// A minimal archivable object: one text, written and read under the same key, to show that
// setObject() keeps the class and its content.
class Pref : public Object, public Coding {
public:
    // Has to stay the same text as in the registration below, which ties the name to this class.
    QString className() const override { return QStringLiteral("UserDefaultsTestPref"); }
    void encodeWithCoder(KeyedArchiver &coder) const override {
        coder.encodeString(name, QStringLiteral("name"));
    }
    ObjectRef initWithCoder(KeyedUnarchiver &coder, ObjectRef self) override {
        name = coder.decodeString(QStringLiteral("name"));
        return self;
    }
    QString name;
};
// Created with the program's globals, so the class is known before any test runs.
const ClassRegistration<Pref> kPrefRegistration("UserDefaultsTestPref");

// Just builds the name. The folder doesn't exist yet, so the store has to create it on its first
// write.
QString folderIn(const QTemporaryDir &dir) {
    return dir.path() + "/example.pliro.desktop";
}

} // namespace

TEST(UserDefaults, EveryKindSurvivesAReload) {
    QTemporaryDir dir(testsupport::sandboxRoot() + "/defaults-XXXXXX");
    const QString path = folderIn(dir) + "/defaults.json";
    // This key and the next put slashes, non-ASCII letters, quotes and a dollar sign into names,
    // and each must come back unchanged.
    const QString streamKey = QStringLiteral("statuses/pliro.example/123/viewedMostRecentID");
    const QString userKey = QStringLiteral("user text: ключ & \"quotes\" $data");
    auto pref = std::make_shared<Pref>();
    pref->name = QStringLiteral("home");
    // The raw bytes need their length given, as a zero would end the literal, and they aren't
    // valid UTF-8, so plain JSON text can't hold them. The "$data" entry looks like a marker but
    // is an ordinary key and must return as one.
    const QVariantMap dict{{"n", 7},
                           {"raw", QByteArray("\x00\xff", 2)},
                           {"$data", "not a tag"},
                           {"nested", QVariantMap{{"list", QVariantList{1, "two", true}}}}};
    {
        // Lives in its own scope, so it is gone before the second instance reads the file.
        UserDefaults d(path);
        d.setString(QStringLiteral("value"), userKey);
        d.setInteger(std::numeric_limits<int64_t>::max(), streamKey);
        d.setInteger(std::numeric_limits<int64_t>::min(), "min");
        // 2^53 + 1 is the first whole number a double can't hold; stored as one it would come back
        // smaller by one. The two int64_t limits above guard the same precision.
        d.setInteger((int64_t(1) << 53) + 1, "beyond-double");
        d.setInteger(-42, "small");
        d.setDouble(0.1, "double");
        // JSON has no number for infinity or NaN, so both need a form of their own in the file.
        d.setDouble(std::numeric_limits<double>::infinity(), "inf");
        d.setDouble(std::nan(""), "nan");
        d.setBool(true, "bool");
        d.setData(QByteArray(), "null-data"); // removes, so never present
        // Empty but not null: this is a value and stays present, unlike the line above.
        d.setData(QByteArray(""), "empty-data");
        d.setData(QByteArray("\x01\x02\x03", 3), "data");
        d.setDictionary(dict, "dict");
        d.setArray(QVariantList{"a", 2, QVariantMap{{"k", "v"}}}, "array");
        d.setObject(pref, "object");
        d.setString("gone", "removed");
        d.removeObject("removed");
        // Writes now instead of after the delay, and reports whether that worked.
        ASSERT_TRUE(d.synchronize());
    }
    UserDefaults d(path);
    EXPECT_EQ(d.stringForKey(userKey), QStringLiteral("value"));
    EXPECT_EQ(d.integerForKey(streamKey), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(d.integerForKey("min"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(d.integerForKey("beyond-double"), (int64_t(1) << 53) + 1);
    EXPECT_EQ(d.integerForKey("small"), -42);
    // Compared exactly on purpose: the written form must give back the same double to the last
    // bit.
    EXPECT_EQ(d.doubleForKey("double"), 0.1);
    EXPECT_EQ(d.doubleForKey("inf"), std::numeric_limits<double>::infinity());
    // NaN is unequal even to itself, so a plain comparison would fail.
    EXPECT_TRUE(std::isnan(d.doubleForKey("nan")));
    EXPECT_TRUE(d.boolForKey("bool"));
    EXPECT_FALSE(d.contains("null-data"));
    EXPECT_TRUE(d.contains("empty-data"));
    EXPECT_EQ(d.dataForKey("data"), QByteArray("\x01\x02\x03", 3));
    const QVariantMap readDict = d.dictionaryForKey("dict");
    EXPECT_EQ(readDict.value("n").toLongLong(), 7);
    EXPECT_EQ(readDict.value("raw").toByteArray(), QByteArray("\x00\xff", 2));
    EXPECT_EQ(readDict.value("$data").toString(), QStringLiteral("not a tag"));
    EXPECT_EQ(readDict.value("nested").toMap().value("list").toList().size(), 3);
    const QVariantList array = d.arrayForKey("array");
    ASSERT_EQ(array.size(), 3);
    EXPECT_EQ(array[2].toMap().value("k").toString(), QStringLiteral("v"));
    // The store hands back a general object reference; the cast succeeds only if the right class
    // was rebuilt.
    auto readPref = std::dynamic_pointer_cast<Pref>(d.objectForKey("object"));
    ASSERT_TRUE(readPref);
    EXPECT_EQ(readPref->name, QStringLiteral("home"));
    EXPECT_FALSE(d.contains("removed"));
}

TEST(UserDefaults, MissingKeysAndOtherKindsGiveEmptyValues) {
    QTemporaryDir dir(testsupport::sandboxRoot() + "/defaults-XXXXXX");
    UserDefaults d(folderIn(dir) + "/defaults.json");
    d.setString(QStringLiteral("12 apples"), "text");
    d.setString(QStringLiteral("YES"), "yes");
    d.setInteger(5, "five");
    d.setArray({1}, "array");
    EXPECT_EQ(d.objectForKey("nothing"), nullptr);
    // A missing text is null and not just empty, so callers can tell the two apart.
    EXPECT_TRUE(d.stringForKey("nothing").isNull());
    EXPECT_EQ(d.integerForKey("nothing"), 0);
    EXPECT_EQ(d.doubleForKey("nothing"), 0.0);
    EXPECT_FALSE(d.boolForKey("nothing"));
    EXPECT_TRUE(d.dataForKey("nothing").isNull());
    // Conversions between kinds, as preference readers expect them.
    EXPECT_EQ(d.integerForKey("text"), 12);
    EXPECT_TRUE(d.boolForKey("yes"));
    EXPECT_EQ(d.stringForKey("five"), QStringLiteral("5"));
    // Lists and dictionaries aren't converted into each other or made from single values: another
    // kind reads as empty.
    EXPECT_TRUE(d.dictionaryForKey("array").isEmpty());
    EXPECT_TRUE(d.arrayForKey("five").isEmpty());
    EXPECT_EQ(d.objectForKey("text"), nullptr);
    EXPECT_TRUE(d.dataForKey("text").isNull());
}

TEST(UserDefaults, NewFileIsPrivateAndWrittenShortlyAfterAChange) {
    // Installed before the store exists, so that its delayed write waits on this clock.
    auto clock = VirtualClock::installNew();
    QTemporaryDir dir(testsupport::sandboxRoot() + "/defaults-XXXXXX");
    const QString path = folderIn(dir) + "/defaults.json";
    ASSERT_FALSE(QFile::exists(path));
    // Under this mask an ordinary new file would get 0644, so the 0600 below has to come from the
    // store.
    const mode_t oldMask = umask(022);
    {
        UserDefaults d(path);
        d.setBool(true, "first");
        d.setBool(true, "second");
        dispatch::drainForTests();
        EXPECT_FALSE(QFile::exists(path)); // not before the delay
        clock->advance(1.0);               // a second after the change, as promised
        // The advance makes the write due, and the drain lets queued work finish before the file
        // is looked at.
        dispatch::drainForTests();
        ASSERT_TRUE(QFile::exists(path));
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(f.readAll()).object();
        EXPECT_TRUE(saved.value("first").toBool());
        EXPECT_TRUE(saved.value("second").toBool());
    }
    // The inner scope has ended the store by now, so the mask and the clock outlast it.
    umask(oldMask);
    Clock::install(nullptr);
}

TEST(UserDefaults, DamagedFileIsSetAsideAndDefaultsStartEmpty) {
    // A text cut off in the middle, an empty file, and valid JSON with an array where an object
    // belongs.
    const QByteArray damaged[] = {QByteArray("{\"key\": tru"), QByteArray(""), QByteArray("[1,2,3]")};
    for (const QByteArray &content : damaged) {
        QTemporaryDir dir(testsupport::sandboxRoot() + "/defaults-XXXXXX");
        const QString folder = folderIn(dir);
        QDir().mkpath(folder);
        const QString path = folder + "/defaults.json";
        {
            // The inner scope closes the file, so its bytes are on disk before the store reads
            // them.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        UserDefaults d(path);
        // The first sample does contain this key, but nothing is salvaged from a file that doesn't
        // parse.
        EXPECT_FALSE(d.contains("key")) << content.constData();
        // Looked up before any new value is set: loading alone has to move the damaged file aside,
        // exactly once and with its bytes intact.
        const QStringList aside = QDir(folder).entryList({"defaults.json.corrupt-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << content.constData();
        QFile kept(folder + "/" + aside.first());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), content);
        d.setInteger(1, "key");
        EXPECT_TRUE(d.synchronize());
        // The original name is free again, and a fresh instance reads what was saved there.
        EXPECT_EQ(UserDefaults(path).integerForKey("key"), 1);
    }
}

TEST(UserDefaults, StandardUsesTheFolderOverride) {
    QTemporaryDir dir(testsupport::sandboxRoot() + "/defaults-XXXXXX");
    UserDefaults::setFolderOverrideForTests(dir.path());
    UserDefaults::standard().setString(QStringLiteral("yes"), "open-links-in-background");
    EXPECT_TRUE(UserDefaults::standard().synchronize());
    // The override is the folder itself, so the file lies directly in it and not in the
    // application's subfolder.
    EXPECT_EQ(UserDefaults::standard().filePath(), dir.path() + "/defaults.json");
    EXPECT_TRUE(QFile::exists(dir.path() + "/defaults.json"));
    // Lifted before the temporary folder is deleted, because the override holds for the whole
    // process and later tests would write there.
    UserDefaults::setFolderOverrideForTests(QString());
    EXPECT_TRUE(UserDefaults::standard().filePath().endsWith("/example.pliro.desktop/defaults.json"));
}
