#pragma once

// The column screen of one stream of statuses or comments. It follows the
// stream's notifications (ignoring every other stream's), asks for older rows
// when the loading row comes into view, inserts newer rows 0.1 s after they
// arrive without moving the row being read, marks rows seen as they show,
// keeps the unread bar under the toolbar, and saves its reading position in
// the user defaults under the stream's autosave name whenever it disappears.
//
// Delayed work (the 0.1 s insertions, the queued recount) holds the screen
// weakly and does nothing once it has gone. Main thread only.

#include "KQStatusListViewController.h"
#include "NotificationCenter.h"
#include "PMAutomaticRefreshing.h"
#include "PUIAccountViewController.h"
#include "PUIActionResponder.h"
#include "PUIActiveRangeHandler.h"
#include "PUITableViewPinchPreview.h"

#include <QString>

#include <cstdint>
#include <memory>

class PMTimelineStatusesUnreadBar;
class PliroStatus;
class PUITableViewPinchPreviewController;
class PliroConcreteStatusesStream;
class PliroRequestError;
namespace foundation {
class Timer;
}

// Object: the screen. When its first data row shows, and when it appears with that row at the top.
extern const QString StreamViewDidReachTopNotification;
// Object: the stream. Posted when a screen's unread bar count changes (or the bar goes).
extern const QString KQStatusStreamUnreadBarDidChangeCountNotification;
// The user default that scrolls a screen to the top when newer rows arrive while it is there.
extern const QString KQScrollToTopAutomaticallyDefaultsKey; // "scroll-to-top-automatically"

