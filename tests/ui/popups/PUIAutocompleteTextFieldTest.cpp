/*
 * Types into a suggestion field and follows the result from the datasource's answer through the
 * pop-up's selection to the chosen item, then checks the pop-up's rows on their own. The field
 * tests use a small database or a source with a fixed list, under a virtual clock that moves the
 * selection flash only when a test advances it. Suggestions appear as soon as a key is typed, but
 * the end of the focus highlight waits for a dispatch turn, so tests drain the queue before
 * checking it. The row tests compare pixels, count drawings and load avatars from a server started
 * in the test.
 */
#include "PUIAutocompleteTextField.h"
#include "../platform/pictures/PictureTestSupport.h"

#include "Animator.h"
#include "Clock.h"
#include "HostView.h"
#include "KQAutoCompleteCell.h"
#include "KQAutoCompleteWindow.h"
#include "LocalAutocompleteDB.h"
#include "PUILocalAutocompleteDatasource.h"
#include "PliroUser.h"
#include "Server.h"
#include "UITestSupport.h"
#include "Window.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using foundation::Rect;
using toolkit::IndexPath;
using toolkit::Window;

namespace {

// Answers whatever list it holds, for the cases the database cannot make.
class ListSource : public PUIAutocompleteTextFieldDatasource {
public:
    // Returned unchanged whatever text is typed, so the test alone decides how many rows there
    // are. The other two lists record the calls in order.
    std::vector<PliroAutocompleteResultItemRef> items;
    std::vector<QString> asked;
    std::vector<PliroAutocompleteResultItemRef> chosen;
    std::vector<PliroAutocompleteResultItemRef> autocompleteItemsForText(PUIAutocompleteTextField &,
                                                                         const QString &text) override {
        asked.push_back(text);
        return items;
    }
    void didSelectAutocompleteItem(PUIAutocompleteTextField &,
                                   const PliroAutocompleteResultItemRef &i) override {
        chosen.push_back(i);
    }
};

// The text doubles as the item ID, so two items with equal text share an ID. The default type is a
// user, the kind whose row falls back to a default picture.
PliroAutocompleteResultItemRef item(const QString &text,
                                    int64_t type = PliroAutocompleteResultItem::kTypeUser,
                                    const QString &subtext = QString()) {
    auto i = std::make_shared<PliroAutocompleteResultItem>();
    i->setAutocompleteText(text);
    i->setAutocompleteSubtext(subtext);
    i->setAutocompleteType(type);
    i->setItemID(text);
    return i;
}

class AutocompleteFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the database and the field exist, so that timing in the field tests
        // runs on this clock from the start.
        clock = foundation::VirtualClock::installNew();
        ASSERT_TRUE(dir.isValid());
        db = std::make_shared<LocalAutocompleteDB>(dir.filePath(QStringLiteral("AutocompleteDB.sqlite3")));
        db->loadSchema();
        // Loading the schema finishes on the dispatch queue. Without this drain the database would
        // not be ready, and a database that is not ready answers no rows.
        ASSERT_TRUE(foundation::dispatch::drainForTests());
        ASSERT_TRUE(db->isReady());
        // Five of the seven names begin with "al", so typing "al" gives alan, albert, alfred,
        // alice, alma in that order, and "ali" gives alice alone. The row numbers in the tests
        // rest on this list.
        uint64_t id = 100;
        for (const char *name : {"alan", "albert", "alfred", "alice", "alma", "bob", "carol"}) {
            auto u = std::make_shared<PliroUser>();
            u->setUserID(id++);
            u->setScreenName(QString::fromLatin1(name));
            db->addUser(u);
        }
        source = std::make_shared<PUILocalAutocompleteDatasource>(db);
        // Choices made through the database source land in the fixture's list as plain text;
        // ListSource keeps its own.
        source->setSelectionHandler(
            [this](PUIAutocompleteTextField &, const PliroAutocompleteResultItemRef &i) {
                chosen.push_back(i->autocompleteText());
            });
        makeWindow(Rect(100, 300, 300, 100));
    }
    // May be called again inside a test: the earlier pop-up and window are hidden first. The new
    // field starts with the database source, so a test that had set another source must set it
    // again.
    void makeWindow(const Rect &frame) {
        if (field) field->autoCompleteWindow()->orderOut();
        if (window) window->orderOut();
        window = Window::create(frame, Window::Borderless);
        field = PUIAutocompleteTextField::create(Rect(20, 60, 200, 24));
        field->setDatasource(source);
        window->rootView()->addSubview(field);
        window->makeKeyAndOrderFront();
        window->hostView()->prepareForComposition();
        edit()->setFocus();
    }
    void TearDown() override {
        if (field) field->autoCompleteWindow()->orderOut();
        window->orderOut();
        // Hiding the windows can leave work queued, so it runs here while the database is open and
        // the virtual clock is still installed. The clock goes last.
        foundation::dispatch::drainForTests();
        db->close();
        foundation::Clock::install(nullptr);
    }
    QLineEdit *edit() { return field->lineEdit(); }
    std::shared_ptr<KQAutoCompleteWindow> popUp() { return field->autoCompleteWindow(); }
    // Gives -1 when no row is selected, which keeps that case apart from row 0.
    qint64 selectedRow() {
        auto sel = popUp()->tableView()->indexPathForSelectedRow();
        return sel ? sel->row : -1;
    }
    void key(Qt::Key k) { QTest::keyClick(edit(), k); }
    // The picture of both windows: the field's with the pop-up pasted under the field.
    void savePicture() {
        window->hostView()->prepareForComposition();
        QImage shot = window->hostView()->renderImage(1);
        if (popUp()->isVisible()) {
            popUp()->hostView()->prepareForComposition();
            const QImage pop = popUp()->hostView()->renderImage(1);
            QImage both(shot.width(), shot.height() + pop.height(), QImage::Format_ARGB32_Premultiplied);
            both.fill(QColor(200, 200, 200));
            QPainter p(&both);
            p.drawImage(0, 0, shot);
            // 20 is the field's x in its window, so the pop-up lines up with the field. It is
            // pasted below the whole window picture, not at its real distance on screen.
            p.drawImage(20, shot.height() + 0, pop);
            p.end();
            shot = both;
        }
        uitest::saveTestPicture(shot);
    }

    std::shared_ptr<foundation::VirtualClock> clock;
    QTemporaryDir dir;
    std::shared_ptr<LocalAutocompleteDB> db;
    std::shared_ptr<PUILocalAutocompleteDatasource> source;
    std::shared_ptr<Window> window;
    std::shared_ptr<PUIAutocompleteTextField> field;
    std::vector<QString> chosen;
};

