/*
 * Drives the root view controller inside a live main window and checks what it does to columns,
 * window size, selection, menus, compose windows, URL schemes and notifications. Apart from the
 * check of notification titles, the tests sign in two accounts, show the window, then call the
 * controller or send input and read the state back. Several effects come later than the call that
 * causes them, so order matters: immediate state first, then a short advance of the clock, then
 * settling for the final state. Keyboard flags and the current event are shared by the whole
 * process, so a test that sets them must clear them again.
 */
#include "RootTestSupport.h"

#include "PMAccountPreferencesController.h"
#include "PMAccountTableModel.h"
#include "PMColumnLayout.h"
#include "PMComposePlacement.h"
#include "PMComposition.h"
#include "PMPreferencesWindowController.h"
#include "PMSecondaryColumnViewController.h"
#include "PMSideBarItemView.h"
#include "PMSideBarView.h"
#include "PUIViewGeometry.h"
#include "PliroConcreteStatusesStream.h"
#include "PliroMac2Window.h"
#include "PliroStatus.h"
#include "PliroTimelineStream.h"
#include "PliroUserNotificationCenter.h"
#include "UITestSupport.h"
#include "Window.h"
#include "WindowInput.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTableView>

namespace {

using namespace roottest;
using foundation::Rect;
using toolkit::Event;
using toolkit::IndexPath;

// Alt has to come from the event being handled, not from the held-key flags, so the Alt case
// installs this as the current event.
std::shared_ptr<Event> altEvent() {
    auto e = std::make_shared<Event>(toolkit::EventType::LeftMouseUp);
    e->setModifierFlags(Event::AlternateKeyMask);
    return e;
}

// --- columns in the main window ----------------------------------------------------------

TEST_F(RootLive, AddingAndRemovingColumnsResizesTheWindowAndItsLimits) {
    addTwoAccounts();
    auto root = showMainWindow();
    auto window = delegate->window();
    ASSERT_EQ(root->columns().size(), 1u);
    const double width = window->frame().width();
    EXPECT_EQ(root->firstColumn()->view()->frame(),
              PMColumnLayout::columnFrame(root->view()->bounds(), 0, 1));
    EXPECT_EQ(root->sideBar()->frame(), Rect(0, 0, 76, root->view()->bounds().height()));

    // A new column as wide as the present ones; the window grows by it and the separator.
    const double w = root->columnWidth();
    root->addColumnWithViewController(std::make_shared<RowScreen>(second, 2));
    ASSERT_EQ(root->columns().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<PMSecondaryColumnViewController>(root->columns()[1]));
    // 556 is the minimum width for two columns, so a small window can grow by more than the column
    // and its separator of 4.
    const double grown = std::max(556.0, width + w + 4);
    EXPECT_EQ(window->frame().width(), grown);
    EXPECT_EQ(window->minSize(), foundation::Size(556, 380));
    EXPECT_EQ(window->maxSize(), foundation::Size(1156, 2000));
    const Rect area = root->view()->bounds();
    EXPECT_EQ(area.width(), grown);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(root->columns()[i]->view()->frame(), PMColumnLayout::columnFrame(area, i, 2));
    // Separators are found by tag: 2100 plus the index of the column to their right, so 2101 here
    // and 2102 for the third column.
    auto separator = root->view()->viewWithTag(2101);
    ASSERT_TRUE(separator);
    EXPECT_EQ(separator->frame(), PMColumnLayout::separatorFrame(area, 1, 2));
    EXPECT_EQ(rootScreenOf(root->columns()[1])->account(), second);

    // A column narrower than the minimum allows: the window takes the minimum.
    auto narrow = std::make_shared<PMSecondaryColumnViewController>();
    // addColumn takes the column's present width as its share of the growth, so a width of 10 asks
    // for only 14 more. The three-column minimum of 802 decides unless the window was already
    // wider than 788.
    narrow->view()->setFrame(Rect(0, 0, 10, 400));
    root->addColumn(narrow);
    EXPECT_EQ(window->frame().width(), std::max(802.0, grown + 10 + 4));
    EXPECT_TRUE(root->view()->viewWithTag(2102));
    // Adding it again changes nothing.
    const Rect before = window->frame();
    root->addColumn(narrow);
    EXPECT_EQ(root->columns().size(), 3u);
    EXPECT_EQ(window->frame(), before);

    // Removing gives back the column's width and the separator.
    const double lastWidth = narrow->view()->frame().width();
    root->removeColumn(narrow);
    // The width given back is the one the layout had assigned, not the 10 the column came with,
    // which is why it is read just before the removal.
    EXPECT_EQ(window->frame().width(), before.width() - lastWidth - 4);
    EXPECT_FALSE(root->view()->viewWithTag(2102));
    EXPECT_EQ(window->minSize(), foundation::Size(556, 380));
    // A removed column lays out at a zero frame if asked.
    EXPECT_EQ(narrow->view()->layoutClosure()(*narrow->view()), Rect());
    // Not a column, or the first: nothing.
    root->removeColumn(narrow);
    root->removeColumn(root->firstColumn());
    root->removeColumnAtIndex(7);
    EXPECT_EQ(root->columns().size(), 2u);
}

// Run again as a child at a scale whose device pixels are not whole points.
const char *kScaledChild = "PLIRO_SCALED_COLUMNS_CHILD";

// The test runs at two scales. The parent process starts this same executable with QT_SCALE_FACTOR
// set, which Qt reads when the application object is made, and then runs the body itself; the
// child finds its marker variable and goes straight to the body.
TEST_F(RootLive, AColumnAddedAndRemovedGivesTheWindowBackItsWidthAtAnyScale) {
    if (qEnvironmentVariableIsEmpty(kScaledChild)) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Marks the child so that it does not start a child of its own.
        env.insert(kScaledChild, QStringLiteral("1"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The filter repeats this test's suite and name as text, so renaming the test means
        // changing it here too.
        child.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral(
                "--gtest_filter=RootLive.AColumnAddedAndRemovedGivesTheWindowBackItsWidthAtAnyScale")});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString output = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // A filter that matches no test can still end with exit code 0, so the summary line must
        // also report one passed test.
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
    addTwoAccounts();
    auto root = showMainWindow();
    auto window = delegate->window();
    // An odd width: at scale 1.5 it is no whole number of device pixels.
    const Rect start = window->frame();
    // 569 * 1.5 = 853.5 device pixels, so at that scale the requested width cannot be met exactly.
    window->setFrame(Rect(start.origin, foundation::Size(569, start.height())), true);
    settle();
    // Read back after settling instead of taken as 569, because the platform may already have
    // rounded it; from here on the width must not change.
    const double width = window->frame().width();
    // Checking after each round catches a small rounding error before later rounds could add to it
    // or cancel it.
    for (int round = 1; round <= 3; ++round) {
        root->addColumnWithViewController(std::make_shared<RowScreen>(second, 2));
        settle();
        root->removeColumn(root->columns().back());
        settle();
        EXPECT_EQ(window->frame().width(), width) << "after " << round << " additions and removals";
    }
    // The width saved for the next start is that width too.
    window->updateAutoSavedFrame();
    const auto saved = PliroMac2Window::rectFromString(
        foundation::UserDefaults::standard().stringForKey(PliroMac2Window::kFrameAutoSaveKey));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width(), width);
}

