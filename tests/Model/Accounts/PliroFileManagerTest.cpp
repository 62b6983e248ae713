/*
 * Checks where the application keeps its folders and how they come into being, against real
 * directories under the sandbox root of the tests. The path getters are compared with that root
 * joined with the bundle identifier from the settings. The other tests follow one folder through
 * creation, reuse and failure, with the log captured to tell a failed creation from a folder that
 * needed none.
 */
#include "PliroFileManager.h"

#include "Log.h"
#include "ServiceSettings.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PliroFileManager, FoldersLieUnderTheUserFoldersJoinedWithTheBundleIdentifier) {
    const QString root = testsupport::sandboxRoot();
    const QString bundle = foundation::ServiceSettings::current()->bundleIdentifier();
    EXPECT_EQ(PliroFileManager::cachesDirectory(), root + "/cache");
    EXPECT_EQ(PliroFileManager::applicationSupportDirectory(), root + "/data");
    EXPECT_EQ(PliroFileManager::cachesApplicationDirectory(), root + "/cache/" + bundle);
    EXPECT_EQ(PliroFileManager::applicationSupportApplicationDirectory(), root + "/data/" + bundle);
    EXPECT_EQ(PliroFileManager::documentsApplicationDirectory(),
              PliroFileManager::documentsDirectory() + "/" + bundle);
    EXPECT_EQ(PliroFileManager::databaseCacheDirectory(), root + "/cache/" + bundle + "/AutoCompleteDB");
    EXPECT_TRUE(QFileInfo(PliroFileManager::databaseCacheDirectory()).isDir());
}

TEST(PliroFileManager, SubFolderIsCreatedOnFirstUseAndAnsweredAgainLater) {
    const QString expected = PliroFileManager::applicationSupportApplicationDirectory() + "/columns";
    // Clears what an earlier run or test left, so that the call below has to create the folder
    // itself.
    QDir(expected).removeRecursively();
    EXPECT_FALSE(PliroFileManager::fileExist(expected));
    EXPECT_EQ(PliroFileManager::subApplicationSupportDirectory("columns"), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // A file inside shows that the second call leaves the folder as it is: one deleted and made
    // anew would have lost it.
    QFile marker(expected + "/kept");
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_EQ(PliroFileManager::subApplicationSupportDirectory("columns"), expected);
    EXPECT_TRUE(QFileInfo::exists(expected + "/kept"));
}

TEST(PliroFileManager, AccountsFolderIsPrivateToTheUser) {
    const QString path = PliroFileManager::subApplicationSupportDirectory("accounts");
    const auto permissions = QFileInfo(path).permissions();
    EXPECT_TRUE(permissions & QFile::ExeOwner);
    // The mask covers all six bits of group and others, so a single one of them fails the test.
    // The owner's execute bit above is what lets the owner enter the folder.
    EXPECT_FALSE(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                QFile::WriteOther | QFile::ExeOther));
}

TEST(PliroFileManager, FailedCreationIsLoggedAndThePathStillAnswered) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file stands where a parent folder would have to go.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The parent of this path is a regular file, so creation fails whatever rights the user
    // running the test has.
    const QString path = dir.filePath("file/sub");

    foundation::LogCapture capture;
    EXPECT_EQ(PliroFileManager::createDirectoryIfNonExistent(path), path);
    EXPECT_TRUE(capture.joined().contains("Error: Create folder failed " + path));

    // Something already there (even a file) is left alone and not logged.
    capture.clear();
    EXPECT_EQ(PliroFileManager::createDirectoryIfNonExistent(dir.filePath("file")), dir.filePath("file"));
    EXPECT_TRUE(QFileInfo(dir.filePath("file")).isFile());
    EXPECT_TRUE(capture.lines().empty());
}
