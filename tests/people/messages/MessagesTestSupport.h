/*
 * Supplies a test column, a test shell and small builders with which tests drive message screens
 * and read back what those screens asked for. The fixture puts its own column in place before the
 * base fixture sets up, and registers the account after that. A screen opened through the helpers
 * gets its account first, then goes into the column and is composed, so the caller can look at its
 * rows at once. What a screen pushes ends up in the column's record and stack. Conversations come
 * either from the account's manager, once its first load is over, or from messages built in
 * memory.
 */
#pragma once

// The message screens' world: the people screens' window and stand-in, a
// column that also pushes and pops whole screens, a recording shell, and
// helpers to authorize the demo account and wait for its conversations.

#include "../PeopleScreenSupport.h"

#include "PMConversationViewController.h"
#include "PMMessagesViewController.h"
#include "PUIApplicationDelegate.h"
#include "PliroDirectMessage.h"
#include "PliroDirectMessageConversation.h"
#include "PliroDirectMessagesConversationManager.h"

#include <QUrlQuery>

namespace messagestest {

using namespace peopletest;

// Makes itself the current delegate for as long as it lives. The getters answer null, so code that
// asks for a selected account or a main window gets none, while notification updates and
// authorization requests are kept for the test to read.
class RecordingShell : public PUIApplicationDelegate {
public:
    RecordingShell() { PUIApplicationDelegate::setCurrentDelegate(this); }
    // Clears the delegate so that no pointer to the destroyed shell stays behind. It sets null and
    // does not put back a delegate that was there before.
    ~RecordingShell() override { PUIApplicationDelegate::setCurrentDelegate(nullptr); }
    std::shared_ptr<PliroAccount> selectedAccount() const override { return nullptr; }
    std::shared_ptr<toolkit::Window> mainWindow() const override { return nullptr; }
    void showMainWindow() override {}
    void updateNotifications() override { ++notificationUpdates; }
    void composeWithType(int, const QString &) override {}
    std::shared_ptr<PUIPreferencesWindowController> preferencesWindowController() override { return nullptr; }
    void startSuperpowerAuthorizationForAccount(const std::shared_ptr<PliroAccount> &account) override {
        // Keeps the request and starts nothing, so the account stays as it was until the test acts
        // on it.
        authorizations.push_back(account);
    }
    int notificationUpdates = 0;
    std::vector<std::shared_ptr<PliroAccount>> authorizations;
};

// Pushes show the screen at once above the others; pops drop them.
class MessageColumn : public RecordingColumn {
public:
    // Optional hook, run before the push is recorded and shown: the test still sees the stack as
    // it was without the new screen.
    std::function<void(const std::shared_ptr<PUIViewController> &)> willPush;
    void pushViewController(const std::shared_ptr<PUIViewController> &c, bool) override {
        if (willPush) willPush(c);
        pushes << QStringLiteral("screen:") + c->className();
        show(c);
    }
    bool popToRootViewControllerAnimated(bool) override {
        // With no screen or just the root there is nothing to drop, so the answer is false and no
        // "popToRoot" is recorded.
        if (stack.size() < 2) return false;
        while (stack.size() > 1) {
            // Works from the top down. View and parent are detached before the column lets go,
            // because a test may still hold the screen. A stack of three takes two rounds and
            // keeps its first screen.
            stack.back()->view()->removeFromSuperview();
            stack.back()->setParentViewController({});
            stack.pop_back();
        }
        pushes << QStringLiteral("popToRoot");
        return true;
    }
    bool pushUserViewControllerWithUsername(const QString &name,
                                            const std::shared_ptr<PliroAccount> &) override {
        // Records the name and builds no screen, so the stack does not change. True tells the
        // caller that the push was accepted.
        pushes << QStringLiteral("username:") + name;
        return true;
    }
    bool pushTrendViewControllerWithTrendName(const QString &name,
                                              const std::shared_ptr<PliroAccount> &) override {
        pushes << QStringLiteral("topic:") + name;
        return true;
    }
};

class MessagesTest : public PeopleScreenTest {
protected:
    void SetUp() override {
        // Has to come before the base SetUp, so that the base finds this column already in place.
        // Both pointers share one object.
        column = std::make_shared<MessageColumn>();
        messageColumn = std::static_pointer_cast<MessageColumn>(column);
        PeopleScreenTest::SetUp();
        registerAccount();
    }
    void TearDown() override {
        // Gives up the extra reference first, then undoes the registration before the base takes
        // down what it set up.
        messageColumn.reset();
        unregisterAccount();
        PeopleScreenTest::TearDown();
    }

