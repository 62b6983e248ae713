#pragma once

// The messages exchanged with one correspondent, oldest at the top, in chat
// bubbles. While the screen lives it holds one streaming request on the
// account's conversation manager (the 15-second poll), appends what arrives,
// scrolls to it and marks the conversation read. The toolbar's reply button
// opens a direct-message compose window addressed to the correspondent; links,
// mentions and topics in the messages open the browser, the user screen and
// the topic screen. Never restored from a column file; a copy carries the
// account, the conversation and the scroll position.

#include "NotificationCenter.h"
#include "PMSearchableTableViewController.h"
#include "PUIAccountViewController.h"
#include "PUIActiveRangeHandler.h"

#include <memory>
#include <vector>

class PliroAccount;
class PliroDirectMessage;
class PliroDirectMessageConversation;
class PliroDirectMessagesConversationManager;
class PMComposition;

class PMConversationViewController : public PMSearchableTableViewController,
                                     public PUIActiveRangeHandler,
                                     public PUIAccountViewController {
public:
    static constexpr double kLayoutAnimationDuration = 0.4;

    PMConversationViewController();
    // A copy has not asked for streaming; it asks when its own view loads.
    PMConversationViewController(const PMConversationViewController &other);
    ~PMConversationViewController() override;
    QString className() const override { return QStringLiteral("PMConversationViewController"); }

    std::shared_ptr<PliroAccount> account() const override { return account_; }
    // It shows no kind of item a system notification is about.
    bool respondsToUserNotificationType(int64_t) override { return false; }
    void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }
    std::shared_ptr<PliroDirectMessageConversation> conversation() const { return conversation_; }
    void setConversation(const std::shared_ptr<PliroDirectMessageConversation> &conversation);
    // The conversation's messages in ascending ID order; row i shows message i.
    const std::vector<std::shared_ptr<PliroDirectMessage>> &messages() const;
    // No reply bar is built: replies are written in the compose window.
    double textBarHeight() const { return 0; }
    foundation::Rect textbarFrame() const;
    // The manager this screen asked for streaming, while it holds that request.
    std::shared_ptr<PliroDirectMessagesConversationManager> streamingManager() const {
        return streamingManager_.lock();
    }
    bool holdsStreamingRequest() const { return requestedStreaming_; }

    // The correspondent's screen name.
    QString title() const override;
    bool supportsSearching() const override { return false; }
    bool bleedsToBottomOfWindow() const override { return true; }
    bool canPullToRefresh() const override { return false; }
    foundation::Rect tableViewFrame() const override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void layoutViewsAnimated(bool animated);
    void scrollToBottom(bool animated);

    qint64 numberOfSectionsInTableView(toolkit::TableView &) override { return 1; }
    qint64 numberOfRowsInSection(toolkit::TableView &tableView, qint64 section) override;
    double heightForRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath) override;
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &tableView,
                                                       const toolkit::IndexPath &indexPath) override;

    // The toolbar button: a direct message to the correspondent, placed beside the table.
    std::shared_ptr<PMComposition> reply();
    void textRendererDidClickActiveRange(PUIAttributedTextRenderer &renderer,
                                         const std::shared_ptr<toolkit::ActiveRange> &range) override;
    // 1 link (browser), 3 mention (user screen), 5 topic (topic screen); others nothing.
    void openActiveRangeWithValue(const QString &value, int flavor);
    void conversationMessagesUpdated(const foundation::Notification &notification);

    std::shared_ptr<toolkit::ViewController> copy() const override;
    // Never restored: decoding answers no screen.
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    void endStreamingIfRequested();

    std::shared_ptr<PliroAccount> account_;
    std::shared_ptr<PliroDirectMessageConversation> conversation_;
    std::weak_ptr<PliroDirectMessagesConversationManager> streamingManager_;
    bool requestedStreaming_ = false;
    foundation::ObserverToken updateObserver_;
};
