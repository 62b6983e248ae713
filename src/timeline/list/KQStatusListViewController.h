#pragma once

// The base of every status screen: the table of status rows (data section 0)
// with one trailing loading row (section 1), filtered rows while the find bar
// is open (one section, no loading row), row heights from the row layout, the
// rows' context menus, and the archive of the account and display style.
//
// The status actions a cell forwards (its buttons, its context menu, its
// avatar) arrive here with the cell as argument; the base does nothing with
// them, refuses the like and disables every menu item, and the stream screens
// give them their meaning.
//
// Rows read a copy of `statuses` taken at every table reload, so a list that
// changed before the table was told (newer rows wait 0.1 s) is never mapped
// onto the table's old rows.
//
// Menu items the screen adds for a row name the action they run in the
// property "statusAction" (the operation's name, as "reply:") and carry their
// represented object (an active range's raw text) as data; the cell runs them.

#include "PMSearchableTableViewController.h"
#include "PUIAccountViewController.h"
#include "PUIAttributedTextRenderer.h"
#include "PliroStream.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class KQStatusCell;
class KQStatusTableView;
class PliroAccount;
class PliroBaseStatus;
class QAction;
class QMenu;

namespace toolkit {
class ActiveRange;
class TextRenderer;
} // namespace toolkit

class KQStatusListViewController : public PMSearchableTableViewController, public PUIAccountViewController {
public:
    // The QAction property naming the action an item runs.
    static const char *const kStatusActionProperty; // "statusAction"
    static constexpr qint64 kLoadingRowHeight = 40;

    struct SaveScrollPosition {
        double relativeOffset = 0;
        uint64_t statusID = 0;
        uint64_t possibleRow = 0;
    };

    KQStatusListViewController();
    // Copies carry the account and the display style.
    KQStatusListViewController(const KQStatusListViewController &other);
    ~KQStatusListViewController() override;

    QString className() const override { return QStringLiteral("KQStatusListViewController"); }

    // --- the rows
    // The list shown in the data section (newest first); the base never fills it.
    const std::shared_ptr<PliroStatusList> &statuses() const { return statuses_; }
    void setStatuses(const std::shared_ptr<PliroStatusList> &statuses);
    // What the table's rows map onto: the copy taken at the last reload.
    const PliroStatusList &shownStatuses() const { return shownStatuses_; }
    // The statuses matching the find query while the find bar is open, else empty.
    const PliroStatusList &filteredStatus() const { return filteredStatus_; }
    // The status of a row of the data (or filtered) section; null outside it.
    std::shared_ptr<PliroBaseStatus> statusAtIndexPath(const toolkit::IndexPath &indexPath) const;

