/*
 * Saves the main window's columns to a file, ends the program, starts it again and compares what
 * comes back. The fixture plays both halves in one process: quit() takes down the app and
 * delegate, start() builds new ones, and the file is what carries the columns across. Each saved
 * screen is a RowScreen whose account and row number serve as its mark, and rootsOf() reads those
 * marks back from the restored window. The accounts are added first, because a screen whose
 * account can't be found is dropped on reading. Damaged, foreign and leftover files are written as
 * raw bytes before a start, then the files on disk are compared byte by byte.
 */
#include "RootTestSupport.h"

#include "Log.h"
#include "PMColumnDataItem.h"
#include "PliroMac2Window.h"
#include "PliroUser.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

using namespace roottest;
using foundation::KeyedArchiver;
using foundation::ObjectRef;
using foundation::Rect;

// A file that can't be opened and an empty one both give an empty array, so a caller that must
// tell them apart has to check for existence itself.
QByteArray readBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QSaveFile replaces the target only at commit(), so a failed write leaves the earlier file in
// place. The ASSERTs end this helper only; the calling test runs on, marked as failed.
void writeBytes(const QString &path, const QByteArray &bytes) {
    QSaveFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    ASSERT_TRUE(f.commit());
}

// Lists account and row of each column after the first, which has a root of its own and is not in
// the file. A root that is no RowScreen is listed as (null, -1) instead of being left out, so the
// count stays right and the comparison fails visibly.
std::vector<std::pair<std::shared_ptr<PliroAccount>, int>>
rootsOf(const std::shared_ptr<PMRootViewController> &root) {
    std::vector<std::pair<std::shared_ptr<PliroAccount>, int>> out;
    for (size_t i = 1; i < root->columns().size(); ++i) {
        auto screen = std::dynamic_pointer_cast<RowScreen>(root->columns()[i]->rootViewController());
        out.emplace_back(screen ? screen->account() : nullptr, screen ? screen->row : -1);
    }
    return out;
}

class ColumnFile : public RootLive {
protected:
    // The program ends (state saved when asked): the main window and its root go.
    void quit(bool save = true) {
        // Saving comes first, while the window and its columns still exist.
        if (save) delegate->saveState();
        if (delegate->window()) delegate->window()->orderOut();
        // Both globals hold raw pointers to objects this fixture owns, so they are cleared before
        // those objects are destroyed. The app goes before the delegate it was built with.
        PUIApplicationDelegate::setCurrentDelegate(nullptr);
        PliroForMacApp::setCurrent(nullptr);
        app.reset();
        delegate.reset();
        // Work the old run had queued is run now, so that it doesn't surface in the next start.
        foundation::dispatch::drainForTests(5);
    }
    // The next start: a new delegate and main window.
    std::shared_ptr<RecordingRoot> start() {
        delegate = std::make_shared<shelltest::TestDelegate>();
        app = std::make_unique<shelltest::RecordingApp>(delegate);
        PliroForMacApp::setCurrent(app.get());
        PUIApplicationDelegate::setCurrentDelegate(delegate.get());
        // The shared scheme manager would otherwise live on from the run before, which a real
        // restart would not allow.
        PMSchemeManager::resetSharedForTests();
        return showMainWindow();
    }
    QString path() const { return PMColumnFile::defaultPath(); }
};

TEST_F(ColumnFile, ThreeColumnsComeBackAfterARestart) {
    addTwoAccounts();
    auto root = showMainWindow();
    const double singleWidth = delegate->window()->frame().width();
    root->addColumnWithViewController(std::make_shared<RowScreen>(second, 2));
    root->addColumnWithViewController(std::make_shared<RowScreen>(first, 5));
    // Pushed screens are not saved: only roots.
    root->columns()[2]->pushViewController(std::make_shared<RowScreen>(first, 1), false);
    const Rect threeColumns = delegate->window()->frame();
    // Makes sure the two widths differ; otherwise the checks on the saved and the restored frame
    // could not tell one column from three.
    ASSERT_GT(threeColumns.width(), singleWidth);
    // The test's own reference would keep the old root alive through quit().
    root.reset();
    quit();

    // The termination wrote before removing, and nothing after: the file keeps both.
    EXPECT_EQ(PMColumnFile::read(path()).size(), 2u);
    // The frame saved is the single column's.
    const QString saved =
        foundation::UserDefaults::standard().stringForKey(PliroMac2Window::kFrameAutoSaveKey);
    // The width is looked for only if a frame was saved at all. It is a search for the number
    // within the text, not a parse of the frame.
    if (!saved.isEmpty()) {
        EXPECT_TRUE(saved.contains(QString::number(int(singleWidth)))) << saved.toStdString();
    }

    auto again = start();
    const auto roots = rootsOf(again);
    ASSERT_EQ(roots.size(), 2u);
    // The pair compares account pointers, so the screen has to come back with the very account
    // object the program holds, not an equal copy.
    EXPECT_EQ(roots[0], std::make_pair(second, 2));
    EXPECT_EQ(roots[1], std::make_pair(first, 5));
    EXPECT_EQ(again->columns()[2]->viewControllers().size(), 1u);
    EXPECT_EQ(firstRoot(again)->row, 0);
    // Restored before the window shows, the columns still take their old width.
    EXPECT_EQ(delegate->window()->frame(), threeColumns);
}