TEST_F(RootLive, AFullScreenWindowLaysTheColumnsOutInItsNarrowerFrame) {
    addTwoAccounts();
    auto root = showMainWindow();
    auto window = delegate->window();
    window->toggleFullScreen();
    settle();
    // Full screen is a request the platform can decline, so the state is looked at only after
    // settling.
    if (!window->isFullScreen()) GTEST_SKIP() << "the platform shows no full-screen windows";
    const Rect screen = window->screenFrame();
    root->addColumnWithViewController(std::make_shared<RowScreen>(first, 1));
    root->addColumnWithViewController(std::make_shared<RowScreen>(first, 2));
    settle();
    // The window keeps filling its screen.
    EXPECT_EQ(window->frame().size, screen.size);
    // Three columns need 802 points: more than the screen gives, so they lay out in
    // 802 from the screen's left edge.
    const Rect expected = PMColumnLayout::fullScreenFrame(screen, PMColumnLayout::minimumWindowSize(3),
                                                          PMColumnLayout::maximumWindowSize(3));
    const Rect area = root->layoutArea();
    EXPECT_EQ(area.size, expected.size);
    // The last column ends at the layout area's edge, which need not be the window's edge in full
    // screen.
    EXPECT_EQ(root->columns()[2]->view()->frame().maxX(), area.maxX());
    EXPECT_EQ(root->sideBar()->frame().minX(), area.minX());
    // Leaving full screen brings the limits back.
    window->toggleFullScreen();
    settle();
    // Both extra columns were added while in full screen, so the restored minimum is the one for
    // three columns, not the one in force when full screen began.
    EXPECT_EQ(window->minSize(), foundation::Size(802, 380));
}

