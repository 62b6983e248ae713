/*
 * Checks the tray icon, its two menus and the routing of clicks, with recorders in place of the
 * desktop's tray and of the root view controller. The manager is a shared singleton, so the
 * fixture plugs in its own backend factory and target before a test and takes them out afterwards.
 * A test usually sets up accounts and counts, calls updateBehavior() to make the icon, clicks the
 * recording backend and reads the target's log. A row clicked with the mouse is routed only after
 * the virtual clock has moved on 0.08 s.
 */
#include "ShellTestSupport.h"

#include "KQMenuTableView.h"
#include "KQNotificationManager.h"
#include "LauncherBadge.h"
#include "PMStatusItemMenuSectionView.h"
#include "PMStatusItemMenuView.h"
#include "PMStatusItemMenuViewCell.h"
#include "RecordingLauncherBadgeBackend.h"
#include "RecordingTrayIconBackend.h"
#include "TextUtils.h"
#include "TrayIcon.h"
#include "UITestSupport.h"
#include "UserDefaults.h"
#include "Window.h"
#include "WindowInput.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace shelltest;
using toolkit::IndexPath;

// Records what a routed click asks of the root view controller.
class RecordingTarget : public KQNotificationManager::Target {
public:
    // Returns `found`, which a test sets beforehand: true ends the routing here, false lets the
    // manager go on to activate the application and then select a side bar row or push the
    // followers list.
    bool
    flushExistingColumnWithNotificationActivation(int64_t type,
                                                  const std::shared_ptr<PliroAccount> &account) override {
        log.push_back(QStringLiteral("flush %1 %2").arg(type).arg(account->user()->userID()));
        return found;
    }
    void accountFollowersForAccount(const std::shared_ptr<PliroAccount> &account) override {
        log.push_back(QStringLiteral("followers %1").arg(account->user()->userID()));
    }
    void setSelectedIndexPathForSideBar(const IndexPath &p) override {
        log.push_back(QStringLiteral("sidebar %1.%2").arg(p.section).arg(p.row));
    }
    void compose() override { log.push_back(QStringLiteral("compose")); }
    void activateApplication() override { log.push_back(QStringLiteral("activate")); }
    void toggleMainWindow() override { log.push_back(QStringLiteral("toggle")); }
    bool found = false;
    // Calls in the order they arrive, one string each. Tests compare the whole list, so an extra
    // call fails as surely as a missing one.
    QStringList log;
};

// Serves as the main window's root and counts compose() calls, for the test in which the manager
// has to find its target by itself.
class ComposeCountingRoot : public TestRoot {
public:
    void compose() override { ++composes; }
    int composes = 0;
};

// `backend` is null until the manager makes an icon. After that it is the recorder of the newest
// icon, since each run of the factory replaces it.
class TrayTest : public ShellLive {
protected:
    void SetUp() override {
        ShellLive::SetUp();
        desktop::TrayIcon::setBackendFactory([this] {
            backend = std::make_shared<desktop::RecordingTrayIconBackend>();
            return backend;
        });
        target = std::make_shared<RecordingTarget>();
        manager().setTargetProvider([this] { return target; });
        // With no stored value both the icon and its menu are shown, so a test needs only
        // updateBehavior() to get them.
        defaults().removeObject(KQNotificationManager::kMenuItemBehaviorKey);
    }
    void TearDown() override {
        // The order matters: an open menu is closed first, then behaviour 2 removes the icon, and
        // the key goes only after updateBehavior() has read it. The provider and the factory
        // capture this fixture, so the singleton must let go of both before the fixture is
        // destroyed.
        manager().cancelMenuTracking();
        defaults().setInteger(2, KQNotificationManager::kMenuItemBehaviorKey);
        manager().updateBehavior(); // no icon left for the next test
        defaults().removeObject(KQNotificationManager::kMenuItemBehaviorKey);
        manager().setTargetProvider({});
        desktop::TrayIcon::setBackendFactory({});
        ShellLive::TearDown();
    }
    static KQNotificationManager &manager() { return KQNotificationManager::sharedNotificationManager(); }
    static foundation::UserDefaults &defaults() { return foundation::UserDefaults::standard(); }
    std::shared_ptr<PliroAccount> named(uint64_t id, const QString &name) {
        auto a = addAccount(id);
        a->user()->setScreenName(name);
        return a;
    }
    // Qt point of a row's centre in the pop-up of two accounts (y down): headers 40, 44, 11; rows 24.
    static QPoint rowPoint(int64_t section, int64_t row) {
        // Tops of the first row in each section: 40, then 40 + 120 + 44 = 204, then 204 + 120 + 11
        // = 335. Row 3 of section 1 has its centre at 204 + 72 + 12 = 288. With another number of
        // accounts these offsets no longer fit.
        const int tops[] = {40, 40 + 120 + 44, 40 + 120 + 44 + 120 + 11};
        return QPoint(100, tops[section] + 24 * int(row) + 12);
    }
    std::shared_ptr<desktop::RecordingTrayIconBackend> backend;
    std::shared_ptr<RecordingTarget> target;
};