TEST_F(ColumnFile, UndecodableItemsAreSkippedAndRestoringWritesNothing) {
    addTwoAccounts();
    std::vector<ObjectRef> items;
    const auto item = [&](const QByteArray &data) {
        items.push_back(std::make_shared<PMColumnDataItem>(data));
    };
    item(KeyedArchiver::archivedData(std::make_shared<RowScreen>(first, 3)));
    // An account that has gone since.
    auto gone = std::make_shared<PliroAccount>();
    auto user = std::make_shared<PliroUser>();
    user->setUserID(987654321);
    gone->setUser(user);
    // This archive is whole and fails on its account alone, unlike the cut one that follows.
    item(KeyedArchiver::archivedData(std::make_shared<RowScreen>(gone, 1)));
    item(KeyedArchiver::archivedData(std::make_shared<RowScreen>(second, 4)).left(20)); // truncated
    item(KeyedArchiver::archivedData(user));                                            // not a screen
    item(QByteArray());
    items.push_back(user); // not a data item
    item(KeyedArchiver::archivedData(std::make_shared<RowScreen>(second, 6)));
    // Seven items, with the two good ones at the very start and end: the last comes back only if
    // reading goes on past all five bad ones.
    const QByteArray file = KeyedArchiver::archivedDataWithArray(items);
    writeBytes(path(), file);

    auto root = showMainWindow();
    const auto roots = rootsOf(root);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], std::make_pair(first, 3));
    EXPECT_EQ(roots[1], std::make_pair(second, 6));
    // Byte equality shows that the skipped items are still in the file after a start, so an
    // account that is missing for one run doesn't cost its column yet.
    EXPECT_EQ(readBytes(path()), file);

    // The next change rewrites it with what is there.
    root->removeColumn(root->columns()[1]);
    // The column taken away was row 3, so row 6 alone is left; the five items that could not be
    // read are now gone from the file too.
    const auto left = PMColumnFile::read(path());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<RowScreen>(left[0])->row, 6);
}