class KQStatusStreamViewController : public KQStatusListViewController,
                                     public PMAutomaticRefreshing,
                                     public PUITableViewPinchPreview,
                                     public PUIActionResponder,
                                     public PUIActiveRangeHandler {
public:
    static constexpr double kInsertionDelay = 0.1;
    static constexpr double kUnreadBarSlideDuration = 0.2;
    static constexpr double kErrorLoadingRowHeight = 80;
    // Keys of the reading position dictionary.
    static const QString kStatusIDKey;       // "statusID", int64
    static const QString kRelativeOffsetKey; // "relativeOffset", double
    static const QString kPossibleRowKey;    // "possibleRow", integer

    // Unread bar enabled.
    KQStatusStreamViewController();
    // Shares the stream and copies the three flags (the original saves its
    // reading position first, in copy()).
    KQStatusStreamViewController(const KQStatusStreamViewController &other);
    ~KQStatusStreamViewController() override;

    QString className() const override { return QStringLiteral("KQStatusStreamViewController"); }

    // --- the stream
    const std::shared_ptr<PliroStream> &statusStream() const { return statusStream_; }
    // Stores the stream and shows its own list object (no copy).
    virtual void setStatusStream(const std::shared_ptr<PliroStream> &stream);
    // The stream when it is a concrete statuses stream, else null.
    std::shared_ptr<PliroConcreteStatusesStream> concreteStatusStream() const;
    // Read from and written to the stream (written only when there is one).
    uint64_t viewedMostRecentID() const;
    void setViewedMostRecentID(uint64_t statusID);
    // The loading row's error: the stream's older-load error, or without data its newer-load error.
    std::shared_ptr<PliroRequestError> loadingError() const;

    // --- flags (archived and copied)
    bool disablesAutomaticRefreshing() const { return disablesAutomaticRefreshing_; }
    void setDisablesAutomaticRefreshing(bool d) { disablesAutomaticRefreshing_ = d; }
    bool enablesAvatarDerepeater() const { return enablesAvatarDerepeater_; }
    void setEnablesAvatarDerepeater(bool e) { enablesAvatarDerepeater_ = e; }
    bool enablesUnreadbar() const { return enablesUnreadbar_; }
    void setEnablesUnreadbar(bool e) { enablesUnreadbar_ = e; }

    // --- hooks subclasses override
    virtual bool enablesPinchPreview() const { return true; }
    // One "%@" for the count; "%@ New Statuses" here.
    virtual QString unreadBarHintFormat() const;
    virtual double unreadBarHeight() const { return 25; }
    // The stream's canLoadNewer.
    bool canPullToRefresh() const override;

    // --- loading
    void loadNewer() override;
    void loadOlder() override;
    // PMAutomaticRefreshing: refresh is the column's heartbeat and refresh command. The
    // rows' times follow it in every column, whether or not newer rows come.
    bool supportsAutoRefreshing() const override { return !disablesAutomaticRefreshing_; }
    void refresh() override {
        refreshTimeTexts();
        loadNewer();
    }
    void pullToRefreshViewShouldRefresh(KQPullDownView &view) override;

    // --- unread bar
    const std::shared_ptr<PMTimelineStatusesUnreadBar> &unreadBar() const { return unreadBar_; }
    void updateStatusesUnreadCounterWithCount(int64_t count) {
        updateStatusesUnreadCounterWithCount(count, true);
    }
    virtual void updateStatusesUnreadCounterWithCount(int64_t count, bool needsNotifies);
    // From the status (or, with none, the stream's viewed-most-recent one); applied on a later main-queue
    // turn.
    void updateStatusesUnreadCounterWithLastReadedStatus(const std::shared_ptr<PliroBaseStatus> &status);
    int64_t currentUnreadCount() const;
    // The bar's frames in the screen's view (y up): behind the toolbar, and just under it.
    foundation::Rect unreadBarHiddenFrame() const;
    foundation::Rect unreadBarVisibleFrame() const;
    void unreadBarPressed();
    // To the top, or (with unread statuses) just far enough to show the oldest unread one.
    virtual void scrollToTopWithHumanity();
    static bool scrollToTopAutomatically();

    // --- reading position
    void reloadAndTryToRestoreScrollPosition();
    void saveScrollPosition();
    // A scroll saves the position this long after it (scrolls meanwhile share the
    // save), so that a crash costs no more than those seconds of reading; leaving
    // the screen saves it at once.
    static constexpr double kReadingPositionSaveDelay = 2.0;
    void scrollViewDidScroll(toolkit::ScrollView &scrollView) override;

    // --- stream events (the notification handlers call these for the screen's own stream)
    void pushNewRowsWithCount(uint64_t count);
    virtual void statusesStreamDidReceiveNewStatuses(PliroStream &stream, const PliroStatusList &statuses,
                                                     int64_t addingType);
    virtual void statusesStreamDidRemoveStatus(PliroStream &stream,
                                               const std::shared_ptr<PliroBaseStatus> &status, int64_t index);
    virtual void statusesStreamDidReceiveRequestError(PliroStream &stream,
                                                      const std::shared_ptr<PliroRequestError> &error);

    // --- screen and table hooks
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didExitFindMode() override;
    qint64 numberOfRowsInSection(qint64 section) override;
    double heightForRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath) override;
    std::shared_ptr<toolkit::TableViewCell> loadingCell(toolkit::TableView &tableView) override;
    void willDisplayCell(toolkit::TableView &tableView, toolkit::TableViewCell &cell,
                         const toolkit::IndexPath &indexPath) override;
    void didClickRow(toolkit::TableView &tableView, const toolkit::IndexPath &indexPath,
                     const toolkit::Event &event) override;

    // --- status actions
    // A row's buttons and menu items arrive with their cell; the shell's status
    // items act on the selected row and are validated before they run. Sheets
    // keep the status (not the cell, which may be reused meanwhile).
    // The table's selected cell when it is a status row, else null.
    std::shared_ptr<KQStatusCell> selectedStatusCell() const;
    // The status of the selected row of the data section (no action uses it).
    std::shared_ptr<PliroBaseStatus> selectedStatus() const;
    void reply(KQStatusCell &cell) override;
    void repost(KQStatusCell &cell) override;
    void copyStatus(KQStatusCell &cell) override;
    void favoritePliro(KQStatusCell &cell) override;
    void deletePliro(KQStatusCell &cell) override;
    void viewReplies(KQStatusCell &cell) override;
    void viewQuotedItemReplies(KQStatusCell &cell) override;
    void viewUserDetails(KQStatusCell &cell) override;
    void viewOnWebPage(KQStatusCell &cell) override;
    void viewActiveRange(QAction &item) override;
    void directMessageTo(KQStatusCell &cell) override;
    void like(KQStatusCell &cell) override;
    bool likeAction(KQStatusCell &cell) override;
    bool validateMenuItem(QAction &item, KQStatusCell &cell) override;
    // Clicks on links, mentions and topics of a row's text.
    void textRendererDidClickActiveRange(toolkit::TextRenderer &renderer,
                                         const toolkit::ActiveRange &range) override;
    void textRendererDidClickActiveRange(PUIAttributedTextRenderer &renderer,
                                         const std::shared_ptr<toolkit::ActiveRange> &range) override;
    // 5 a topic between "#" marks, 3 a mention after "@", 1 a web link; others nothing.
    void openActiveRangeWithValue(const QString &value, int flavor);
    // The replies screen of a status, through the column.
    void viewStatus(const std::shared_ptr<PliroBaseStatus> &status);
    virtual bool canViewConversation(const PliroBaseStatus &status) const { return true; }
    bool canFavoriteBaseStatus(const PliroBaseStatus &status) const;
    // The top-left corner of a compose window beside the row (screen, y up);
    // the zero point outside the program's column windows.
    foundation::Point composerPointForCell(const KQStatusCell &cell) const;
    // The sheet asking for the privileged authorization, hung from the row.
    void askForSuperpowerWithView(KQStatusCell &cell);
    // Where a row's sheet hangs: (row x, row top, row width, 0) in the host view.
    static foundation::Rect sheetRectForCell(const KQStatusCell &cell);
    // The table's keys first, then the right arrow opens the selected row's replies.
    bool performKeyAction(const toolkit::Event &e) override;
    // PUIActionResponder: the status items of the shell's menu.
    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action, QAction *sender) override;
    bool validateMenuItem(QAction &item) const override;

    // --- row preview
    const std::shared_ptr<PUITableViewPinchPreviewController> &pinchPreviewController() const {
        return pinchPreviewController_;
    }
    bool pinchPreviewControllerWillStartPreviewForCell(
        PUITableViewPinchPreviewController &controller,
        const std::shared_ptr<toolkit::TableViewCell> &cell) override;
    foundation::ObjectRef pinchPreviewControllerUniqueIdentifierForCell(
        PUITableViewPinchPreviewController &controller,
        const std::shared_ptr<toolkit::TableViewCell> &cell) override;
    foundation::Rect
    pinchPreviewControllerFrameOfCellWithUniqueIdentifier(PUITableViewPinchPreviewController &controller,
                                                          const foundation::ObjectRef &identifier) override;
    std::shared_ptr<PUIViewController>
    pinchPreviewControllerViewControllerForCell(PUITableViewPinchPreviewController &controller,
                                                const std::shared_ptr<toolkit::TableViewCell> &cell) override;

    // --- archive and copy
    // Saves this screen's reading position first.
    std::shared_ptr<toolkit::ViewController> copy() const override;
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    // Null when the account is gone or the stream is not a stream.
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

