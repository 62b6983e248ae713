/*
 * Gives column tests a working shell whose screens are cheap and observable. RootLive's SetUp
 * swaps the row and status makers, so screens made through them are the small classes here.
 * showMainWindow hands the delegate a RecordingRoot before the window is built, and tests read the
 * pushes and compose calls from its vectors. Accounts have to be added before the window is shown
 * if archived columns are to return, because a RowScreen finds its account again by user ID. Time
 * moves in small steps through advance, which drives clock and animator together.
 */
#pragma once

// The main window over the stand-in with real accounts: minimal screens in the
// side bar's row table (archivable, bound to an account, answering the
// notification types they were given), a root view controller that records
// what it would open, virtual time stepping the animation engine, and helpers
// for the column file.

#include "../ShellTestSupport.h"

#include "Animator.h"
#include "ClassRegistry.h"
#include "Dispatch.h"
#include "Event.h"
#include "HostView.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "KeyedArchiver.h"
#include "PMColumnFile.h"
#include "PMColumnViewController.h"
#include "PMRootViewController.h"
#include "PMSatelliteWindow.h"
#include "PMScreenMakers.h"
#include "PUIAccountViewController.h"
#include "PUIViewController.h"
#include "PliroUser.h"
#include "UserDefaults.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace roottest {

// A screen of one side-bar row for one account.
class RowScreen : public PUIViewController, public PUIAccountViewController {
public:
    // The empty state, with no account and row 0, that initWithCoder can fill in.
    RowScreen() = default;
    RowScreen(std::shared_ptr<PliroAccount> account, int row) : account_(std::move(account)), row(row) {
        setTitle(PMScreenMakers::title(row));
    }
    // Has to match the string given to rowScreenRegistration below, or an archived screen could
    // not be matched to its class.
    QString className() const override { return QStringLiteral("RootTestRowScreen"); }

    std::shared_ptr<PliroAccount> account() const override { return account_; }
    // Notes the question before answering, so a refused type is recorded as well. With types left
    // empty the answer is always false.
    bool respondsToUserNotificationType(int64_t type) override {
        asked.push_back(type);
        return types.count(type) > 0;
    }
    // The copy shares the account and takes the row and types, but starts with an empty asked
    // list; isCopy lets a test tell it from the screen it was made from.
    std::shared_ptr<toolkit::ViewController> copy() const override {
        auto c = std::make_shared<RowScreen>(account_, row);
        c->types = types;
        c->isCopy = true;
        return c;
    }
    // An account ID of 0 stands for a screen without an account or without a loaded user.
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override {
        PUIViewController::encodeWithCoder(coder);
        coder.encodeUInt64(account_ && account_->user() ? account_->user()->userID() : 0,
                           QStringLiteral("account_id"));
        coder.encodeInt32(row, QStringLiteral("row"));
    }
    // Looks the saved ID up among the accounts signed in now and takes that same shared object.
    // Alice's screen of row 2 comes back with row 2 and her account if she is signed in; otherwise
    // the result is null.
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override {
        PUIViewController::initWithCoder(coder, self);
        const uint64_t id = coder.decodeUInt64(QStringLiteral("account_id"));
        row = coder.decodeInt32(QStringLiteral("row"));
        // A screen whose account is gone does not come back.
        for (const auto &a : Pliro::sharedPliro()->accounts())
            if (a->user() && a->user()->userID() == id) {
                account_ = a;
                return self;
            }
        return nullptr;
    }

    std::shared_ptr<PliroAccount> account_;
    int row = 0;
    std::set<int64_t> types;
    std::vector<int64_t> asked;
    bool isCopy = false;
};

// Being an inline variable, this is one object for the whole program, however many test sources
// include the header.
inline const foundation::ClassRegistration<RowScreen> rowScreenRegistration("RootTestRowScreen");

// A status screen the routing pushes.
class StatusScreen : public PUIViewController {
public:
    std::shared_ptr<PliroBaseStatus> status;
};

// Records compose requests and user pushes instead of opening windows.
class RecordingRoot : public PMRootViewController {
public:
    struct Compose {
        int type;
        QString text;
    };
    using PMRootViewController::composeWithType;
    // Runs the base method first and then records, so whatever that opens is real and is left to
    // closeComposeWindows. The using declaration keeps other base overloads visible, which this
    // override would hide.
    void composeWithType(int type, const QString &text, const foundation::Object *sender) override {
        PMRootViewController::composeWithType(type, text, sender);
        composed.push_back({type, text});
    }
    // Does not call the base, so no user screen appears. Each push adds one entry to both vectors:
    // the same index gives the name and the number of columns at that moment.
    void pushUserWithName(const QString &name) override {
        pushedUsers.push_back(name);
        columnsAtPush.push_back(columns().size());
    }
    std::vector<Compose> composed;
    std::vector<QString> pushedUsers;
    std::vector<size_t> columnsAtPush;
};