TEST_F(AutocompleteFieldTest, FiveSuggestionsHangFivePointsUnderTheFieldWithTheFirstSelected) {
    QTest::keyClicks(edit(), QStringLiteral("al"));
    ASSERT_TRUE(field->autocompleting());
    auto w = popUp();
    EXPECT_TRUE(w->isVisible());
    // The pop-up must not take key status, or the next letter would no longer go to the editor.
    EXPECT_FALSE(w->canBecomeKey());
    EXPECT_TRUE(w->widget()->windowFlags() & Qt::Tool);
    EXPECT_FALSE(w->isKeyWindow());
    EXPECT_NE(QApplication::activeWindow(), w->widget()) << "typing stays in the field";
    ASSERT_EQ(w->autocompleteItems().size(), 5u);
    const Rect f = field->frameOnScreen();
    // y runs up, so the pop-up's bottom is the field's bottom minus the gap of 5 minus its height,
    // five rows of 40 points. Its width is the field's 200.
    EXPECT_EQ(w->frame(), Rect(f.minX(), f.minY() - 5 - 200, 200, 200));
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(window->hostView()->focusHighlightView(), field);
    savePicture();
}

TEST_F(AutocompleteFieldTest, BlankTextCancelsAndOnlySpacesAndTabsAreTrimmed) {
    EXPECT_EQ(PUIAutocompleteTextField::trimmedText(QStringLiteral(" \tal \t")), QStringLiteral("al"));
    EXPECT_EQ(PUIAutocompleteTextField::trimmedText(QStringLiteral("\nal\n")), QStringLiteral("\nal\n"));
    QTest::keyClicks(edit(), QStringLiteral("al"));
    ASSERT_TRUE(popUp()->isVisible());
    edit()->clear();
    QTest::keyClicks(edit(), QStringLiteral("  \t"));
    EXPECT_FALSE(field->autocompleting());
    EXPECT_FALSE(popUp()->isVisible());
    // Closing empties the frame but keeps the items. A Return after Escape depends on this, as it
    // takes the first item of the list still held.
    EXPECT_TRUE(popUp()->frame().isEmpty());
    EXPECT_EQ(popUp()->autocompleteItems().size(), 5u) << "the items stay set";
    foundation::dispatch::drainForTests();
    EXPECT_EQ(window->hostView()->focusHighlightView(), nullptr) << "the highlight ends on the next turn";
}