TEST_F(TrayTest, BehaviourDecidesTheIconAndWhatItsClickDoes) {
    struct Case {
        const char *name;
        std::optional<int> behaviour;
        bool icon;
        bool menu;
    };
    // The order of the cases is part of the test: 7 leaves things as they were, which after 2
    // means no icon. Placed after 1, it would have to expect an icon without a menu.
    const Case cases[] = {{"absent", std::nullopt, true, true},
                          {"zero", 0, true, true},
                          {"one", 1, true, false},
                          {"two", 2, false, false},
                          {"seven keeps the one before", 7, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.behaviour)
            defaults().setInteger(*c.behaviour, KQNotificationManager::kMenuItemBehaviorKey);
        else
            defaults().removeObject(KQNotificationManager::kMenuItemBehaviorKey);
        // Set to 2 before the update so that the image check below says something: the icon must
        // come up as "statusbar_off" although the last state asked for was 2.
        manager().setStatusItemState(2);
        manager().updateBehavior();
        ASSERT_EQ(manager().statusItem() != nullptr, c.icon);
        // Without an icon there is nothing to click, and `backend` may still be the recorder of an
        // icon already removed.
        if (!c.icon) continue;
        EXPECT_TRUE(backend->visible());
        EXPECT_EQ(backend->images().back(), QStringLiteral("statusbar_off")); // shown at state 0
        EXPECT_EQ(backend->contextMenu() != nullptr, c.menu);
        target->log.clear();
        backend->click(desktop::TrayIcon::Click::Primary);
        // With a context menu, a primary click opens the drawn menu and asks nothing of the
        // target; without one, the same click toggles the main window.
        if (c.menu) {
            EXPECT_TRUE(manager().isMenuOpen());
            EXPECT_TRUE(target->log.isEmpty());
            // Closed by hand so that the next case's click meets a closed menu.
            manager().cancelMenuTracking();
        } else {
            EXPECT_FALSE(manager().isMenuOpen());
            EXPECT_EQ(target->log, QStringList{"toggle"});
        }
    }
    // Back to 0 after 2: a new icon with its menu.
    defaults().setInteger(0, KQNotificationManager::kMenuItemBehaviorKey);
    manager().updateBehavior();
    ASSERT_TRUE(manager().statusItem());
    EXPECT_TRUE(backend->contextMenu());
}

