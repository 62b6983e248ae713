/*
 * Checks the preferences object, the defaults store behind it, and the steps that run when a newer
 * build starts. A fixture gives its tests their own defaults folder and drops the shared
 * preferences object, so the first call to sharedPreferences() loads whatever the test stored
 * before it. The tests then compare the object, the store in memory and the file on disk, which
 * can differ. The migration tests build on the same fixture and use a database file as the trace
 * of whether a step ran.
 */
#include "PMUserPreferences.h"
#include "PMAppVersionManager.h"

#include "LocalAutocompleteDB.h"
#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A user-defaults store of its own per test and a fresh preferences store.
class FreshDefaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        foundation::UserDefaults::setFolderOverrideForTests(dir.path());
        // The shared object outlives a test, so it is dropped after the folder changes; the next
        // sharedPreferences() call then builds it from this folder's values.
        PMUserPreferences::resetSharedForTests();
    }
    void TearDown() override {
        PMUserPreferences::resetSharedForTests();
        foundation::UserDefaults::setFolderOverrideForTests(QString());
    }
    static foundation::UserDefaults &defaults() { return foundation::UserDefaults::standard(); }
    // The defaults as the next start reads them from disk.
    QByteArray fileOnDisk() const {
        // Reads the file itself, not the store, to tell a value held in memory from a saved one. A
        // missing file gives an empty array, which contains no key.
        QFile f(defaults().filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(FreshDefaults, FirstUseWritesTheSevenDefaultsWithoutSaving) {
    const auto &prefs = PMUserPreferences::sharedPreferences();
    EXPECT_EQ(prefs->fontSize(), 14);
    EXPECT_TRUE(prefs->showsThumbImage());
    EXPECT_TRUE(prefs->placeThumbImageOnSideOfCell());
    EXPECT_EQ(prefs->thumbnailCacheOption(), 0);
    EXPECT_TRUE(prefs->prefetchImages());
    EXPECT_FALSE(prefs->viewOriginalPictureByDefault());
    EXPECT_FALSE(prefs->disablesEdgeWindowAutoHide());
    EXPECT_EQ(defaults().integerForKey("fontSize"), 14);
    for (const char *flag : {"showsThumbImage", "placeThumbImageOnSideOfCell", "prefetchImages"})
        EXPECT_TRUE(defaults().boolForKey(flag)) << flag;
    // These defaults are false or 0, which a read of a missing key could give too, so the test
    // asks whether the key is there.
    for (const char *flag :
         {"viewOriginalPictureByDefault", "disablesEdgeWindowAutoHide", "thumbnailCacheOption"})
        EXPECT_TRUE(defaults().contains(flag)) << flag;
    // Written into the store, not forced to disk.
    EXPECT_FALSE(fileOnDisk().contains("fontSize"));
    // Made once: the same object every time.
    EXPECT_EQ(PMUserPreferences::sharedPreferences(), prefs);
}

TEST_F(FreshDefaults, StoredValuesWinOverDefaults) {
    defaults().setInteger(18, "fontSize");
    defaults().setBool(false, "prefetchImages");
    defaults().setInteger(2, "thumbnailCacheOption");
    const auto &prefs = PMUserPreferences::sharedPreferences();
    EXPECT_EQ(prefs->fontSize(), 18);
    EXPECT_FALSE(prefs->prefetchImages());
    EXPECT_EQ(prefs->thumbnailCacheOption(), 2);
}

TEST_F(FreshDefaults, SetValueWritesSavesAndPostsOnlyForDisplayKeys) {
    const auto &prefs = PMUserPreferences::sharedPreferences();
    int posts = 0;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        PMUserDisplayPreferenceSetDidChangeNotification, prefs,
        [&](const foundation::Notification &) { ++posts; });
    std::vector<QVariant> seen;
    auto observation =
        prefs->observe("prefetchImages", [&](const QVariant &, const QVariant &now) { seen.push_back(now); });

    prefs->setValue("prefetchImages", false);
    EXPECT_EQ(posts, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].toBool());
    EXPECT_FALSE(defaults().boolForKey("prefetchImages"));
    EXPECT_TRUE(fileOnDisk().contains("prefetchImages")); // saved at once

    prefs->setValue("fontSize", 16);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(prefs->fontSize(), 16);
    EXPECT_EQ(defaults().integerForKey("fontSize"), 16);

    // Plain setters tell observers but neither write nor post.
    prefs->setPrefetchImages(true);
    prefs->setFontSize(20);
    // One call came from setValue and one from setPrefetchImages; this observer is not told about
    // fontSize.
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(posts, 1);
    // The object now holds true and 20, the store still false and 16 from the setValue calls.
    EXPECT_FALSE(defaults().boolForKey("prefetchImages"));
    EXPECT_EQ(defaults().integerForKey("fontSize"), 16);
}

TEST(PMUserPreferencesTables, DisplayKeysAndDefaults) {
    EXPECT_EQ(PMUserPreferences::displayKeys(),
              QStringList({"fontSize", "showsThumbImage", "placeThumbImageOnSideOfCell"}));
    EXPECT_EQ(PMUserPreferences::userDefaultsKeys().size(), 7);
    for (auto it = PMUserPreferences::userDefaultsKeys().begin();
         it != PMUserPreferences::userDefaultsKeys().end(); ++it)
        EXPECT_EQ(it.key(), it.value().toString());
    EXPECT_FALSE(PMUserPreferences::isDisplayPreferenceForKeyPath("prefetchImages"));
}

// --- migrations ----------------------------------------------------------------------

class Migrations : public FreshDefaults {
protected:
    // A mention database file that the 3730 step deletes.
    void makeDatabase() {
        // Opening the database creates its file, and shutdown closes it while leaving the file in
        // place.
        LocalAutocompleteDB::sharedAutocompleteDB();
        LocalAutocompleteDB::shutdown();
        ASSERT_TRUE(QFile::exists(LocalAutocompleteDB::databasePath()));
    }
    void TearDown() override {
        LocalAutocompleteDB::resetDatabase();
        FreshDefaults::TearDown();
    }
};

TEST_F(Migrations, StepsRunOncePerNewerBuild) {
    ASSERT_GT(PMAppVersionManager::currentBuild(), 3730); // else every start would delete the database
    struct Case {
        const char *stored; // null: missing
        bool runs;
    };
    // "garbage" runs the step like a missing value, and " 3700x" counts as older than 3730 whether
    // it is read as 3700 or 0. 3730 itself is not older, so the step does not run.
    const Case cases[] = {{nullptr, true}, {"3729", true},  {"garbage", true}, {" 3700x", true},
                          {"3730", false}, {"3800", false}, {"99999", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        makeDatabase();
        // Each pass leaves the current build stored, so the key has to be set or removed anew.
        if (c.stored)
            defaults().setString(c.stored, PMAppVersionManager::kConfiguredBuildKey);
        else
            defaults().removeObject(PMAppVersionManager::kConfiguredBuildKey);
        PMAppVersionManager::defaultManager().configure();
        EXPECT_EQ(!QFile::exists(LocalAutocompleteDB::databasePath()), c.runs);
        // The current build is written even when no step ran, so "3800" and "99999" do not stay
        // either.
        EXPECT_EQ(defaults().stringForKey(PMAppVersionManager::kConfiguredBuildKey),
                  QString::number(PMAppVersionManager::currentBuild()));
        // The next launch runs nothing.
        makeDatabase();
        // The stored build is now the current one, which is above 3730, so the new file stays.
        PMAppVersionManager::defaultManager().configure();
        EXPECT_TRUE(QFile::exists(LocalAutocompleteDB::databasePath()));
    }
}

} // namespace