TEST_F(AutocompleteFieldTest, ArrowsMoveTheSelectionAndStopAtTheEnds) {
    QTest::keyClicks(edit(), QStringLiteral("al"));
    key(Qt::Key_Up);
    EXPECT_EQ(selectedRow(), 0);
    // Six presses over five rows: the selection stops at row 4 and does not wrap, so one Up then
    // gives 3.
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(selectedRow(), 4);
    key(Qt::Key_Up);
    EXPECT_EQ(selectedRow(), 3);
    EXPECT_EQ(edit()->text(), QStringLiteral("al")) << "the keys never reach the editor";
    // Not completing: the arrows are the editor's again.
    key(Qt::Key_Escape);
    key(Qt::Key_Down);
    // Escape left the selection at row 3, and Down no longer moves it because the field is not
    // completing.
    EXPECT_EQ(selectedRow(), 3);
}

// The flash takes two steps of 0.075 s: the row goes off at once, on at the first step, and the
// choice is reported at the second. A Return at the halfway point must not start another round;
// the extra second at the end shows that no late choice follows.
TEST_F(AutocompleteFieldTest, ReturnTwiceInsideTheFlashCompletesOnce) {
    QTest::keyClicks(edit(), QStringLiteral("al"));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_TRUE(popUp()->flashingSelection());
    // Row 1 is "albert", one Down from "alan".
    auto cell = popUp()->tableView()->cellForRow(IndexPath(0, 1));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->isSelected()) << "the flash starts deselected";
    clock->advance(0.075);
    EXPECT_TRUE(cell->isSelected());
    key(Qt::Key_Return);
    EXPECT_TRUE(chosen.empty());
    clock->advance(0.075);
    EXPECT_FALSE(popUp()->flashingSelection());
    EXPECT_EQ(chosen, (std::vector<QString>{QStringLiteral("albert")}));
    EXPECT_FALSE(field->autocompleting());
    EXPECT_FALSE(popUp()->isVisible());
    clock->advance(1);
    EXPECT_EQ(chosen.size(), 1u);
}

// Return after Escape ignores the row reached with Down, which was "albert", and takes the first
// item. It reports the choice at once, with no flash and no clock advance.
TEST_F(AutocompleteFieldTest, EscapeThenReturnRunsTheFirstSuggestionOfTheLastList) {
    QTest::keyClicks(edit(), QStringLiteral("al"));
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_FALSE(field->autocompleting());
    EXPECT_FALSE(popUp()->isVisible());
    key(Qt::Key_Return);
    EXPECT_EQ(chosen, (std::vector<QString>{QStringLiteral("alan")}));
}