TEST_F(TrayTest, IconImagesFollowTheStateAndTheBadgeTheCount) {
    manager().updateBehavior();
    // States 0, 1 and 2 each have their own image; 5 lies beyond them and shows the same one as 2.
    for (auto [state, image] :
         {std::pair{0, "statusbar_off"}, {1, "statusbar_half"}, {2, "statusbar_on"}, {5, "statusbar_on"}}) {
        manager().setStatusItemState(state);
        EXPECT_EQ(backend->images().back(), QString::fromLatin1(image)) << state;
        EXPECT_FALSE(backend->iconIsNull()) << state; // drawn when none is installed
    }
    // The shared badge would outlast this test, so the recording one is taken out again at the
    // end.
    auto badge = std::make_shared<desktop::RecordingLauncherBadgeBackend>();
    desktop::LauncherBadge::setShared(std::make_shared<desktop::LauncherBadge>(badge, "pliro"));
    manager().setDockIconWithCount(12);
    manager().setDockIconWithCount(0);
    // Each call sends one update. A count of 0 sends one too, with the number hidden, as otherwise
    // the 12 would stay on the launcher.
    ASSERT_EQ(badge->updates().size(), 2u);
    EXPECT_EQ(badge->updates()[0].count, 12);
    EXPECT_TRUE(badge->updates()[0].countVisible);
    EXPECT_FALSE(badge->updates()[1].countVisible);
    desktop::LauncherBadge::setShared(nullptr);
}

// A factory that yields no backend stands for a desktop without a tray: no status item is made,
// yet the manager still keeps the state it is given.
TEST_F(TrayTest, WithoutATrayThereIsNoIcon) {
    desktop::TrayIcon::setBackendFactory([] { return nullptr; });
    manager().updateBehavior();
    EXPECT_FALSE(manager().statusItem());
    manager().setStatusItemState(2); // nothing to show it on; no crash
    EXPECT_EQ(manager().statusItemState(), 2);
}

// Looks at the drawn menu in three ways: the table's geometry, the cells' image names after a
// hover, and single pixels of the rendered picture.
TEST_F(TrayTest, MenuHasARowSetPerAccountAndIsDrawnAsSpecified) {
    auto first = named(uid, "pliro_demo");
    auto second =
        named(server.userId("Alice_Chen"), QStringLiteral("a_name_long_enough_to_be_truncated_here"));
    // One small count and one of nine digits, in different sections, so that the picture holds
    // both an ordinary badge and a very wide one.
    first->setNewCommentsCount(3);
    second->setNewFollowersCount(123456789);
    manager().updateBehavior();
    backend->click(desktop::TrayIcon::Click::Primary);
    auto window = manager().menuWindow();
    ASSERT_TRUE(window);
    auto view = manager().menuView();
    auto &table = *view->tableView();
    ASSERT_EQ(table.numberOfSections(), 3);
    EXPECT_EQ(table.numberOfRowsInSection(0), 5);
    EXPECT_EQ(table.numberOfRowsInSection(1), 5);
    EXPECT_EQ(table.numberOfRowsInSection(2), 1);
    EXPECT_EQ(table.rectForHeaderOfSection(0).height(), 40);
    EXPECT_EQ(table.rectForHeaderOfSection(1).height(), 44);
    EXPECT_EQ(table.rectForHeaderOfSection(2).height(), 11);
    EXPECT_EQ(view->frame().width(), 220);
    // Headers of 95 points and 11 rows of 24 make 359. The pop-up is as tall as its table, so all
    // rows show without scrolling.
    EXPECT_EQ(view->frame().height(), 40 + 44 + 11 + 11 * 24);
    EXPECT_EQ(view->contentHeight(), table.contentSize().height);
    EXPECT_EQ(view->textForCellAtIndexPath(IndexPath(2, 0)), QStringLiteral("New Pliro"));

    // The pointer over the Mentions row of the first account turns it blue.
    // From another row first: a move to where the pointer already is sends nothing.
    windowinput::moveOver(window->hostView(), rowPoint(0, 4));
    windowinput::moveOver(window->hostView(), rowPoint(0, 1));
    auto hovered = std::dynamic_pointer_cast<PMStatusItemMenuViewCell>(table.cellForRow(IndexPath(0, 1)));
    ASSERT_TRUE(hovered);
    EXPECT_TRUE(hovered->hovering());
    // The image follows the row's state: white under the pointer, blue with a count (row 2 has the
    // 3 comments), grey with neither.
    EXPECT_EQ(hovered->iconImageName(), QStringLiteral("menu-mentions-white"));
    auto counted = std::dynamic_pointer_cast<PMStatusItemMenuViewCell>(table.cellForRow(IndexPath(0, 2)));
    EXPECT_EQ(counted->iconImageName(), QStringLiteral("menu-comments-blue"));
    EXPECT_EQ(std::dynamic_pointer_cast<PMStatusItemMenuViewCell>(table.cellForRow(IndexPath(0, 3)))
                  ->iconImageName(),
              QStringLiteral("menu-messages-gray"));

    const QImage shot = window->hostView()->renderImage();
    uitest::saveTestPicture(shot);
    const auto at = [&](QPoint p) { return shot.pixelColor(p); };
    // Plain row: white at its right end; hovered row: the blue gradient; a count: the grey-blue badge.
    EXPECT_EQ(at(QPoint(200, rowPoint(0, 3).y())), QColor(Qt::white));
    const QColor blue = at(QPoint(150, rowPoint(0, 1).y()));
    EXPECT_GT(blue.blue(), 200);
    EXPECT_LT(blue.red(), 90);
    // x 206 falls in the badge near the right end of the 220-point row; y is 40 + 48 + 12 + 3 =
    // 103.
    EXPECT_TRUE(uitest::near(at(QPoint(206, rowPoint(0, 2).y() + 3)), QColor(135, 149, 175), 12));
    // The header's grey strip, the huge count still inside the row.
    EXPECT_LT(at(QPoint(100, 20)).lightness(), 245);
    EXPECT_TRUE(uitest::near(at(QPoint(206, rowPoint(1, 4).y() + 3)), QColor(135, 149, 175), 12));
}

