#pragma once

// The account's search screen: a field whose pop-up offers to search statuses
// or users, open a topic or go to a user (or, without the privileged
// authorization, to authorize it), and below it the saved searches and the
// hour's trends in a grouped table. The trends load 0.8 seconds after the
// screen appears, until they have arrived once.

#include "NotificationCenter.h"
#include "PMGroupedTableViewController.h"
#include "PUIAccountViewController.h"
#include "PUIAutocompleteTextField.h"
#include "PUIAutocompleteTextFieldDatasource.h"
#include "TextFieldDelegate.h"
#include "Timer.h"

#include <QStringList>

#include <memory>

class PliroAccount;

class KQSearchesViewController : public PMGroupedTableViewController,
                                 public PUIAutocompleteTextFieldDatasource,
                                 public toolkit::TextFieldDelegate,
                                 public PUIAccountViewController {
public:
    static constexpr double kStripHeight = 45;
    static constexpr double kFocusDelay = 0.1;
    static constexpr double kTrendsDelay = 0.8;

    enum Action : int64_t {
        SearchStatuses = 100,
        SearchUsers = 101,
        OpenTopic = 102,
        GoToUser = 103,
        Authorize = 104,
    };

    KQSearchesViewController() = default;
    KQSearchesViewController(const KQSearchesViewController &other);
    ~KQSearchesViewController() override;

    QString className() const override { return QStringLiteral("KQSearchesViewController"); }
    QString title() const override;

    std::shared_ptr<PliroAccount> account() const override { return account_; }
    // It shows no kind of item a system notification is about.
    bool respondsToUserNotificationType(int64_t) override { return false; }
    void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }
    const std::shared_ptr<PUIAutocompleteTextField> &searchField() const { return textField_; }
    const std::shared_ptr<toolkit::View> &stripView() const { return strip_; }
    const QStringList &trends() const { return trends_; }
    bool trendsLoaded() const { return trendsLoaded_; }
    // Whether a delayed call is waiting (tests).
    bool isTrendsRequestPending() const { return trendsTimer_ && trendsTimer_->isValid(); }

    // The text an action works on: one leading "@" dropped for users, one "#"
    // at each end for topics, then spaces and tabs trimmed.
    static QString searchTextForAction(const QString &text, int64_t tag);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void savedSearchesDidChangeNotification(const foundation::Notification &notification);
    void refreshTrends();
    void trendsResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);

    // PUIAutocompleteTextFieldDatasource
    std::vector<PliroAutocompleteResultItemRef> autocompleteItemsForText(PUIAutocompleteTextField &field,
                                                                         const QString &text) override;
    void didSelectAutocompleteItem(PUIAutocompleteTextField &field,
                                   const PliroAutocompleteResultItemRef &item) override;
    void showSearchResultsWithText(const QString &text, int64_t tag);
    void openSearchWithSearchKey(const QString &key);

    void keyDown(const toolkit::Event &e) override;

    // The table
    bool hasSavedSearchesSection() const;
    qint64 trendsSection() const { return hasSavedSearchesSection() ? 1 : 0; }
    bool isLoadingRow(const toolkit::IndexPath &indexPath) const;
    std::shared_ptr<PMGroupedCell> makeCell() override;
    QString cellReuseIdentifier() const override { return QStringLiteral("PMTrendTitleCell"); }
    void configureCell(PMGroupedCell &cell, const toolkit::IndexPath &indexPath) override;
    bool canPerformActionByRowAtIndexPath(const toolkit::IndexPath &indexPath) override;
    qint64 numberOfSectionsInTableView(toolkit::TableView &tableView) override;
    qint64 numberOfRowsInSection(toolkit::TableView &tableView, qint64 section) override;
    void didClickRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath,
                     const toolkit::Event &event) override;

    std::shared_ptr<toolkit::ViewController> copy() const override;
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    // Null when the account is not signed in any more.
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    std::shared_ptr<KQSearchesViewController> sharedSelf() {
        return std::static_pointer_cast<KQSearchesViewController>(shared_from_this());
    }
    void cancelDelayedCalls();

    std::shared_ptr<PUIAutocompleteTextField> textField_;
    std::shared_ptr<PliroAccount> account_;
    QStringList trends_;
    bool trendsLoaded_ = false;
    std::shared_ptr<toolkit::View> strip_;
    std::shared_ptr<foundation::Timer> focusTimer_;
    std::shared_ptr<foundation::Timer> trendsTimer_;
    foundation::ObserverToken savedSearchesToken_;
};