TEST_F(AutocompleteFieldTest, AClickOnARowChoosesItAtOnceAndAClickElsewhereCancels) {
    QTest::keyClicks(edit(), QStringLiteral("al"));
    auto host = popUp()->hostView();
    // Row 2 from the top: 40-point rows, Qt's y down.
    QTest::mouseClick(host, Qt::LeftButton, {}, QPoint(50, 2 * 40 + 20));
    EXPECT_EQ(chosen, (std::vector<QString>{QStringLiteral("alfred")}));
    EXPECT_FALSE(popUp()->flashingSelection());
    EXPECT_FALSE(popUp()->isVisible());

    // The editor still holds "al" after the choice, so one more letter starts a new completion.
    QTest::keyClicks(edit(), QStringLiteral("i"));
    ASSERT_TRUE(field->autocompleting());
    EXPECT_EQ(popUp()->autocompleteItems().size(), 1u); // "ali"
    // The field spans x 20 to 220, so x 280 is inside the window but outside the field.
    QTest::mouseClick(window->hostView(), Qt::LeftButton, {}, QPoint(280, 90));
    EXPECT_FALSE(field->autocompleting()) << "the end of the highlight cancels";
    EXPECT_FALSE(popUp()->isVisible());
    EXPECT_EQ(chosen.size(), 1u);
}

// Losing the highlight cancels a completion, so the queued end must not act on a field that has
// started completing again. If it did, the drain would close the pop-up that "b" has just opened.
TEST_F(AutocompleteFieldTest, ANewCompletionBeforeTheQueuedEndKeepsTheHighlight) {
    QTest::keyClicks(edit(), QStringLiteral("a"));
    key(Qt::Key_Backspace); // blank: cancelled, the end of the highlight queued
    QTest::keyClicks(edit(), QStringLiteral("b"));
    ASSERT_TRUE(field->autocompleting());
    foundation::dispatch::drainForTests();
    EXPECT_TRUE(field->autocompleting());
    EXPECT_TRUE(popUp()->isVisible());
    EXPECT_EQ(window->hostView()->focusHighlightView(), field);
}

// At 40 points each, 3000 rows would need 120000 points. The frame keeps its top 5 points under
// the field and is cut at the bottom of the visible screen, while the table's content keeps its
// full height.
TEST_F(AutocompleteFieldTest, ALongListStopsAtTheBottomOfTheScreenAndScrolls) {
    auto many = std::make_shared<ListSource>();
    for (int i = 0; i < 3000; ++i)
        many->items.push_back(item(QStringLiteral("user%1").arg(i)));
    field->setDatasource(many);
    QTest::keyClicks(edit(), QStringLiteral("u"));
    const Rect visible = window->screenVisibleFrame();
    const Rect frame = popUp()->frame();
    EXPECT_EQ(frame.minY(), visible.minY());
    EXPECT_EQ(frame.maxY(), field->frameOnScreen().minY() - 5);
    EXPECT_EQ(popUp()->tableView()->contentSize().height, 3000 * 40.0);
    key(Qt::Key_Down);
    EXPECT_EQ(selectedRow(), 1);

    // A field at the very bottom keeps one row.
    makeWindow(Rect(100, visible.minY() - 40, 300, 100));
    field->setDatasource(many);
    QTest::keyClicks(edit(), QStringLiteral("u"));
    EXPECT_EQ(popUp()->frame().height(), 40);
}

TEST_F(AutocompleteFieldTest, SourcesWithoutItemsGiveAnEmptyPopUp) {
    // The base class answers no items. The field still counts as completing, with a pop-up of
    // height zero.
    auto none = std::make_shared<PUIAutocompleteTextFieldDatasource>();
    field->setDatasource(none);
    QTest::keyClicks(edit(), QStringLiteral("zz"));
    EXPECT_TRUE(field->autocompleting());
    EXPECT_EQ(popUp()->frame().height(), 0);
    key(Qt::Key_Return); // nothing selected: nothing chosen, no crash
    key(Qt::Key_Down);
    // An empty source pointer is accepted: typing then gives an empty list.
    field->setDatasource({});
    QTest::keyClicks(edit(), QStringLiteral("z"));
    EXPECT_TRUE(popUp()->autocompleteItems().empty());
    // A database that is not ready answers no rows either.
    auto closed = std::make_shared<LocalAutocompleteDB>(dir.filePath(QStringLiteral("other.sqlite3")));
    auto notReady = std::make_shared<PUILocalAutocompleteDatasource>(closed);
    field->setDatasource(notReady);
    QTest::keyClicks(edit(), QStringLiteral("a"));
    EXPECT_TRUE(popUp()->autocompleteItems().empty());
    closed->close();
    EXPECT_TRUE(chosen.empty());
}

