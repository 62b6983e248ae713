#pragma once

// The Messages row of an account: its direct-message conversations, newest
// first, one 70-point row per correspondent with an unread or replied marker.
// Without the privileged authorization the account has no conversations and
// the screen lays the guide over its table; an authorization change moves
// between the two faces at once (and a lost one closes an open conversation).
// The list changes once per finished load of the account's conversation
// manager, keeping the topmost visible conversation where it was on screen.
// Under the conversations an end row turns until the first load is in, then
// shows the end mark, or the error of a first load that failed (a double click
// asks again).

#include "NotificationCenter.h"
#include "PMSearchableTableViewController.h"
#include "PUIAccountViewController.h"

#include <memory>
#include <vector>

class PliroAccount;
class PliroDirectMessageConversation;
class PliroDirectMessagesConversationManager;
class PliroRequestError;
class PMConversationCell;
class PMMessagesSuperpowerGuideViewController;

class PMMessagesViewController : public PMSearchableTableViewController, public PUIAccountViewController {
public:
    static constexpr double kRowHeight = 70;
    static constexpr double kEndRowHeight = 40;
    static constexpr double kErrorEndRowHeight = 80;

    PMMessagesViewController();
    PMMessagesViewController(const PMMessagesViewController &other);
    ~PMMessagesViewController() override;
    QString className() const override { return QStringLiteral("PMMessagesViewController"); }

    std::shared_ptr<PliroAccount> account() const override { return account_; }
    void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }
    const std::shared_ptr<PMMessagesSuperpowerGuideViewController> &guideViewController() const {
        return guideViewController_;
    }
    bool pendingReload() const { return pendingReload_; }
    // The account's manager's conversations; none without the privileged authorization.
    const std::vector<std::shared_ptr<PliroDirectMessageConversation>> &conversations() const;

    bool supportsSearching() const override { return false; }
    void viewDidLoad() override;
    // The guide's rows take the keys while the guide stands in for the list.
    bool becomeFirstResponder() override;

    // The error of a first load that failed (either stream's), else none.
    std::shared_ptr<PliroRequestError> loadingError() const;

    qint64 numberOfSectionsInTableView(toolkit::TableView &) override { return 2; }
    qint64 numberOfRowsInSection(toolkit::TableView &tableView, qint64 section) override;
    double heightForRow(toolkit::TableView &, const toolkit::IndexPath &indexPath) override;
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &tableView,
                                                       const toolkit::IndexPath &indexPath) override;
    void didClickRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath,
                     const toolkit::Event &event) override;
    void pullToRefreshViewShouldRefresh(KQPullDownView &view) override;
    // Types 4 and 9 (direct messages) refresh them and are claimed.
    bool respondsToUserNotificationType(int64_t type) override;

    // Authorized: drops the guide and reloads keeping the topmost visible row in
    // place. Not authorized: lays the guide over the table (once), no reload.
    void reloadData();
    std::shared_ptr<PMConversationCell> topmostConversationCell() const;

    void conversationsDidUpdate(const foundation::Notification &n);
    void conversationsDidFinishLoading(const foundation::Notification &n);
    void accountSuperpowerStateChanged(const foundation::Notification &n);
    // Either stream answered: the pull indicator stops once neither is loading.
    void conversationStreamFinishedLoading(const foundation::Notification &n);

    std::shared_ptr<toolkit::ViewController> copy() const override;
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    // Null when the account is not signed in any more.
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    // This account's manager (null while not authorized).
    std::shared_ptr<PliroDirectMessagesConversationManager> manager() const;
    void stopPullIndicatorIfIdle();
    // The end row's state now, reloading when its height changes.
    void updateEndRow();

    std::shared_ptr<PliroAccount> account_;
    std::shared_ptr<PMMessagesSuperpowerGuideViewController> guideViewController_;
    bool pendingReload_ = false;
    std::vector<foundation::ObserverToken> observers_;
};