    std::shared_ptr<PMMessagesViewController> openList() {
        auto s = std::make_shared<PMMessagesViewController>();
        // Set before the screen is shown, so that the account is there by the time the view comes
        // into the column.
        s->setAccount(account);
        column->show(s);
        compose();
        return s;
    }
    // The manager's first load has finished (both streams answered).
    void waitForConversations() {
        // A failed assertion here leaves just this helper; the calling test goes on.
        ASSERT_TRUE(account->directMessagesManager());
        ASSERT_TRUE(servicetest::waitFor([&] {
            // The manager is fetched again at each check, and a null one counts as not ready. The
            // loaded flag alone is not enough, since a request may still be running.
            auto m = account->directMessagesManager();
            return m && m->conversationsLoaded() && !m->isLoading();
        }));
        servicetest::spin();
        compose();
    }
    std::shared_ptr<PliroDirectMessageConversation> conversationWith(uint64_t userID) {
        auto m = account->directMessagesManager();
        return m ? m->conversationWithUserID(userID) : nullptr;
    }
    // The seeded correspondents of the demo user, newest conversation first.
    std::vector<uint64_t> correspondents() {
        // Needs an account with a manager, so call it after waitForConversations. The IDs keep the
        // order of the manager's list.
        std::vector<uint64_t> ids;
        for (const auto &c : account->directMessagesManager()->conversations())
            ids.push_back(c->correspondent()->userID());
        return ids;
    }
    // An in-memory message of this account: from the account's user or to it.
    std::shared_ptr<PliroDirectMessage> message(int64_t id, bool mine, const QString &text,
                                                const std::shared_ptr<PliroUser> &other, int64_t date = 0) {
        auto m = std::make_shared<PliroDirectMessage>();
        m->setAccount(account);
        m->setMessageID(id);
        m->setText(text);
        m->setDate(date);
        // Sender and recipient swap with the side: for a message of one's own to user 777001, the
        // sender is the account's user and the recipient ID is 777001.
        m->setSender(mine ? account->user() : other);
        m->setRecipient(mine ? other : account->user());
        // An incoming message with no other user gets neither a sender nor a sender ID. An own
        // message without one gets recipient ID 0.
        if (mine || other) m->setSenderID(mine ? demo : other->userID());
        m->setRecipientID(mine ? (other ? other->userID() : 0) : demo);
        m->setRead(true);
        return m;
    }
    std::shared_ptr<PliroUser> person(uint64_t id, const QString &name) {
        auto u = std::make_shared<PliroUser>();
        u->setUserID(id);
        u->setScreenName(name);
        return u;
    }
    std::shared_ptr<PliroDirectMessageConversation>
    conversationOf(const std::shared_ptr<PliroUser> &other,
                   const std::vector<std::shared_ptr<PliroDirectMessage>> &messages) {
        auto c = std::make_shared<PliroDirectMessageConversation>();
        c->setAccount(account);
        c->setCorrespondent(other);
        // The messages go in as one batch between begin and end.
        c->beginAddingMessages();
        for (const auto &m : messages)
            c->addMessage(m);
        c->endAddingMessages();
        return c;
    }
    std::shared_ptr<PMConversationViewController>
    openConversation(const std::shared_ptr<PliroDirectMessageConversation> &c) {
        auto s = std::make_shared<PMConversationViewController>();
        // Account and conversation are both in place before the view is shown. No list is
        // involved, so a test can open a conversation the manager does not know.
        s->setAccount(account);
        s->setConversation(c);
        column->show(s);
        compose();
        return s;
    }
    void authorizeWithPassword() {
        account->authorizeSuperpowerWithUsername(QStringLiteral("pliro_demo"),
                                                 QString::fromStdString(server->password(demo)));
        // Authorization finishes later, so the helper returns once the account reports it or the
        // wait has failed.
        ASSERT_TRUE(servicetest::waitFor([&] { return account->superpowerAuthorized(); }));
    }

    // A member, so it is the current delegate before SetUp runs and until after TearDown.
    RecordingShell shell;
    std::shared_ptr<MessageColumn> messageColumn;
};

} // namespace messagestest