protected:
    // The rows' copy leaves out newer statuses still waiting for their insertion.
    void tableWillReload() override;
    std::shared_ptr<KQStatusStreamViewController> sharedStreamSelf();
    void unreadBarDidChangeCountNotification(const foundation::Notification &n);

private:
    void observeStreams();
    void didReceiveNewStatusesNotification(const foundation::Notification &n);
    void didReceiveRequestErrorNotification(const foundation::Notification &n);
    void didRemoveStatusNotification(const foundation::Notification &n);
    bool isFirstRowAtTop() const;
    void postUnreadBarChange();

    std::shared_ptr<PliroStream> statusStream_;
    bool disablesAutomaticRefreshing_ = false;
    bool enablesAvatarDerepeater_ = false;
    bool enablesUnreadbar_ = true;
    std::shared_ptr<PMTimelineStatusesUnreadBar> unreadBar_;
    std::shared_ptr<PUITableViewPinchPreviewController> pinchPreviewController_;
    std::vector<foundation::ObserverToken> observers_;
    uint64_t pendingNewerCount_ = 0; // arrived on top, not yet pushed into the table
    bool tilingBeforeRestore_ = false;
    bool postingUnreadChange_ = false;
    std::shared_ptr<foundation::Timer> positionSave_; // a copy starts without one
};