    std::shared_ptr<PliroAccount> account() const override { return account_; }
    // The stream screens that show a kind of item answer it; the base shows none.
    bool respondsToUserNotificationType(int64_t) override { return false; }
    virtual void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }
    // 0 for every screen of the program.
    virtual int64_t cellDisplayStyle() const { return cellDisplayStyle_; }
    void setCellDisplayStyle(int64_t style) { cellDisplayStyle_ = style; }
    const SaveScrollPosition &saveScrollPositionRecord() const { return saveScrollPosition_; }
    void setSaveScrollPositionRecord(const SaveScrollPosition &p) { saveScrollPosition_ = p; }
    // A slot no screen uses (row heights use the table's renderer).
    const PUIAttributedTextRendererRef &sharedTextRenderer() const { return sharedTextRenderer_; }
    void setSharedTextRenderer(const PUIAttributedTextRendererRef &r) { sharedTextRenderer_ = r; }

    // The table's section of the status rows: 0 here; a screen with rows of its
    // own above the list moves it down.
    virtual qint64 dataSection() const { return 0; }
    // The section after the rows; INT64_MAX in find mode (no row is the loading row then).
    virtual qint64 loadingSection() const;
    std::shared_ptr<KQStatusTableView> statusTableView() const;

    // --- hooks of the searchable list
    void viewDidLoad() override;
    std::shared_ptr<KQPullToRefreshTableView> makeTableView(const foundation::Rect &frame,
                                                            int style) const override;
    bool canPullToRefresh() const override { return false; }
    bool appliesInitialContentOffsetWhenViewDidLoad() const override { return false; }
    void filterItemsWithQuery(const QString &query) override;
    void didExitFindMode() override;
    void didHitReturnButtonInFindMode() override;
    bool textFieldShouldTabToNext(toolkit::TextField &field) override;
    void pullToRefreshViewShouldRefresh(KQPullDownView &view) override;
    void viewWillAppear(bool animated) override;
    // Hands the first responder to the table; the base's answer when the window refuses.

    // --- table data source and delegate
    qint64 numberOfSectionsInTableView(toolkit::TableView &tableView) override;
    // Rows of a section outside find mode: 1 for the loading section, else the statuses.
    virtual qint64 numberOfRowsInSection(qint64 section);
    qint64 numberOfRowsInSection(toolkit::TableView &tableView, qint64 section) override;
    double heightForRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath) override;
    virtual double heightForBaseStatus(toolkit::TableView &tableView, PliroBaseStatus &status);
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &tableView,
                                                       const toolkit::IndexPath &indexPath) override;
    // The loading row's cell (a PUITableViewEndCell); the stream screen sets its state.
    virtual std::shared_ptr<toolkit::TableViewCell> loadingCell(toolkit::TableView &tableView);
    std::shared_ptr<toolkit::View> headerViewForSection(toolkit::TableView &tableView,
                                                        qint64 section) override {
        return nullptr;
    }
    // A right mouse-down does not select: the row's menu opens without it.
    bool shouldSelectRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath,
                         const toolkit::Event *event) override;
    void scrollViewDidScroll(toolkit::ScrollView &scrollView) override;

    // --- other operations
    virtual void setUpStatusCell(KQStatusCell &cell, const std::shared_ptr<PliroBaseStatus> &status);
    // The relative times of the rows shown, from the clock now.
    void refreshTimeTexts();
    virtual void scrollToTop();
    void relayout() override;
    void reloadListWithNewsOfCount(uint64_t count);
    uint64_t newestStatusID() const;

    // The row's context menu items.
    virtual void addMenuItemsForStatus(const std::shared_ptr<PliroBaseStatus> &status, QMenu &menu);
    // An enabled item with that title and action (its "statusAction") and no shortcut, owned by the menu.
    static QAction *menuItemWithTitle(const QString &title, const QString &action, QMenu &menu);
    // Whether the item is enabled for the cell: no item is, here.
    virtual bool validateMenuItem(QAction &item, KQStatusCell &cell) { return false; }

    // --- operations the subclasses give meaning
    virtual void loadNewer() {}
    virtual void loadOlder() {}
    virtual void textRendererDidClickActiveRange(toolkit::TextRenderer &renderer,
                                                 const toolkit::ActiveRange &range) {}
    virtual bool statusCellDidPressAvatarWithUser(KQStatusCell &cell) { return false; }
    // The "copy:" item (copy() is the screen's own copy).
    virtual void copyStatus(KQStatusCell &cell) {}
    virtual void favoritePliro(KQStatusCell &cell) {}
    virtual void deletePliro(KQStatusCell &cell) {}
    virtual void viewPhoto(KQStatusCell &cell) {}
    virtual void viewReplies(KQStatusCell &cell) {}
    virtual void viewQuotedItemReplies(KQStatusCell &cell) {}
    virtual void reply(KQStatusCell &cell) {}
    virtual void repost(KQStatusCell &cell) {}
    virtual void viewUserDetails(KQStatusCell &cell) {}
    virtual void viewOnWebPage(KQStatusCell &cell) {}
    // The item's data holds the active range's raw text, its tag the flavor.
    virtual void viewActiveRange(QAction &item) {}
    virtual void directMessageTo(KQStatusCell &cell) {}
    virtual void like(KQStatusCell &cell) {}
    // Whether the like went ahead (the button then toggles).
    virtual bool likeAction(KQStatusCell &cell) { return false; }

    // --- archive and copy
    std::shared_ptr<toolkit::ViewController> copy() const override;
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    // Null when the archived account is not signed in.
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

protected:
    // Before every reload of the table: takes the rows' copy of the list.
    virtual void tableWillReload();
    void setShownStatuses(PliroStatusList statuses);
    std::shared_ptr<KQStatusListViewController> sharedListSelf();

private:
    // Its link buttons and active ranges (mentions, topics, links); `quoted` for the quoted status's.
    void addActiveRangesWithStatus(const std::shared_ptr<PliroBaseStatus> &status, QMenu &menu, bool quoted);
    void selectFirstFilteredRow();

    std::shared_ptr<PliroStatusList> statuses_;
    PliroStatusList shownStatuses_;
    PliroStatusList filteredStatus_;
    std::shared_ptr<PliroAccount> account_;
    int64_t cellDisplayStyle_ = 0;
    SaveScrollPosition saveScrollPosition_;
    PUIAttributedTextRendererRef sharedTextRenderer_;
};