// Clicks rows of the drawn menu and checks both when and where each click goes. Account rows ask
// for the flush first; unless that finds a column, the application is activated and the side bar
// or the followers list follows. The last section only composes.
TEST_F(TrayTest, ClickedRowsRouteAfterTheFlash) {
    auto first = named(uid, "pliro_demo");
    auto second = named(server.userId("Alice_Chen"), "Alice_Chen");
    manager().updateBehavior();
    struct Case {
        const char *name;
        IndexPath path;
        bool found;
        int64_t commentMentions;
        QStringList log;
    };
    const QString a = QString::number(first->user()->userID()), b = QString::number(second->user()->userID());
    // The number after "flush" depends on the row, and for Mentions on the counts as well: 1
    // normally, 2 when the account has new comment mentions.
    const Case cases[] = {
        {"timeline, no column", {0, 0}, false, 0, {"flush 10 " + a, "activate", "sidebar 0.0"}},
        {"mentions of statuses", {0, 1}, false, 0, {"flush 1 " + a, "activate", "sidebar 0.1"}},
        {"mentions with comment mentions", {1, 1}, false, 2, {"flush 2 " + b, "activate", "sidebar 1.1"}},
        {"comments, a column found", {0, 2}, true, 0, {"flush 3 " + a}},
        {"messages", {1, 3}, false, 0, {"flush 4 " + b, "activate", "sidebar 1.3"}},
        {"followers push their list", {1, 4}, false, 0, {"flush 5 " + b, "activate", "followers " + b}},
        {"new pliro", {2, 0}, false, 0, {"compose"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set afresh in each round, zero included, so that a count from the case before cannot
        // change what Mentions asks for.
        second->setNewCommentMentionsCount(c.commentMentions);
        target->found = c.found;
        target->log.clear();
        backend->click(desktop::TrayIcon::Click::Primary);
        auto window = manager().menuWindow();
        ASSERT_TRUE(window);
        QTest::mouseClick(window->hostView(), Qt::LeftButton, {}, rowPoint(c.path.section, c.path.row));
        // At 0.079 s the row is still flashing, with the menu open and the log empty; the last
        // 0.001 s must bring both the routing and the closing.
        clock->advance(0.079);
        EXPECT_TRUE(target->log.isEmpty());
        EXPECT_TRUE(manager().isMenuOpen());
        clock->advance(0.001);
        EXPECT_EQ(target->log, c.log);
        EXPECT_FALSE(manager().isMenuOpen());
    }
}

// Sections are matched against the accounts present at the time of the click, and the plain
// context menu leads to the same routes as the drawn one.
TEST_F(TrayTest, StaleSectionsAndTheContextMenuRouteAlike) {
    auto first = named(uid, "pliro_demo");
    auto second = named(server.userId("Alice_Chen"), "Alice_Chen");
    second->setNewDirectMessagesCount(4);
    manager().updateBehavior();
    // The set shrank while the menu was open: the second account's row composes.
    backend->click(desktop::TrayIcon::Click::Primary);
    // With one account left, section 1 has become the "New Pliro" section, so the path (1, 3)
    // composes whatever its row.
    Pliro::sharedPliro()->removeAccount(second);
    // Calling the delegate method directly leaves out the flash, so the log can be read without
    // moving the clock.
    manager().menuViewDidClickRowAtIndexPath(*manager().menuView(), IndexPath(1, 3));
    EXPECT_EQ(target->log, QStringList{"compose"});
    EXPECT_FALSE(manager().isMenuOpen());

    // The plain menu: a disabled header, five rows with their counts, "New Pliro".
    first->setNewStatusesCount(7);
    QMenu *menu = backend->contextMenu();
    ASSERT_TRUE(menu);
    // Emitted by hand so that the work tied to opening the menu runs without showing it; the 7 set
    // above must then be in the title.
    emit menu->aboutToShow();
    QStringList titles;
    for (QAction *item : menu->actions())
        if (!item->isSeparator()) titles << item->text() + (item->isEnabled() ? "" : " [off]");
    EXPECT_EQ(titles, (QStringList{"pliro_demo [off]", "New Statuses (7)", "Mentions", "Comments", "Messages",
                                   "New Followers", "New Pliro"}));
    target->log.clear();
    // Index 0 is the header and 1 the statuses row. The action logs the same calls as row (0, 1)
    // of the drawn menu, and does so at once.
    menu->actions()[2]->trigger(); // Mentions
    EXPECT_EQ(target->log, (QStringList{"flush 1 " + QString::number(first->user()->userID()), "activate",
                                        "sidebar 0.1"}));
}

// An account's screen name is the service's: one line of 64 KB shows as a bounded
// line in the drawn menu's header and in the plain menu's.
TEST_F(TrayTest, AHugeScreenNameIsABoundedLineInBothMenus) {
    named(uid, QString(65536, u'w'));
    manager().updateBehavior();
    backend->click(desktop::TrayIcon::Click::Primary);
    ASSERT_TRUE(manager().menuWindow());
    auto &table = *manager().menuView()->tableView();
    auto header = std::dynamic_pointer_cast<PMStatusItemMenuSectionView>(
        manager().menuView()->headerViewForSection(table, 0));
    ASSERT_TRUE(header);
    EXPECT_LE(header->screenName().size(), foundation::kMaximumLineLength + 1);
    uitest::saveTestPicture(manager().menuWindow()->hostView()->renderImage());
    // The click closes the drawn menu before the plain one is examined.
    manager().menuViewDidClickRowAtIndexPath(*manager().menuView(), IndexPath(0, 1));

    QMenu *menu = backend->contextMenu();
    ASSERT_TRUE(menu);
    emit menu->aboutToShow();
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_LE(menu->actions().first()->text().size(), foundation::kMaximumLineLength + 1);
}

TEST_F(TrayTest, AManagerMadeEarlyStillRoutesOnceTheMainWindowExists) {
    // Without a provider the manager has to look for the root view controller by itself, and must
    // do so anew at each click.
    manager().setTargetProvider({});
    auto root = std::make_shared<ComposeCountingRoot>();
    delegate->root = root;
    auto account = named(uid, "pliro_demo");
    manager().routeClickAtIndexPath(IndexPath(1, 0)); // no main window yet: nothing, no crash
    delegate->showMainWindow();
    manager().routeClickAtIndexPath(IndexPath(1, 0));
    // One and not two: the click made before the main window existed is dropped, not kept for
    // later.
    EXPECT_EQ(root->composes, 1);
}

} // namespace