TEST_F(RootLive, AFullScreenBackgroundDrawsTheStripUnderTheSideBar) {
    addTwoAccounts();
    auto root = showMainWindow();
    auto window = delegate->window();
    window->toggleFullScreen();
    settle();
    if (!window->isFullScreen()) GTEST_SKIP() << "the platform shows no full-screen windows";
    const Rect area = root->layoutArea();
    // The sample at x 20 further down stands for the window beside the area, so the area must not
    // begin left of it.
    if (area.minX() < 20) GTEST_SKIP() << "the screen is too narrow to centre one column";
    // Only the background: the views above it would cover the strip.
    root->view()->setHidden(true);
    const QImage image = window->hostView()->renderImage();
    root->view()->setHidden(false);
    // The image may hold more pixels than the window has points, so positions in points are
    // multiplied by this ratio before sampling.
    const double scale = double(image.width()) / window->frame().width();
    const auto at = [&](double x) { return image.pixelColor(int(x * scale), int(image.height() / 2)); };
    // The dark strip at the area's left edge, the grey right of it; the window's
    // own edge is outside the area and shows no strip.
    EXPECT_LT(at(area.minX() + 30).lightness(), 120);
    // The side bar covers 76 points, so the sample at 30 lies within its strip and this one at 100
    // is past it.
    EXPECT_GT(at(area.minX() + 100).lightness(), 200);
    EXPECT_NE(at(20), at(area.minX() + 30));
    window->toggleFullScreen();
    settle();
}

TEST_F(RootLive, ColumnsMenuOffersTheColumnsFromTheSecondOn) {
    addTwoAccounts();
    auto root = showMainWindow();
    QMenu none;
    root->addItemsToColumnsMenu(none);
    ASSERT_EQ(none.actions().size(), 1);
    // With the first column alone the menu still gets one entry, a disabled placeholder, so it
    // does not open empty.
    EXPECT_EQ(none.actions()[0]->text(), "No Columns");
    EXPECT_FALSE(none.actions()[0]->isEnabled());

    root->addColumnWithViewController(std::make_shared<RowScreen>(second, 2));
    // A plain controller given nothing but a title: its menu entry shows that title alone, without
    // the account prefix the other column gets.
    auto plain = std::make_shared<PUIViewController>();
    plain->setTitle("Plain");
    root->addColumnWithViewController(plain);
    QMenu menu;
    root->addItemsToColumnsMenu(menu);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), "Remove 'Alice_Chen : Comments'");
    EXPECT_EQ(menu.actions()[1]->text(), "Remove 'Plain'");
    // Entry 0 stands for column 1, as the first column is not offered; triggering it removes the
    // Comments column and leaves Plain.
    menu.actions()[0]->trigger();
    ASSERT_EQ(root->columns().size(), 2u);
    EXPECT_EQ(root->columns()[1]->rootViewController(), plain);
    // Tags out of range do nothing.
    for (qlonglong tag : {0LL, 2LL, -1LL}) {
        // With two columns left, 1 is the one usable tag: 0 is the first column, 2 is past the end
        // and -1 is negative.
        QAction stale;
        stale.setData(tag);
        root->removeColumnWithMenuItem(stale);
        EXPECT_EQ(root->columns().size(), 2u) << tag;
    }
}

TEST_F(RootLive, UnsnappingTearsTheColumnOutIntoASatelliteWindow) {
    addTwoAccounts();
    auto root = showMainWindow();
    auto window = delegate->window();
    const double width = window->frame().width();
    root->addColumnWithViewController(std::make_shared<RowScreen>(second, 3));
    auto column = root->columns()[1];
    // Taken before the column leaves the window, since the satellite has to appear in exactly this
    // place on the screen.
    const Rect onScreen = column->view()->frameOnScreen();
    root->unsnapColumn(column);
    ASSERT_EQ(root->columns().size(), 1u);
    ASSERT_EQ(PMSatelliteWindow::satelliteWindows().size(), 1u);
    auto satellite = PMSatelliteWindow::satelliteWindows()[0];
    // The column object itself moves, rather than a copy, so its screen and account go along with
    // it.
    EXPECT_EQ(satellite->columnViewController(), column);
    EXPECT_EQ(satellite->frame(), onScreen);
    EXPECT_FALSE(column->isSnapped());
    EXPECT_EQ(window->frame().width(), width);
    EXPECT_EQ(rootScreenOf(column)->account(), second);
}

// --- selection -----------------------------------------------------------------------------

struct SelectionCase {
    const char *name;
    uint64_t keyboard; // held keys (Ctrl is the keyboard's state)
    bool alt;          // Alt on the event being handled
    bool again;        // the selected row is clicked
    bool shortcut;     // through the menu command
    // The expected outcome: the selection moves to the row, a satellite window opens, or a second
    // column opens. Exactly one of the three is true in each case below.
    bool selects, satellite, column;
};

class Selection : public RootLive, public ::testing::WithParamInterface<SelectionCase> {};

