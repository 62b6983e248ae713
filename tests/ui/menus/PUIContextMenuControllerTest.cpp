/*
 * Opens a real QMenu through the controller, over a view in a shown host window, and drives it
 * with synthetic keys while closures write to a shared log. An entry holds a label, the item's
 * title if there is one, and the chosen index at that moment, so one list of strings shows both
 * order and state. The test's key presses are queued before the menu opens, because opening runs a
 * nested loop that returns only when the menu closes. Cancel and dismiss arrive on a later
 * dispatch turn, so tests drain the queue before expecting them.
 */
#include "PUIContextMenuController.h"
#include "PUIActionItems.h"

#include "../platform/toolkit/ToolkitTestSupport.h"
#include "Event.h"
#include "HostView.h"
#include "View.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;

namespace {

using Log = std::vector<std::string>;

// The log is captured by reference and must still exist whenever the closure runs; the label is
// copied. Cancel and dismiss pass a null item, so their entries have no title: choosing B at index
// 1 gives "chosen B 1", a cancel gives "cancel -1".
PUIActionItemBlock record(Log &log, const std::string &what) {
    return [&log, what](PUIContextMenuController &c, const PUIActionItemRef &item) {
        log.push_back(what + (item ? " " + item->title().toStdString() : "") + " " +
                      std::to_string(c.chosenActionItemIndex()));
    };
}

// Flattens the menu to one string per action, so order, titles and separators can be compared in a
// single expectation. Enabled state is not part of the result.
QStringList lines(const QMenu &menu) {
    QStringList out;
    for (QAction *a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

// Gives each test a fresh controller and a view that is on screen, with cancel and dismiss logged
// from the start. Tests add their own items.
class PUIContextMenuControllerTest : public toolkittest::VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        host = std::make_unique<toolkit::HostView>();
        host->resize(300, 200);
        view = std::make_shared<toolkit::View>(Rect(20, 20, 200, 100));
        host->rootView()->addSubview(view);
        host->show();
        host->prepareForComposition();
        controller = std::make_shared<PUIContextMenuController>();
        controller->setCancelBlock(record(log, "cancel"));
        controller->setDismissBlock(record(log, "dismiss"));
    }
    // Shows the menu; `whileOpen` runs inside the menu's loop on a zero-time timer.
    void show(std::function<void(QMenu &)> whileOpen) {
        // The raw pointer is also the timer's context object, so Qt drops the queued call if the
        // menu is destroyed before the timer fires.
        QMenu *menu = controller->menu().get();
        QTimer::singleShot(0, menu, [menu, whileOpen] {
            ASSERT_TRUE(menu->isVisible());
            whileOpen(*menu);
        });
        auto shown = controller; // the caller's hold, which a test may drop while open
        shown->showContextMenuAtLocation(Point(10, 10), view);
    }
    // Writes beside the test binary and creates the folder when needed. The result of save() is
    // not checked, so no test outcome depends on the picture.
    void saveMenuPicture(QMenu &menu, const QString &name) {
        const QString folder =
            QCoreApplication::applicationDirPath() + "/test-output/PUIContextMenuControllerTest";
        QDir().mkpath(folder);
        menu.grab().save(folder + "/" + name + ".png");
    }

    std::unique_ptr<toolkit::HostView> host;
    std::shared_ptr<toolkit::View> view;
    std::shared_ptr<PUIContextMenuController> controller;
    Log log;
};

TEST_F(PUIContextMenuControllerTest, EscapeRunsCancelThenDismissOnTheNextTurnAndKeepsTheController) {
    controller->addItemWithTitle("Play Video", record(log, "chosen"));
    std::weak_ptr<PUIContextMenuController> weak = controller;
    show([&](QMenu &menu) {
        controller.reset(); // the owner lets go while the menu is open
        QTest::keyClick(&menu, Qt::Key_Escape);
    });
    EXPECT_TRUE(log.empty());
    // The fixture's reference was dropped while the menu was open and the local one in show()
    // ended with that call. What keeps the controller alive here is the pending dispatch work, and
    // it lets go once cancel and dismiss have run.
    ASSERT_FALSE(weak.expired());
    foundation::dispatch::drainForTests();
    EXPECT_EQ(log, (Log{"cancel -1", "dismiss -1"}));
    EXPECT_TRUE(weak.expired());
}

// The item's closure runs before show() returns, while dismiss waits for the next turn and cancel
// stays out of the log. The index skips the title line and separators: in Menu, --, A, --, B, C
// the item B has index 1.
TEST_F(PUIContextMenuControllerTest, ChoosingRunsTheItemThenOnlyDismissCountingActionItemsOnly) {
    controller->addItemWithTitle("A", record(log, "chosen"));
    controller->addSeparator();
    auto b = controller->addItemWithTitle("B", record(log, "chosen"));
    controller->addItemWithTitle("C", record(log, "chosen"))->setEnabled(false);
    controller->addTitleItemWithTitle("Menu", true);
    // The title and its separator stand in front although they were added last.
    ASSERT_EQ(lines(*controller->menu()), (QStringList{"Menu", "--", "A", "--", "B", "C"}));
    show([](QMenu &menu) {
        QTest::keyClick(&menu, Qt::Key_Down); // the title line and separators are skipped
        // The first Down lands on A, this one on B.
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    EXPECT_EQ(log, (Log{"chosen B 1"}));
    EXPECT_EQ(controller->chosenActionItemIndex(), 1);
    foundation::dispatch::drainForTests();
    EXPECT_EQ(log, (Log{"chosen B 1", "dismiss 1"}));

    // The closures stay for the next showing; a disabled line cannot be chosen.
    log.clear();
    // Besides the items, reset() takes the chosen index from 1 back to -1, so the entries below
    // end in -1 again.
    controller->reset();
    controller->addItemWithTitle("Only", record(log, "chosen"))->setEnabled(false);
    show([](QMenu &menu) {
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Return);
        // Escape is sent only if Return left the menu open, so either way one cancel and one
        // dismiss are expected.
        if (menu.isVisible()) QTest::keyClick(&menu, Qt::Key_Escape);
    });
    foundation::dispatch::drainForTests();
    EXPECT_EQ(log, (Log{"cancel -1", "dismiss -1"}));
}

// Setters on held items and on the controller rewrite the lines of a menu that is already showing.
// The comparison runs inside the menu's loop, before Escape closes it, so a change applied only at
// the next showing would fail here.
TEST_F(PUIContextMenuControllerTest, ItemChangesShowInTheOpenMenu) {
    auto item = controller->addItemWithTitle("Open Link Directly", record(log, "chosen"));
    auto other = controller->addItemWithTitle("Copy", record(log, "chosen"));
    controller->addTitleItemWithTitle("Link", true);
    show([&](QMenu &menu) {
        item->setTitle("Renamed");
        other->setEnabled(false);
        controller->setTitle("New title");
        EXPECT_EQ(lines(menu), (QStringList{"New title", "--", "Renamed", "Copy"}));
        EXPECT_FALSE(controller->menuItemForActionItem(other)->isEnabled());
        saveMenuPicture(menu, "changed-while-open");
        QTest::keyClick(&menu, Qt::Key_Escape);
    });
    foundation::dispatch::drainForTests();
    EXPECT_EQ(log, (Log{"cancel -1", "dismiss -1"}));
}

TEST_F(PUIContextMenuControllerTest, AViewInNoWindowOpensNothingAndClosesOnTheNextTurn) {
    controller->addItemWithTitle("A", record(log, "chosen"));
    auto loose = std::make_shared<toolkit::View>(Rect(0, 0, 10, 10));
    // Called directly and not through show(), whose queued callback expects a visible menu. A view
    // outside a window and a null view both queue their own cancel and dismiss pair, so two calls
    // give four entries after the drain and none before it.
    controller->showContextMenuAtLocation(Point(1, 1), loose);
    controller->showContextMenuAtLocation(Point(1, 1), nullptr);
    EXPECT_FALSE(controller->menu()->isVisible());
    EXPECT_TRUE(log.empty());
    foundation::dispatch::drainForTests();
    EXPECT_EQ(log, (Log{"cancel -1", "dismiss -1", "cancel -1", "dismiss -1"}));
}

// There is at most one title line, and adding another replaces it together with its separator. The
// second argument decides about the separator: "Two" with true gives Two, --, A, then "Three" with
// false gives Three, A.
TEST_F(PUIContextMenuControllerTest, TitleLinesAreReplacedNotAdded) {
    controller->addItemWithTitle("A", nullptr);
    controller->addTitleItemWithTitle("One", true);
    controller->addTitleItemWithTitle("Two", true);
    EXPECT_EQ(lines(*controller->menu()), (QStringList{"Two", "--", "A"}));
    EXPECT_FALSE(controller->titleMenuItem()->isEnabled());
    controller->addTitleItemWithTitle("Three", false);
    EXPECT_EQ(lines(*controller->menu()), (QStringList{"Three", "A"}));
    // A null title removes the line but the separator flag still counts, which leaves "--" above
    // A. With no title line present, setTitle() below does not create one.
    controller->addTitleItemWithTitle(QString(), true);
    EXPECT_EQ(lines(*controller->menu()), (QStringList{"--", "A"}));
    EXPECT_EQ(controller->titleMenuItem(), nullptr);
    controller->setTitle("ignored without a line");
    EXPECT_EQ(lines(*controller->menu()), (QStringList{"--", "A"}));
}

// The controller observes the title and enabled state of the items it holds. Items are shared and
// can outlive it, so both reset() and destruction must end the observing, or a later setter would
// reach a line that is gone.
TEST_F(PUIContextMenuControllerTest, ResetAndDestructionLeaveNothingObserved) {
    auto a = controller->addItemWithTitle("A", record(log, "chosen"));
    controller->addSeparator();
    controller->addTitleItemWithTitle("T", true);
    QAction *formerLine = controller->menuItemForActionItem(a);
    ASSERT_NE(formerLine, nullptr);
    // Triggering the line chooses it without opening the menu, which is enough to set the chosen
    // index.
    controller->menuItemForActionItem(a)->trigger();
    EXPECT_EQ(controller->chosenActionItemIndex(), 0);

    controller->reset();
    EXPECT_TRUE(controller->menu()->actions().isEmpty());
    EXPECT_TRUE(controller->actionItems().empty());
    EXPECT_EQ(controller->chosenActionItemIndex(), -1);
    EXPECT_EQ(controller->menuItemForActionItem(a), nullptr);
    EXPECT_FALSE(a->hasObservers(PUIActionItem::kTitleKey));
    a->setTitle("after reset"); // touches nothing

    auto b = controller->addItemWithTitle("B", nullptr);
    // An item without a closure is observed like the others.
    EXPECT_TRUE(b->hasObservers(PUIActionItem::kTitleKey) && b->hasObservers(PUIActionItem::kEnabledKey));
    controller.reset();
    EXPECT_FALSE(b->hasObservers(PUIActionItem::kTitleKey) || b->hasObservers(PUIActionItem::kEnabledKey));
    b->setEnabled(false);
}

TEST_F(PUIContextMenuControllerTest, BadInputIsIgnored) {
    controller->addActionItem(nullptr);
    EXPECT_EQ(controller->menuItemForActionItem(nullptr), nullptr);
    controller->setMenuItem(nullptr, nullptr);
    controller->removeMenuItemMappingForActionItem(nullptr);
    controller->replaceActionItem(nullptr, nullptr);
    auto plain = std::make_shared<PUIActionItem>();
    // The list is filtered: of a plain Object, a null and an action item only the last is held,
    // hence size 1. The null calls above added nothing either.
    controller->addActionItems({std::make_shared<foundation::Object>(), nullptr, plain});
    ASSERT_EQ(controller->actionItems().size(), 1u);
    EXPECT_FALSE(plain->enabled()); // a plain item is disabled until enabled
    EXPECT_FALSE(controller->menuItemForActionItem(plain)->isEnabled());
    plain->setEnabled(true);
    EXPECT_TRUE(controller->menuItemForActionItem(plain)->isEnabled());

    // A line of no held item does nothing.
    controller->menu()->addAction("foreign")->trigger();
    EXPECT_EQ(controller->chosenActionItemIndex(), -1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(controller->addSubmenuItemWithTitle("sub"), nullptr);
    EXPECT_EQ(controller->selectedItemMenu(), nullptr);
}

TEST_F(PUIContextMenuControllerTest, KeyEquivalentsBecomeShortcuts) {
    using toolkit::Event;
    struct Case {
        QString key;
        uint64_t mask;
        QKeySequence expected;
    };
    // Command maps to Qt's CTRL, Control to META and Alternate to ALT. A capital letter brings its
    // own Shift: "N" with Command alone gives CTRL+SHIFT+N, while "f" with Command and Alternate
    // gives CTRL+ALT+F. An empty key gives an empty shortcut.
    const Case cases[] = {
        {"", 0, QKeySequence()},
        {" ", 0, QKeySequence(Qt::Key_Space)},
        {"f", Event::CommandKeyMask | Event::AlternateKeyMask, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F)},
        {"N", Event::CommandKeyMask, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
        {QString(QChar(0xF703)), 0, QKeySequence(Qt::Key_Right)},
        {QString(QChar(0xF700)), Event::ShiftKeyMask | Event::ControlKeyMask,
         QKeySequence(Qt::SHIFT | Qt::META | Qt::Key_Up)},
        {"\r", 0, QKeySequence(Qt::Key_Return)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // Items pile up in one controller under the same title; the lookup goes by item, so
        // earlier cases do not disturb later ones.
        auto item = controller->addItemWithTitle("k", nullptr, c.key, c.mask);
        EXPECT_EQ(item->KeyEquivalentModifierMask(), c.mask);
        EXPECT_EQ(controller->menuItemForActionItem(item)->shortcut(), c.expected);
    }
}

TEST(PUIActionItemTest, ItemsAndLists) {
    Log log;
    auto a = PUIActionItem::actionItemWithTitle("A", record(log, "a"));
    auto b = PUIActionItem::actionItemWithTitle("B", nullptr, "b");
    b->setTag(7);
    // The factory gives an enabled item, unlike a plain make_shared one.
    EXPECT_TRUE(a->enabled());
    EXPECT_EQ(a->keyEquivalent(), "");
    // QString treats null and empty as equal in comparisons, so the line above cannot tell them
    // apart and this needs its own check.
    EXPECT_FALSE(a->keyEquivalent().isNull());
    EXPECT_EQ(a->description(), "A");
    EXPECT_NE(a->uniqueIdentifier(), b->uniqueIdentifier());
    // QUuid::fromString() gives a null UUID for text it cannot parse, so a non-null result shows a
    // well-formed identifier.
    EXPECT_FALSE(QUuid::fromString(a->uniqueIdentifier()).isNull());

    // Replacing copies tag, closure, title and enabled state; the line follows.
    PUIContextMenuController controller;
    controller.addActionItem(b);
    auto replacement = std::make_shared<PUIActionItem>();
    replacement->setTitle("R");
    replacement->setTag(9);
    replacement->setChosenBlock(record(log, "r"));
    // b remains the held item and takes over the values; the replacement itself is not inserted. b
    // ends up disabled because the replacement, a plain item, is.
    controller.replaceActionItem(b, replacement);
    EXPECT_EQ(b->tag(), 9);
    EXPECT_FALSE(b->enabled());
    EXPECT_EQ(controller.menuItemForActionItem(b)->text(), "R");
    ASSERT_TRUE(b->chosenBlock());
    // Calling the closure by hand chooses nothing, so the logged index stays -1.
    b->chosenBlock()(controller, b);
    EXPECT_EQ(log, (Log{"r R -1"}));

    // Null entries do not disturb the lookups. The title search uses the current title, so b is
    // found as "R", and tag 0 finds a because no tag was set on it.
    auto list = PUIActionItems::actionItemsWithItems({nullptr, a, b});
    EXPECT_EQ(list->actionItemWithTitle("R"), b);
    EXPECT_EQ(list->actionItemWithTitle("missing"), nullptr);
    EXPECT_EQ(list->actionItemWithTag(0), a);
    EXPECT_EQ(list->actionItemWithTag(42), nullptr);
}

} // namespace
