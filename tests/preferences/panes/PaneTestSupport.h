/*
 * Sets up what a pane test needs around the accounts fixture and takes it down in the reverse
 * order. SetUp() installs the delegate, named() adds accounts, openWindow() builds the panes and
 * their window, and clickPane() moves between them. The panes stay reachable through the fixture's
 * members, so a test can read their widgets directly, while calls to the application end up in the
 * delegate's public fields.
 */
#pragma once

// The panes' world: accounts of the stand-in in temporary folders on the
// virtual clock, a recording application delegate, and a preferences window
// of the five panes whose toolbar the tests click.

#include "AccountTestSupport.h"
#include "UITestSupport.h"

#include "PMAdvancedPreferencesController.h"
#include "PMFiltersPreferencesController.h"
#include "PMGeneralPreferencesController.h"
#include "PMNotificationPreferencesController.h"
#include "PMPreferencePane.h"
#include "PMPreferencesWindowController.h"
#include "PUIApplicationDelegate.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroUser.h"

#include <QAction>
#include <QTest>
#include <QToolBar>
#include <QWidget>

#include <memory>
#include <vector>

namespace panetest {

// Registers itself as the current delegate for as long as it lives. The destructor sets the
// current delegate to null whatever it was, so two of these must not overlap. Calls the tests do
// not examine do nothing or return null.
class RecordingShell : public PUIApplicationDelegate {
public:
    RecordingShell() { PUIApplicationDelegate::setCurrentDelegate(this); }
    ~RecordingShell() override { PUIApplicationDelegate::setCurrentDelegate(nullptr); }
    std::shared_ptr<PliroAccount> selectedAccount() const override { return nullptr; }
    std::shared_ptr<toolkit::Window> mainWindow() const override { return nullptr; }
    void showMainWindow() override {}
    void updateNotifications() override {}
    void composeWithType(int, const QString &) override {}
    std::shared_ptr<PUIPreferencesWindowController> preferencesWindowController() override { return nullptr; }
    void startSuperpowerAuthorizationForAccount(const std::shared_ptr<PliroAccount> &) override {}
    void updateMenuItemBehavior(int64_t index) override { behaviors.push_back(index); }
    void restoreGlobalHotKey() override { ++hotKeyRestores; }
    // Indexes in the order they arrived, so a test can check the sequence as well as the last
    // value.
    std::vector<int64_t> behaviors;
    int hotKeyRestores = 0;
};

class PanesLive : public accounttest::AccountsLive {
protected:
    void SetUp() override {
        AccountsLive::SetUp();
        shell = std::make_unique<RecordingShell>();
    }
    void TearDown() override {
        // Null when a test never opened a window. The window is released before the delegate, and
        // the accounts go last, because the panes work with both.
        if (window) window->window()->hide();
        window.reset();
        shell.reset();
        AccountsLive::TearDown();
    }
    // Gives the account a locally built user, so its name is known without a request, and then
    // registers it with the shared Pliro object. Call it before openWindow() for the pane to start
    // with the account.
    std::shared_ptr<PliroAccount> named(uint64_t id, const QString &name) {
        auto account = accountFor(id);
        auto user = std::make_shared<PliroUser>();
        user->setUserID(id);
        user->setScreenName(name);
        account->setUser(user);
        Pliro::sharedPliro()->addAccountPostsNotification(account, false);
        return account;
    }
    // The five panes in the program's order, in a shown window.
    void openWindow(std::function<bool()> notificationCenter = [] { return true; }) {
        filters = PMFiltersPreferencesController::create();
        notification = PMNotificationPreferencesController::create(std::move(notificationCenter));
        general = PMGeneralPreferencesController::create();
        advanced = PMAdvancedPreferencesController::create();
        auto blank = PMFiltersPreferencesController::create(); // stands in for the account pane
        // This order defines the indexes for clickPane(): 0 general, 1 the blank pane, 2 filters,
        // 3 notification, 4 advanced.
        window = std::make_shared<PMPreferencesWindowController>(
            std::vector<std::shared_ptr<PMPreferencePane>>{general, blank, filters, notification, advanced},
            QStringLiteral("Preferences"));
        window->showWindow();
    }
    // Clicks the pane's toolbar item.
    void clickPane(int index) {
        QAction *item = window->toolbar()->actions().at(index);
        QTest::mouseClick(window->toolbar()->widgetForAction(item), Qt::LeftButton);
        // A failed ASSERT returns from this helper but not from the calling test, which carries on
        // with the wrong pane showing.
        ASSERT_EQ(window->selectedIndex(), index);
    }
    void savePicture() { uitest::saveTestPicture(window->window()->grab().toImage()); }

    std::unique_ptr<RecordingShell> shell;
    std::shared_ptr<PMPreferencesWindowController> window;
    std::shared_ptr<PMFiltersPreferencesController> filters;
    std::shared_ptr<PMNotificationPreferencesController> notification;
    std::shared_ptr<PMGeneralPreferencesController> general;
    std::shared_ptr<PMAdvancedPreferencesController> advanced;
};

} // namespace panetest