// Follows one choice through three moments: at once the selection moves or stays, 5 ms later a
// screen due to be replaced is still there, and after settling the new screen is in its place.
TEST_P(Selection, ModifiersDecideWhereTheRowsScreenGoes) {
    const SelectionCase &c = GetParam();
    addTwoAccounts();
    auto root = showMainWindow();
    ASSERT_EQ(root->selectedIndexPath(), IndexPath(0, 0));
    auto timeline = firstRoot(root);
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->row, 0);
    EXPECT_EQ(timeline->account(), first);
    // A pushed screen shows whether a click on the selected row pops.
    auto pushed = std::make_shared<PUIViewController>();
    root->firstColumn()->pushViewController(pushed, false);

    Event::setCurrentModifierFlagsForTesting(int64_t(c.keyboard));
    if (c.alt) Event::setCurrentEvent(altEvent());
    // Row 3 is also the row that accountMessages picks, so the checks below serve both ways of
    // choosing.
    const int64_t row = c.again ? 0 : 3;
    if (c.shortcut)
        root->accountMessages();
    else
        root->clickSideBarRow(row);
    // The current event is cleared at once while the held keys stay set, as after a click whose
    // handling is over but whose keys are still down.
    Event::setCurrentEvent(nullptr);

    // The index path changes within the call itself, ahead of the screen; where no selection is
    // expected it stays at the starting row 0.
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(0, c.selects ? row : 0));
    // The screen is made 10 ms after the choice.
    advance(0.005);
    // Halfway through the 10 ms delay the column must still hold the old Timeline screen, the very
    // same object.
    if (c.selects && !c.again) {
        EXPECT_EQ(firstRoot(root), timeline);
    }
    // The keys are still held when the screen is made: a shortcut's screen still
    // replaces the root instead of going to a satellite window.
    settle();
    Event::setCurrentModifierFlagsForTesting(0);
    if (c.again) {
        // A click on the selected row pops the pushed screen and keeps the existing root object
        // instead of making a new one.
        EXPECT_EQ(root->firstColumn()->viewControllers().size(), 1u);
        EXPECT_EQ(firstRoot(root), timeline);
    } else if (c.selects) {
        ASSERT_TRUE(firstRoot(root));
        EXPECT_EQ(firstRoot(root)->row, 3);
        EXPECT_EQ(root->firstColumn()->viewControllers().size(), 1u);
        // The slide-in is over after settling, so the new root has to sit exactly in the frame the
        // column gives its controllers.
        EXPECT_EQ(root->firstColumn()->rootViewController()->view()->frame(),
                  root->firstColumn()->controllerFrame());
    } else {
        // A satellite or a new column leaves the first column alone, including the screen pushed
        // on it.
        EXPECT_EQ(root->firstColumn()->topViewController(), pushed);
    }
    EXPECT_EQ(PMSatelliteWindow::satelliteWindows().size(), c.satellite ? 1u : 0u);
    ASSERT_EQ(root->columns().size(), c.column ? 2u : 1u);
    if (c.satellite) {
        auto screen = rootScreenOf(PMSatelliteWindow::satelliteWindows()[0]->columnViewController());
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->row, 3);
    }
    if (c.column) {
        EXPECT_EQ(rootScreenOf(root->columns()[1])->row, 3);
    }
}