// --- Rows

class AutocompleteCellTest : public ::testing::Test {
protected:
    // Draws one row without a window or table, at scale 1, so image coordinates equal points in a
    // 200 by 40 row.
    QImage render(const PliroAutocompleteResultItemRef &i, bool selected) {
        auto cell = std::make_shared<KQAutoCompleteCell>();
        cell->setFrame(Rect(0, 0, 200, 40));
        cell->setResult(i);
        cell->setSelected(selected, false);
        return cell->renderToImage(1);
    }
    // Whether any pixel of the row's text line in [x0, x1) differs clearly from its left neighbour column.
    static bool inkBetween(const QImage &img, int x0, int x1) {
        // The colour in column 199, at the right edge, stands for the background. It is read again
        // for each y because the background may change from top to bottom. The first pixel that
        // differs by more than the tolerance of 40 ends the search.
        for (int y = 14; y < 30; ++y)
            for (int x = x0; x < x1; ++x)
                if (!uitest::near(uitest::pixelUp(img, x, y), uitest::pixelUp(img, 199, y), 40)) return true;
        return false;
    }
};

TEST_F(AutocompleteCellTest, TextSubtextAndActionRows) {
    EXPECT_EQ(KQAutoCompleteCell::displayText(*item(QStringLiteral("alice"), 1, QStringLiteral("Al"))),
              QStringLiteral("alice (Al)"));
    EXPECT_EQ(KQAutoCompleteCell::displayText(*item(QStringLiteral("alice"))), QStringLiteral("alice"));
    EXPECT_EQ(KQAutoCompleteCell::displayText(*item(QString())), QString());

    // An action row starts its text at 12 and has no avatar; other kinds leave 7..40 to the avatar.
    const QImage action = render(item(QStringLiteral("Search for \"al\""), 99), false);
    const QImage other = render(item(QStringLiteral("Search for \"al\""), 5), false);
    EXPECT_TRUE(inkBetween(action, 12, 38));
    EXPECT_FALSE(inkBetween(other, 0, 38));
    EXPECT_TRUE(inkBetween(other, 40, 90));

    // Selected colours at the top edge: type 99 its own blue, others the light blue.
    const struct {
        int64_t type;
        QColor top;
    } cases[] = {{99, QColor(0x5F, 0x86, 0xF6)}, {1, QColor(98, 198, 250)}};
    for (const auto &c : cases) {
        // Empty text keeps letters away from the sampled pixel. pixelUp counts y from the bottom,
        // so 39 is the top line of the 40-point row.
        const QImage img = render(item(QString(), c.type), true);
        EXPECT_TRUE(uitest::near(uitest::pixelUp(img, 150, 39), c.top, 6))
            << c.type << " " << uitest::pixelUp(img, 150, 39).name().toStdString();
    }
    // A user without an avatar shows the default picture.
    auto cell = std::make_shared<KQAutoCompleteCell>();
    cell->setResult(item(QStringLiteral("bob")));
    EXPECT_TRUE(cell->imageView()->image());
    // The same cell goes from a user to an action row, so this also shows that the earlier picture
    // is taken away.
    cell->setResult(item(QStringLiteral("act"), 99));
    EXPECT_FALSE(cell->imageView()->image());
}

TEST_F(AutocompleteCellTest, ARowIsDrawnOnceAReloadAndASelectionChangeAtOnce) {
    toolkit::HostView host;
    host.resize(200, 40);
    auto cell = std::make_shared<KQAutoCompleteCell>();
    cell->setFrame(Rect(0, 0, 200, 40));
    cell->setResult(item(QStringLiteral("alice")));
    host.rootView()->addSubview(cell);
    host.show();
    host.prepareForComposition();
    // Later counts are compared with this one, so it does not matter how many drawings the first
    // showing took.
    const uint64_t first = cell->drawingCount();
    cell->setSelected(true, false);
    EXPECT_EQ(cell->drawingCount(), first + 1) << "a selection change on screen is drawn at once";

    // What a table's reload does to its selected row: out for reuse, a new item, back
    // in and selected again, more than once. The coming frame draws it, once.
    cell->removeFromSuperview();
    cell->prepareForReuse();
    cell->setResult(item(QStringLiteral("bob")));
    host.rootView()->addSubview(cell);
    cell->setSelected(true, false);
    cell->setSelected(true, false);
    EXPECT_EQ(cell->drawingCount(), first + 1);
    host.prepareForComposition();
    EXPECT_EQ(cell->drawingCount(), first + 2);
    // Here y counts from the top, so 0 is the same edge that pixelUp calls 39.
    EXPECT_TRUE(uitest::near(cell->layer().contents()->qimage().pixelColor(150, 0), QColor(98, 198, 250), 8))
        << "drawn selected";
}