// A damaged file is logged and kept as "columns.dat.corrupt-<time>" with its
// bytes as they were; the next save writes a new file beside the kept one.
TEST_F(ColumnFile, DamagedFilesAreKeptAsideAndTheNextSaveWritesANewFile) {
    addTwoAccounts();
    const QByteArray good =
        PMColumnFile::archive({std::make_shared<RowScreen>(first, 1), std::make_shared<RowScreen>(second, 2),
                               std::make_shared<RowScreen>(first, 4)});
    // One letter of the second screen's class name: that item alone no longer decodes.
    const qsizetype className = good.indexOf("RootTestRowScreen", good.indexOf("RootTestRowScreen") + 1);
    // indexOf() gives -1 when the name is not found a second time, and the flip below would then
    // hit some other byte.
    ASSERT_GT(className, 0);
    // Works on a copy, so good stays intact for the cases after it. Each mask has one bit set:
    // 0x20 at offset 4 turns the T of "RootTest" into t, which spoils the name but keeps its
    // length.
    const auto flipped = [&](qsizetype at, char mask) {
        QByteArray bytes = good;
        bytes[at] = char(bytes[at] ^ mask);
        return bytes;
    };
    // Empty restoredRows means that only the first column is there after the start. For the
    // flipped class name rows 1 and 4 return and the 2 between them is lost.
    struct Case {
        const char *name;
        QByteArray bytes;
        std::vector<int> restoredRows; // what still comes back
    };
    const std::vector<Case> cases = {
        {"truncated after a byte", good.left(1), {}},
        {"truncated at a quarter", good.left(good.size() / 4), {}},
        {"truncated at half", good.left(good.size() / 2), {}},
        {"truncated by a byte", good.left(good.size() - 1), {}},
        {"first byte flipped", flipped(0, 0x40), {}},
        {"a screen's class name flipped", flipped(className + 4, 0x20), {1, 4}},
        {"foreign", QByteArray("PNG\x89 not an archive at all"), {}},
        {"root not an array", KeyedArchiver::archivedData(std::make_shared<PMColumnDataItem>(good)), {}},
        {"array of other things", KeyedArchiver::archivedDataWithArray({std::make_shared<PliroUser>()}), {}},
    };
    const QFileInfo place(path());
    const auto kept = [&] {
        return QDir(place.path()).entryInfoList({place.fileName() + ".corrupt-*"}, QDir::Files);
    };
    for (const auto &[name, bytes, restoredRows] : cases) {
        SCOPED_TRACE(name);
        // Clears what the case before kept, so the count of one below belongs to this case.
        for (const QFileInfo &old : kept())
            QFile::remove(old.filePath());
        writeBytes(path(), bytes);
        // Has to exist before start(), since the damaged file is read and logged in there.
        foundation::LogCapture log;
        auto root = start();
        std::vector<int> rows;
        for (const auto &[account, row] : rootsOf(root))
            rows.push_back(row);
        EXPECT_EQ(rows, restoredRows);
        const QFileInfoList aside = kept();
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readBytes(aside[0].filePath()), bytes);
        EXPECT_TRUE(log.joined().contains(aside[0].filePath())) << log.joined().toStdString();

        // Adding a column triggers the save. With the flipped class name the new file then holds
        // rows 1, 4 and 3, so three screens; in the other cases just row 3.
        root->addColumnWithViewController(std::make_shared<RowScreen>(second, 3));
        const auto back = PMColumnFile::read(path());
        ASSERT_EQ(back.size(), restoredRows.size() + 1);
        EXPECT_EQ(std::dynamic_pointer_cast<RowScreen>(back.back())->row, 3);
        EXPECT_EQ(readBytes(aside[0].filePath()), bytes);
        EXPECT_EQ(kept().size(), 1) << "a good file is read without a copy";
        // The quit doesn't save, because the next case writes its own bytes to the same path.
        root.reset();
        quit(false);
    }
    for (const QFileInfo &old : kept())
        QFile::remove(old.filePath());

    // An empty file holds nothing to keep.
    writeBytes(path(), QByteArray());
    EXPECT_EQ(start()->columns().size(), 1u);
    EXPECT_TRUE(kept().isEmpty());
}

// A save ended between writing its temporary file and renaming it leaves that
// file behind; the next start removes it and nothing else.
TEST_F(ColumnFile, AStartRemovesWhatAnInterruptedSaveLeft) {
    addTwoAccounts();
    ASSERT_TRUE(PMColumnFile::write(path(), {std::make_shared<RowScreen>(second, 2)}));
    // A dot and six letters or digits after the file's name mark a temporary file; ".notes" has
    // only five, so it has to survive.
    const QString leftover = path() + ".aB3xZ9";
    const QString other = path() + ".notes"; // not a temporary file's name
    // The leftover is a readable archive with a different screen in it, so loading it by mistake
    // would show up as row 1 of the first account.
    writeBytes(leftover, PMColumnFile::archive({std::make_shared<RowScreen>(first, 1)}));
    writeBytes(other, "kept");
    auto root = start();
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(other));
    QFile::remove(other);
    const auto roots = rootsOf(root);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0], std::make_pair(second, 2));
}

TEST_F(ColumnFile, OneColumnWritesAnEmptyArrayAndAFailedWriteKeepsTheOldFile) {
    addTwoAccounts();
    auto root = showMainWindow();
    root->addColumnWithViewController(std::make_shared<RowScreen>(second, 3));
    root->removeColumn(root->columns()[1]);
    bool ok = false;
    // An empty result alone could also mean a failed read. ok starts out false and must be set to
    // true, which proves that a real, empty array was written.
    EXPECT_TRUE(foundation::KeyedUnarchiver::unarchiveArray(readBytes(path()), &ok).empty());
    EXPECT_TRUE(ok);

    const QByteArray before = readBytes(path());
    // filePath() only joins text, so the target lies below columns.dat, which is a file and not a
    // folder. No such folder can be created, and the write has to fail.
    EXPECT_FALSE(PMColumnFile::write(QDir(path()).filePath("no/such/folder/columns.dat"),
                                     {std::make_shared<RowScreen>(first, 1)}));
    EXPECT_EQ(readBytes(path()), before);
}

} // namespace