// Ctrl diverts the screen only when held alone: with Shift added, or when the choice comes through
// the menu command, whose shortcut may itself hold Ctrl, the row is selected as usual.
INSTANTIATE_TEST_SUITE_P(
    Cases, Selection,
    ::testing::Values(SelectionCase{"Plain", 0, false, false, false, true, false, false},
                      SelectionCase{"SelectedRowAgainPopsToRoot", 0, false, true, false, true, false, false},
                      SelectionCase{"CtrlAloneOpensASatellite", Event::CommandKeyMask, false, false, false,
                                    false, true, false},
                      SelectionCase{"AltAloneOpensAColumn", 0, true, false, false, false, false, true},
                      SelectionCase{"CtrlShiftSelects", Event::CommandKeyMask | Event::ShiftKeyMask, false,
                                    false, false, true, false, false},
                      SelectionCase{"CtrlDuringAShortcutReplacesTheRoot", Event::CommandKeyMask, false, false,
                                    true, true, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RootLive, StepsWrapAroundAndItemsValidate) {
    addTwoAccounts();
    auto root = showMainWindow();
    // Row 6 is the last of an account's seven rows, so the next step wraps to row 0 of the same
    // account rather than going on to the second account.
    root->clickSideBarRow(6);
    root->nextSelection();
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(0, 0));
    root->previousSelection();
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(0, 6));
    // Stepping back from account 0 wraps to the last one, and a change of account starts at row 0
    // instead of keeping row 6.
    root->selectPreviousAccount();
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(1, 0));
    EXPECT_EQ(root->currentAccountUserID(), second->user()->userID());
    root->selectNextAccount();
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(0, 0));
    // A heading's double click chooses Profile.
    root->sidebarViewDoubleClickedSection(nullptr, 0);
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(0, 5));
    settle();
    EXPECT_EQ(firstRoot(root)->row, 5);

    // Builds a menu item in the form the validator reads: the action's name is the object name and
    // the tag is the item's data.
    const auto valid = [&](const char *action, qlonglong tag = 0) {
        QAction item;
        item.setObjectName(action);
        item.setData(tag);
        return root->validateMenuItem(item);
    };
    EXPECT_TRUE(valid("selectNextAccount"));
    EXPECT_TRUE(valid("selectPreviousAccount"));
    // The answer depends on the selected account, here the first: it turns true as soon as that
    // account has a superpower token.
    EXPECT_FALSE(valid("newDirectMessage"));
    first->setSuperpowerToken("privileged");
    EXPECT_TRUE(valid("newDirectMessage"));
    // This tag overrides the action: the same name with tag 0 is enabled on the next line.
    EXPECT_FALSE(valid("accountTimeline", PMRootViewController::kAlwaysDisabledTag));
    EXPECT_TRUE(valid("accountTimeline"));
    Pliro::sharedPliro()->removeAccount(second);
    // One account is left, so there is no other to step to.
    EXPECT_FALSE(valid("selectNextAccount"));
    EXPECT_FALSE(valid("selectPreviousAccount"));
}

TEST_F(RootLive, RemovingTheSelectedAccountShowsTheFirstAccountsTimeline) {
    addTwoAccounts();
    auto root = showMainWindow();
    // Choosing the heading first makes the second account current; the row click after it then
    // applies to that account.
    root->clickSideBarSection(1);
    root->clickSideBarRow(4);
    settle();
    ASSERT_EQ(firstRoot(root)->account(), second);
    Pliro::sharedPliro()->removeAccount(second);
    settle();
    // Index path (1, 4) no longer exists after the removal, so the selection falls back to (0, 0)
    // and the column gets a screen of the first account.
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(0, 0));
    ASSERT_TRUE(firstRoot(root));
    EXPECT_EQ(firstRoot(root)->account(), first);
    EXPECT_EQ(firstRoot(root)->row, 0);
    EXPECT_EQ(root->sideBar()->sectionViews().size(), 1u);
}

// The first account chosen, then the second dragged above it in Preferences' Account
// pane: the choice goes with the account, its rows under its heading, now the second.
TEST_F(RootLive, ReorderingTheAccountsKeepsTheChosenAccountChosen) {
    addTwoAccounts();
    auto root = showMainWindow();
    auto bar = root->sideBar();
    windowinput::click(*bar->itemViews()[2]); // the first account's Comments
    settle();
    ASSERT_EQ(root->selectedIndexPath(), IndexPath(0, 2));
    // Kept as a pointer so that the later checks can tell the same screen from a newly made one
    // for the same row.
    const auto shown = firstRoot(root);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->account(), first);

    delegate->preferencesWindow()->selectPaneAtIndex(1);
    delegate->preferencesWindow()->showWindow();
    // The order of the panes is assumed here; the cast and the assertion stop the test if pane 1
    // is something else.
    auto pane = std::dynamic_pointer_cast<PMAccountPreferencesController>(
        delegate->preferencesWindow()->viewControllers()[1]);
    ASSERT_TRUE(pane);
    QTableView *table = pane->accountsTableView();
    auto model = pane->model();
    // A drag as the platform hands it to the table: it enters, moves and is dropped.
    const auto drag = [&](int row, QPoint at) {
        // The mime data belongs to this scope. sendEvent handles each event before it returns, so
        // the data outlives all three events that point to it.
        std::unique_ptr<QMimeData> data(model->mimeData({model->index(row, 2)}));
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &enter);
        QDragMoveEvent move(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
        QDropEvent drop(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        // Copy and move are both offered, so the drop has to be told explicitly that it is a move.
        drop.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(table->viewport(), &drop);
        // Lets work posted by the drop run before the caller looks at the new order.
        QCoreApplication::processEvents();
    };
    const QRect top = table->visualRect(model->index(0, 2));
    // One pixel below the top edge of row 0 counts as dropping above that row, so the second
    // account becomes the first.
    drag(1, QPoint(top.center().x(), top.top() + 1));
    settle();
    ASSERT_EQ(Pliro::sharedPliro()->accounts()[0], second);
    // The section changes from 0 to 1 because the account moved; the row within the account stays
    // 2.
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(1, 2));
    EXPECT_EQ(root->selectedAccount(), first);
    EXPECT_EQ(firstRoot(root), shown) << "the column keeps the chosen account's screen";
    // The rows lie under the chosen heading, now the second, with Comments lit.
    ASSERT_EQ(bar->sectionViews().size(), 2u);
    EXPECT_FALSE(bar->sectionViews()[0]->sectionHeadingSelected());
    EXPECT_TRUE(bar->sectionViews()[1]->sectionHeadingSelected());
    EXPECT_TRUE(bar->itemViews()[2]->highlight());
    // y grows upwards in these views: the top of the first row meets the bottom of the second
    // heading, so the rows hang directly under it.
    EXPECT_EQ(bar->itemViews()[0]->frame().maxY(), bar->sectionViews()[1]->frame().minY());
    EXPECT_EQ(bar->itemViews()[0]->section(), 1);
    delegate->window()->hostView()->prepareForComposition();
    uitest::saveTestPicture(delegate->window()->hostView()->renderImage());

    // Dragged back: still the same account, first again.
    const QRect bottom = table->visualRect(model->index(1, 2));
    // A drop 20 pixels past the last row lands on empty table, which puts the dragged account at
    // the end.
    drag(0, QPoint(bottom.center().x(), bottom.bottom() + 20));
    settle();
    ASSERT_EQ(Pliro::sharedPliro()->accounts()[0], first);
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(0, 2));
    EXPECT_EQ(firstRoot(root), shown);
    EXPECT_TRUE(bar->sectionViews()[0]->sectionHeadingSelected());
    delegate->preferencesWindow()->window()->hide();
}