TEST_F(AutocompleteCellTest, AnAnimatedSelectionFlashesSuperBlueThenCrossfades) {
    // The delay before the fade is measured on this clock. The fixture has no teardown for it, so
    // the test removes the clock itself at the end.
    auto clock = foundation::VirtualClock::installNew();
    toolkit::HostView host;
    host.resize(200, 40);
    auto cell = std::make_shared<KQAutoCompleteCell>();
    cell->setFrame(Rect(0, 0, 200, 40));
    cell->setResult(item(QStringLiteral("alice"), 3));
    host.rootView()->addSubview(cell);
    host.show();
    host.prepareForComposition();
    cell->setSelected(true, true);
    // The flag is already off when the call returns, though the layer still holds the bright
    // picture: it applies only to the one immediate drawing.
    EXPECT_FALSE(cell->superBlue());
    // The instant redraw showed the bright look; the fade to the selected look follows 0.1 s later.
    EXPECT_TRUE(uitest::near(cell->layer().contents()->qimage().pixelColor(150, 0), QColor(50, 162, 255), 8));
    clock->advance(0.1);
    EXPECT_TRUE(toolkit::Animator::shared().animation(cell->layerRef().get(), QStringLiteral("crossfade")));
    foundation::Clock::install(nullptr);
}

TEST_F(AutocompleteCellTest, AvatarsLoadOverHTTPAndStopOnReuseAndRemoval) {
    sandbox::Server server;
    ASSERT_TRUE(server.start()) << server.lastError();
    const QString base = QString::fromStdString(server.baseUrl());
    auto withAvatar = [&](const QString &path) {
        auto i = item(QStringLiteral("alice"));
        i->setAutocompleteImageURLText(base + path);
        return i;
    };
    auto cell = std::make_shared<KQAutoCompleteCell>();
    // Gives the cell a superview, so that removing it further down is a real removal.
    auto holder = std::make_shared<toolkit::View>(Rect(0, 0, 200, 40));
    holder->addSubview(cell);
    cell->setResult(withAvatar(QStringLiteral("/pictures/avatar/180/1600000909.png")));
    // The picture comes over HTTP, so the test waits for it instead of advancing a clock.
    ASSERT_TRUE(picturetest::waitUntil([&] { return cell->imageView()->loaded(); }));
    EXPECT_TRUE(cell->imageView()->image());

    // A different picture is used for each step, since one loaded before could be ready at once
    // and never be seen loading.
    cell->setResult(withAvatar(QStringLiteral("/pictures/avatar/180/1600037989.png")));
    EXPECT_TRUE(cell->imageView()->loading());
    cell->prepareForReuse();
    EXPECT_FALSE(cell->imageView()->loading());
    cell->setResult(withAvatar(QStringLiteral("/pictures/avatar/180/1600075265.png")));
    // Loading has to be under way just before the removal, or the check after it would prove
    // nothing.
    EXPECT_TRUE(cell->imageView()->loading());
    cell->removeFromSuperview();
    EXPECT_FALSE(cell->imageView()->loading());
    // Unparsable avatar text: the default picture of a user.
    auto bad = item(QStringLiteral("x"));
    bad->setAutocompleteImageURLText(QStringLiteral("%%%"));
    cell->setResult(bad);
    EXPECT_TRUE(cell->imageView()->image());
    // Runs whatever the loads left queued while the cell and the server still exist.
    foundation::dispatch::drainForTests();
}

} // namespace
