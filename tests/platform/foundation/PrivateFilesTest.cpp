/*
 * Checks on real files that folders end up with mode 0700 and files with 0600, and that clean-up
 * and set-aside touch just the names they should. The tests create deliberately open files with
 * writeOpen(), run a PrivateFiles call on them and read the modes back with modeOf(). The fixture
 * gives each test its own temporary folder and a fixed umask, which belongs to the whole process
 * and is therefore put back afterwards.
 */
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using foundation::PrivateFiles;

namespace {

// Uses lstat, so a link would report itself and not its target. The mask drops the file type but
// keeps the setuid, setgid and sticky bits, so a stray one fails the comparison too. A missing
// path gives 0, which no test expects.
unsigned modeOf(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets 0644 explicitly, so the file starts out readable by others and a later 0600 can only come
// from the code under test.
bool writeOpen(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() &&
           f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

// Whatever the umask: under the usual one, new files would be readable by others.
class PrivateFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        oldMask = ::umask(022);
    }
    void TearDown() override { ::umask(oldMask); }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    mode_t oldMask = 0;
};

TEST_F(PrivateFilesTest, FoldersAndWritesAreTheOwnersAlone) {
    // The missing folders on the way are made private too; an existing open one is closed.
    ASSERT_TRUE(PrivateFiles::makeFolder(path("a/b/c")));
    for (const char *folder : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(modeOf(path(folder)), 0700u) << folder;
    ASSERT_TRUE(QDir().mkdir(path("open")));
    // Shows that the umask is in force: 0777 without 022 is 0755, so the 0700 below is the work of
    // makeFolder().
    ASSERT_EQ(modeOf(path("open")), 0755u);
    ASSERT_TRUE(PrivateFiles::makeFolder(path("open")));
    EXPECT_EQ(modeOf(path("open")), 0700u);
    ASSERT_TRUE(writeOpen(path("file"), "x"));
    // A plain file where the folder should be is a failure.
    EXPECT_FALSE(PrivateFiles::makeFolder(path("file")));

    // A new file, and an old one open to others that the write replaces.
    ASSERT_TRUE(PrivateFiles::writeAtomically(path("a/new"), "one"));
    EXPECT_EQ(modeOf(path("a/new")), 0600u);
    ASSERT_TRUE(writeOpen(path("a/old"), "before"));
    ASSERT_TRUE(PrivateFiles::writeAtomically(path("a/old"), "after"));
    // The replaced file had 0644; the write must not carry that mode over to the new content.
    EXPECT_EQ(modeOf(path("a/old")), 0600u);
    QString error;
    // The parent is a plain file, so nothing can be created below it, and the caller gets a reason
    // as well as false.
    EXPECT_FALSE(PrivateFiles::writeAtomically(path("file/below"), "no", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(PrivateFilesTest, OnlyTheTemporaryFilesOfAnInterruptedWriteAreRemoved) {
    const QString file = path("columns.dat");
    ASSERT_TRUE(writeOpen(file, "whole"));
    // What counts as a leftover is the full file name, a dot and exactly six letters or digits.
    const QStringList leftovers = {"columns.dat.Ab3xZ9", "columns.dat.000000"};
    // Each name misses that form in one way: a longer tag, three characters, seven, six with
    // punctuation, another file's name, and a name that merely ends in the right one.
    const QStringList others = {"columns.dat.corrupt-20260101000000",
                                "columns.dat.abc",
                                "columns.dat.abcdefg",
                                "columns.dat.ab-cd_",
                                "other.dat.Ab3xZ9",
                                "xcolumns.dat.Ab3xZ9"};
    for (const QString &name : leftovers + others)
        ASSERT_TRUE(writeOpen(path(name), "bytes"));
    EXPECT_EQ(PrivateFiles::removeInterruptedWrites(file), 2);
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFile::exists(path(name))) << name.toStdString();
    for (const QString &name : others + QStringList{"columns.dat"})
        EXPECT_TRUE(QFile::exists(path(name))) << name.toStdString();
}

TEST_F(PrivateFilesTest, SetAsideKeepsTheBytesUnderANewNameEachTime) {
    const QString file = path("accounts.dat");
    ASSERT_TRUE(writeOpen(file, "damaged"));
    // With false the original stays where it is; with true, as below, it is moved away.
    const QString copied = PrivateFiles::setAside(file, false);
    ASSERT_FALSE(copied.isEmpty());
    EXPECT_TRUE(QFile::exists(file));
    const QString moved = PrivateFiles::setAside(file, true);
    ASSERT_FALSE(moved.isEmpty());
    // The two calls follow each other at once, and the second must still not land on the first
    // one's name.
    EXPECT_NE(moved, copied);
    EXPECT_FALSE(QFile::exists(file));
    for (const QString &kept : {copied, moved}) {
        EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("accounts.dat.corrupt-")) << kept.toStdString();
        EXPECT_EQ(modeOf(kept), 0600u);
        QFile f(kept);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "damaged");
    }
    // With no file to keep, the empty name tells the caller that nothing was set aside.
    EXPECT_TRUE(PrivateFiles::setAside(path("missing"), true).isEmpty());
}

TEST_F(PrivateFilesTest, ATreeIsClosedButALinkOutOfItIsNotFollowed) {
    ASSERT_TRUE(QDir().mkpath(path("own/deep/er")));
    ASSERT_TRUE(writeOpen(path("own/deep/er/picture"), "png"));
    ASSERT_TRUE(writeOpen(path("own/.hidden"), "h"));
    ASSERT_TRUE(QDir().mkdir(path("outside")));
    ASSERT_TRUE(writeOpen(path("outside/shared"), "theirs"));
    // Both links lie inside the tree but lead out of it, one to a file and one to a folder.
    ASSERT_TRUE(QFile::link(path("outside/shared"), path("own/link-to-file")));
    ASSERT_TRUE(QFile::link(path("outside"), path("own/link-to-folder")));

    PrivateFiles::restrictTree(path("own"));
    for (const char *folder : {"own", "own/deep", "own/deep/er"})
        EXPECT_EQ(modeOf(path(folder)), 0700u) << folder;
    // The dot file is here because Qt's folder listings leave hidden entries out unless asked for
    // them.
    for (const char *file : {"own/deep/er/picture", "own/.hidden"})
        EXPECT_EQ(modeOf(path(file)), 0600u) << file;
    // Changing a mode through a link changes its target, so a walk that followed either link would
    // show up here.
    EXPECT_EQ(modeOf(path("outside")), 0755u);
    EXPECT_EQ(modeOf(path("outside/shared")), 0644u);
}

} // namespace