TEST_F(RootLive, OpenInNewColumnCopiesTheTopScreen) {
    addTwoAccounts();
    auto root = showMainWindow();
    // A different row from the root's, so that the copy's row shows which of the two screens was
    // taken.
    auto pushed = std::make_shared<RowScreen>(first, 4);
    root->firstColumn()->pushViewController(pushed, false);
    root->performAction("openInNewColumn", nullptr);
    ASSERT_EQ(root->columns().size(), 2u);
    auto copy = rootScreenOf(root->columns()[1]);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isCopy);
    EXPECT_EQ(copy->row, 4);
    // The first column goes back to its root.
    EXPECT_EQ(root->firstColumn()->viewControllers().size(), 1u);
}

// --- compose placement ------------------------------------------------------------------------

TEST_F(RootLive, ComposeWindowsOpenBesideTheFirstColumnAndCascade) {
    addTwoAccounts();
    auto root = showMainWindow();
    auto column = root->firstColumn()->view();
    // Frames on screen have their origin at the bottom left, so moving down means a smaller y in
    // the sums below.
    const Rect f = column->frameOnScreen();
    const bool left = PUIViewGeometry::onLeftSideOfScreen(*column);
    const double w = KQComposeWindowController::defaultWindowSize().width;

    // Through the application delegate, as the program's other screens ask.
    delegate->composeWithType(0, "hello");
    auto windows = KQComposeWindow::composeWindows();
    ASSERT_EQ(windows.size(), 1u);
    auto one = windows[0];
    // The gap is 42 on the roomier side. A column reaching from x 68 to 380 with room on its right
    // puts the window at 422; on the left the window's own width is subtracted as well.
    const double x0 = left ? f.minX() + f.width() + 42 : f.minX() - 42 - w;
    EXPECT_EQ(one->frame().origin, foundation::Point(x0, f.maxY() - 180));
    EXPECT_EQ(one->controller()->textToPost(), "hello");
    EXPECT_EQ(one->controller()->selectedAccount(), first);
    // Text passed in at opening does not count as an edit.
    EXPECT_FALSE(one->controller()->composition()->isDocumentEdited());

    // The side bar's compose button, then a direct message: 50 further each.
    root->sidebarViewDidClickComposeButton(root->sideBar().get(), *root->sideBar()->composeButton());
    root->newDirectMessage();
    windows = KQComposeWindow::composeWindows();
    ASSERT_EQ(windows.size(), 3u);
    // The shift follows the number of compose windows already open: the second opens 50 right and
    // 50 down, the third 100. This relies on starting with none, which the count of 1 after the
    // first request confirms.
    for (size_t i = 1; i < windows.size(); ++i)
        EXPECT_EQ(windows[i]->frame().origin,
                  foundation::Point(x0 + 50.0 * double(i), f.maxY() - 180 - 50.0 * double(i)))
            << i;
    EXPECT_EQ(windows[2]->controller()->composition()->type(), 3);
}

// --- scheme handlers --------------------------------------------------------------------------

