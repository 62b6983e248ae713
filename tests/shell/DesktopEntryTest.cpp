/*
 * Checks the entry's text for plain and awkward program paths, then installs one and asks xdg-mime
 * who handles the scheme. The install test is one sequence: its later writeEntry calls depend on
 * the file install left behind.
 */
#include "PliroDesktopEntry.h"

#include "ServiceTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// An unopenable file reads as a null string, so a missing entry fails the comparison.
QString read(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(DesktopEntry, ExecQuotesThePathWhenNeeded) {
    EXPECT_TRUE(
        PliroDesktopEntry::entryText("/opt/pliro/bin/pliro").contains("\nExec=/opt/pliro/bin/pliro %u\n"));
    // The file holds two backslashes before the dollar: quoting the argument adds one, and the
    // entry format's string escaping doubles it.
    EXPECT_TRUE(PliroDesktopEntry::entryText("/home/a b/$x/pliro")
                    .contains("\nExec=\"/home/a b/\\\\$x/pliro\" %u\n"));
    EXPECT_TRUE(PliroDesktopEntry::entryText("/p").contains("\nMimeType=x-scheme-handler/pliromac;\n"));
}

// In the test's own data and config folders: the entry is written, made the
// scheme's default handler, and left alone when it is already right.
TEST(DesktopEntry, InstallsTheSchemeHandler) {
    if (QStandardPaths::findExecutable("xdg-mime").isEmpty()) GTEST_SKIP() << "xdg-mime is not installed";
    const QString path = PliroDesktopEntry::entryPath();
    // With a leftover entry, the content check could pass without install writing anything.
    QFile::remove(path);
    bool done = false;
    PliroDesktopEntry::install("/opt/pliro/bin/pliro", [&] { done = true; });
    ASSERT_TRUE(servicetest::waitFor([&] { return done; }));
    EXPECT_EQ(read(path), PliroDesktopEntry::entryText("/opt/pliro/bin/pliro"));
    QProcess query;
    query.start("xdg-mime", {"query", "default", PliroDesktopEntry::kSchemeType});
    ASSERT_TRUE(query.waitForFinished(20000));
    EXPECT_EQ(QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed(), PliroDesktopEntry::kFileName);

    // Kept to show that Unchanged also means the file was not rewritten with equal bytes.
    const QDateTime written = QFileInfo(path).lastModified();
    EXPECT_EQ(PliroDesktopEntry::writeEntry("/opt/pliro/bin/pliro"), PliroDesktopEntry::Write::Unchanged);
    EXPECT_EQ(QFileInfo(path).lastModified(), written);
    EXPECT_EQ(PliroDesktopEntry::writeEntry("/elsewhere/pliro"), PliroDesktopEntry::Write::Written);
    EXPECT_TRUE(read(path).contains("Exec=/elsewhere/pliro %u"));
}

} // namespace