class RootLive : public shelltest::ShellLive {
protected:
    void SetUp() override {
        ShellLive::SetUp();
        // Columns left by an earlier run would otherwise come back in the first window shown.
        QFile::remove(PMColumnFile::defaultPath());
        // The lambda captures row by value because the maker is called long after the loop has
        // ended.
        for (int row = 0; row < PMScreenMakers::kRowCount; ++row)
            PMScreenMakers::setRowMaker(row, [row](const std::shared_ptr<PliroAccount> &account) {
                return std::make_shared<RowScreen>(account, row);
            });
        PMScreenMakers::setStatusMaker([](const std::shared_ptr<PliroBaseStatus> &status,
                                          const std::shared_ptr<PliroAccount> &, const QString &title) {
            auto screen = std::make_shared<StatusScreen>();
            screen->status = status;
            screen->setTitle(title);
            return screen;
        });
    }
    // Satellites and compose windows close while the root still exists, and the root goes only
    // after its window is ordered out. The column file is removed after the drain, since work
    // still queued could write it again.
    void TearDown() override {
        toolkit::Event::setCurrentModifierFlagsForTesting(-1);
        toolkit::Event::setCurrentEvent(nullptr);
        closeSatellites();
        closeComposeWindows();
        if (delegate->window()) delegate->window()->orderOut();
        delegate->root.reset();
        PMScreenMakers::resetForTests();
        foundation::dispatch::drainForTests(5);
        QFile::remove(PMColumnFile::defaultPath());
        ShellLive::TearDown();
    }

    static void closeSatellites() {
        // Iterates over its own copy, because closing a satellite takes it out of the list.
        const auto satellites = PMSatelliteWindow::satelliteWindows();
        for (const auto &s : satellites)
            s->close();
        foundation::dispatch::drainForTests(1);
    }

    static void closeComposeWindows() {
        // A window with a controller is closed through it, so the controller takes part in the
        // closing; one without is closed directly.
        for (const auto &w : KQComposeWindow::composeWindows()) {
            if (auto c = w->controller())
                c->close();
            else
                w->close();
        }
        foundation::dispatch::drainForTests(2);
    }

    // Two accounts signed in: the demo user, then Alice.
    void addTwoAccounts() {
        first = addNamedAccount(uid, "pliro_demo");
        second = addNamedAccount(server.userId("Alice_Chen"), "Alice_Chen");
    }
    // The account needs its user object as soon as addAccount returns, since the name is set on it
    // at once.
    std::shared_ptr<PliroAccount> addNamedAccount(uint64_t id, const char *name) {
        auto account = addAccount(id);
        account->user()->setScreenName(QString::fromUtf8(name));
        return account;
    }

    // The main window with a recording root view controller, settled.
    std::shared_ptr<RecordingRoot> showMainWindow() {
        // The root must be in place before showMainWindow, which also restores archived columns
        // and sends out waiting URLs.
        auto root = PMRootViewController::create<RecordingRoot>();
        delegate->root = root;
        delegate->showMainWindow();
        settle();
        return root;
    }

    void advance(double seconds) {
        // Adding 0.5 rounds to the nearest frame: 1.0 second gives 60 steps, 0.01 gives 1 and
        // 0.005 gives none. Each clock step is followed by a tick, so animations pass through
        // their intermediate frames instead of jumping to the end.
        const int steps = int(seconds * 60 + 0.5);
        for (int i = 0; i < steps; ++i) {
            clock->advance(1.0 / 60);
            toolkit::Animator::shared().tick();
        }
        foundation::dispatch::drainForTests(1);
    }
    void settle() { advance(1.0); }

    // Null when the column's root is some other kind of screen; the column itself must not be
    // null.
    std::shared_ptr<RowScreen> rootScreenOf(const std::shared_ptr<PMColumnViewController> &column) {
        return std::dynamic_pointer_cast<RowScreen>(column->rootViewController());
    }
    std::shared_ptr<RowScreen> firstRoot(const std::shared_ptr<PMRootViewController> &root) {
        return rootScreenOf(root->firstColumn());
    }

    // Both stay null until addTwoAccounts has run.
    std::shared_ptr<PliroAccount> first, second;
};

} // namespace roottest