TEST_F(RootLive, SchemeHandlersDecodeTheirValues) {
    addTwoAccounts();
    auto root = showMainWindow();
    // As the desktop hands them over.
    const auto send = [&](const char *url) { delegate->handleURLScheme(QString::fromUtf8(url)); };
    // windows is the number of compose requests expected, 0 or 1; text matters only when it is 1.
    struct Case {
        const char *url;
        size_t windows;
        QString text;
    };
    const Case cases[] = {
        {"pliromac://compose?text=a%20b+c", 1, "a b+c"},
        {"pliromac://compose?content=%E4%BD%A0%E5%A5%BD", 1, QString::fromUtf8("你好")},
        {"pliromac://compose?text=x&content=y", 1, "x"},
        {"pliromac://compose?text=%FF", 1, QString()}, // not UTF-8: an empty window
        {"pliromac://compose?text", 1, QString()},
        {"pliromac://compose?text=bad%zz", 0, QString()}, // not a URL at all
    };
    for (const Case &c : cases) {
        root->composed.clear();
        send(c.url);
        ASSERT_EQ(root->composed.size(), c.windows) << c.url;
        // A refused URL leaves no entry, so the indexing below would run past the end.
        if (!c.windows) continue;
        EXPECT_EQ(root->composed[0].type, 0);
        EXPECT_EQ(root->composed[0].text, c.text) << c.url;
    }

    // Three URLs, one user: %5F decodes to an underscore, %C3 alone is not valid UTF-8 and the
    // last name has no value, so the latter two push nothing.
    send("pliromac://user?name=Alice%5FChen");
    send("pliromac://user?name=%C3");
    send("pliromac://user?name");
    EXPECT_EQ(root->pushedUsers, std::vector<QString>{"Alice_Chen"});
}

TEST(PostedNotification, TitleLosesControlCharactersAndIsCutAt100) {
    // Control characters are dropped without a space in their place, which joins the two words.
    EXPECT_EQ(PMRootViewController::postedNotificationTitle("Hello\nthere\x07"), "Hellothere");
    EXPECT_EQ(PMRootViewController::postedNotificationTitle(QString(150, 'a')).size(), 100);
    // A pair of surrogates is never cut in half.
    const QString emoji = QString(99, 'a') + QString::fromUtf8("😀") + "b";
    // The emoji takes two UTF-16 units, at positions 99 and 100 counted from 0. A cut after 100
    // units would keep its first half alone, so the whole pair goes and 99 letters remain.
    EXPECT_EQ(PMRootViewController::postedNotificationTitle(emoji), QString(99, 'a'));
}

// --- routing of clicked notifications ---------------------------------------------------------

struct RoutingCase {
    const char *name;
    int type;
    int row; // -1 followers, -2 nothing
};

class Routing : public RootLive, public ::testing::WithParamInterface<RoutingCase> {};

// Each type is tried twice: first with no column claiming it, when the type has to pick a row,
// then with a second column that claims it, when that column is asked instead.
TEST_P(Routing, TypesChooseRowsOrAColumnAlreadyShowingThem) {
    const RoutingCase &c = GetParam();
    addTwoAccounts();
    auto root = showMainWindow();
    // Gives the followers case a count above zero, without which the later check for 0 would prove
    // nothing.
    second->setNewFollowersCount(3);
    // No type leads to row 6 of the first account, so finding the selection still there shows that
    // nothing was chosen.
    root->clickSideBarRow(6);
    settle();

    // No column shows the type: the row of the notification's account.
    root->userActivatedNotificationWithType(c.type, second, {});
    settle();
    if (c.row >= 0) {
        EXPECT_EQ(root->selectedIndexPath(), IndexPath(1, c.row));
        ASSERT_TRUE(firstRoot(root));
        EXPECT_EQ(firstRoot(root)->account(), second);
        EXPECT_EQ(firstRoot(root)->row, c.row);
    } else {
        // Followers and unknown types leave the selection where it was.
        EXPECT_EQ(root->selectedIndexPath(), IndexPath(0, 6));
    }
    if (c.row == -1) {
        EXPECT_EQ(second->newFollowersCount(), 0);
    }

    // A second column whose root shows the type: it is chosen, the selection stays;
    // the first column, though it shows the type too, never is.
    firstRoot(root)->types = {c.type};
    const IndexPath before = root->selectedIndexPath();
    auto screen = std::make_shared<RowScreen>(second, 1);
    screen->types = {c.type};
    root->addColumnWithViewController(screen);
    // Type 10 has no row, yet a column that claims it is asked too, so the search through the
    // columns must not depend on the type having a row.
    root->userActivatedNotificationWithType(c.type, second, {});
    EXPECT_EQ(root->selectedIndexPath(), before);
    EXPECT_EQ(screen->asked, std::vector<int64_t>{c.type});
    EXPECT_TRUE(firstRoot(root)->asked.empty());
    // Another account's screen does not answer.
    screen->asked.clear();
    // The type still matches but the account differs, and both have to match for the column to be
    // chosen.
    root->userActivatedNotificationWithType(c.type, first, {});
    EXPECT_TRUE(screen->asked.empty());
}

// Several types share a row: 1, 2, 6 and 7 lead to row 1, 3 and 8 to row 2, 4 and 9 to row 3.
// Types 5 and 10 choose no row.
INSTANTIATE_TEST_SUITE_P(Types, Routing,
                         ::testing::Values(RoutingCase{"Status", 0, 0}, RoutingCase{"StatusMention", 1, 1},
                                           RoutingCase{"CommentMention", 2, 1}, RoutingCase{"Comment", 3, 2},
                                           RoutingCase{"DirectMessage", 4, 3},
                                           RoutingCase{"NewFollowers", 5, -1},
                                           RoutingCase{"StatusMentions", 6, 1},
                                           RoutingCase{"CommentMentions", 7, 1},
                                           RoutingCase{"Comments", 8, 2}, RoutingCase{"DirectMessages", 9, 3},
                                           RoutingCase{"Unknown", 10, -2}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RootLive, SatellitesAreAskedAfterTheColumns) {
    addTwoAccounts();
    auto root = showMainWindow();
    auto inSatellite = std::make_shared<RowScreen>(first, 2);
    inSatellite->types = {8};
    // This screen and the column's screen below claim type 8 for the same account, so only the
    // order of asking decides between them.
    root->firstColumn()->openViewControllerInSatelliteWindow(inSatellite);
    ASSERT_EQ(PMSatelliteWindow::satelliteWindows().size(), 1u);
    auto inColumn = std::make_shared<RowScreen>(first, 2);
    inColumn->types = {8};
    root->addColumnWithViewController(inColumn);

    EXPECT_TRUE(root->flushExistingColumnWithNotificationActivation(8, first));
    EXPECT_EQ(inColumn->asked.size(), 1u);
    EXPECT_TRUE(inSatellite->asked.empty());
    // With the column gone, the same request falls through to the satellite window.
    root->removeColumn(root->columns()[1]);
    EXPECT_TRUE(root->flushExistingColumnWithNotificationActivation(8, first));
    EXPECT_EQ(inSatellite->asked.size(), 1u);
    // Neither open screen claims type 3, so the result is false, which tells the caller that
    // nothing was shown.
    EXPECT_FALSE(root->flushExistingColumnWithNotificationActivation(3, first));
    // The three requests have not moved the selection, whether a screen answered or not.
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(0, 0));
}

TEST_F(RootLive, AStatusNotificationPushesItsRepliesOnlyWhenTheStatusIsThere) {
    addTwoAccounts();
    auto root = showMainWindow();
    root->clickSideBarRow(2);
    settle();
    auto status = std::make_shared<PliroStatus>();
    status->setSid(4242);
    // The notification's item id is matched against the statuses in this stream: 4242 is there,
    // 777 is not.
    second->timelineStream()->addStatus(status);

    // The missing id goes first because it leaves the column at its root; in the other order a
    // pushed replies screen could still be there in the second round.
    for (uint64_t id : {uint64_t(777), uint64_t(4242)}) {
        root->userActivatedNotificationWithType(0, second,
                                                {{PliroUserNotificationUserInfoItemIDKey, qulonglong(id)}});
        EXPECT_EQ(root->selectedIndexPath(), IndexPath(1, 0));
        advance(0.3);
        // The replies come later than the change of row, more than 0.3 s after the call, so at
        // this point the root still stands alone for both ids.
        EXPECT_EQ(root->firstColumn()->viewControllers().size(), 1u);
        settle();
        auto top = std::dynamic_pointer_cast<StatusScreen>(root->firstColumn()->topViewController());
        if (id == 777) {
            EXPECT_FALSE(top);
            continue;
        }
        ASSERT_TRUE(top);
        EXPECT_EQ(top->status, status);
        EXPECT_EQ(top->title(), "Replies");
        EXPECT_EQ(root->firstColumn()->viewControllers().size(), 2u);
    }
    // An account that is not signed in routes nowhere.
    auto stranger = accountFor(server.userId("Alice_Chen"));
    // Type 3 would choose row 2 for a signed-in account, so an index path still at row 0 shows
    // that nothing was routed.
    root->userActivatedNotificationWithType(3, stranger, {});
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(1, 0));
}

} // namespace
