#include "KQStatusStreamViewController.h"

#include "ClassRegistry.h"
#include "Clock.h"
#include "Dispatch.h"
#include "KQStatusCell.h"
#include "KQStatusTableView.h"
#include "KeyedArchiver.h"
#include "LayerTransaction.h"
#include "LocalizedStrings.h"
#include "PMRepliesPreviewViewController.h"
#include "PMTimelineStatusesUnreadBar.h"
#include "PUIApplicationDelegate.h"
#include "PUITableViewAdditions.h"
#include "PUITableViewEndCell.h"
#include "PUITableViewPinchPreviewController.h"
#include "PUIToolbarView.h"
#include "PliroBaseStatus.h"
#include "PliroComment.h"
#include "PliroCommentConversationStream.h"
#include "PliroConcreteStatusesStream.h"
#include "PliroHTTPRequest.h"
#include "PliroRequestError.h"
#include "PliroStatus.h"
#include "Timer.h"
#include "UserDefaults.h"
#include "ViewAnimation.h"

#include <QMetaType>

#include <algorithm>
#include <cmath>

using foundation::NotificationCenter;
using foundation::Rect;
using toolkit::IndexPath;

const QString StreamViewDidReachTopNotification = QStringLiteral("StreamViewDidReachTopNotification");
const QString KQStatusStreamUnreadBarDidChangeCountNotification =
    QStringLiteral("KQStatusStreamUnreadBarDidChangeCountNotification");
const QString KQScrollToTopAutomaticallyDefaultsKey = QStringLiteral("scroll-to-top-automatically");

const QString KQStatusStreamViewController::kStatusIDKey = QStringLiteral("statusID");
const QString KQStatusStreamViewController::kRelativeOffsetKey = QStringLiteral("relativeOffset");
const QString KQStatusStreamViewController::kPossibleRowKey = QStringLiteral("possibleRow");

namespace {
const foundation::ClassRegistration<KQStatusStreamViewController> reg("KQStatusStreamViewController");
const QString kStreamKey = QStringLiteral("status_stream");
const QString kDisablesRefreshingKey = QStringLiteral("disables_automatic_refreshing");
const QString kDerepeaterKey = QStringLiteral("enables_avatar_derepeater");
const QString kUnreadbarKey = QStringLiteral("enables_unreadbar");

// Numbers only: a saved value of another kind is ignored.
bool isNumber(const QVariant &v) {
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isSender(const foundation::Notification &n, const std::shared_ptr<PliroStream> &stream) {
    return stream && n.object && n.object.get() == static_cast<const foundation::Object *>(stream.get());
}

std::optional<int64_t> integerOf(const QVariant &v) {
    if (!v.isValid() || !isNumber(v)) return std::nullopt;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return int64_t(n);
}
} // namespace

KQStatusStreamViewController::KQStatusStreamViewController() = default;

KQStatusStreamViewController::KQStatusStreamViewController(const KQStatusStreamViewController &other)
    : KQStatusListViewController(other), PMAutomaticRefreshing(other), PUITableViewPinchPreview(other),
      disablesAutomaticRefreshing_(other.disablesAutomaticRefreshing_),
      enablesAvatarDerepeater_(other.enablesAvatarDerepeater_), enablesUnreadbar_(other.enablesUnreadbar_) {
    setStatusStream(other.statusStream_);
}

KQStatusStreamViewController::~KQStatusStreamViewController() {
    observers_.clear();
    if (unreadBar_) unreadBar_->removeFromSuperview();
}

std::shared_ptr<KQStatusStreamViewController> KQStatusStreamViewController::sharedStreamSelf() {
    return std::static_pointer_cast<KQStatusStreamViewController>(sharedSelf());
}

// --- the stream -----------------------------------------------------------------------------

void KQStatusStreamViewController::setStatusStream(const std::shared_ptr<PliroStream> &stream) {
    statusStream_ = stream;
    pendingNewerCount_ = 0;
    setStatuses(stream ? stream->statuses() : nullptr);
}

std::shared_ptr<PliroConcreteStatusesStream> KQStatusStreamViewController::concreteStatusStream() const {
    return std::dynamic_pointer_cast<PliroConcreteStatusesStream>(statusStream_);
}

uint64_t KQStatusStreamViewController::viewedMostRecentID() const {
    return statusStream_ ? statusStream_->viewedMostRecentID() : 0;
}

void KQStatusStreamViewController::setViewedMostRecentID(uint64_t statusID) {
    if (statusStream_) statusStream_->setViewedMostRecentID(statusID);
}

std::shared_ptr<PliroRequestError> KQStatusStreamViewController::loadingError() const {
    auto concrete = concreteStatusStream();
    if (!concrete) return nullptr;
    if (auto older = concrete->loadOlderError()) return older;
    return concrete->hasData() ? nullptr : concrete->loadNewerError();
}

QString KQStatusStreamViewController::unreadBarHintFormat() const {
    return foundation::localized("%@ New Statuses");
}

bool KQStatusStreamViewController::canPullToRefresh() const {
    return statusStream_ && statusStream_->canLoadNewer();
}

void KQStatusStreamViewController::loadNewer() {
    if (statusStream_) statusStream_->loadNewer();
}

void KQStatusStreamViewController::loadOlder() {
    if (statusStream_) statusStream_->loadOlder();
}

void KQStatusStreamViewController::pullToRefreshViewShouldRefresh(KQPullDownView &) {
    loadNewer();
}

bool KQStatusStreamViewController::scrollToTopAutomatically() {
    return foundation::UserDefaults::standard().boolForKey(KQScrollToTopAutomaticallyDefaultsKey);
}

// --- rows shown -------------------------------------------------------------------------------

void KQStatusStreamViewController::tableWillReload() {
    // Newer statuses waiting for their insertion are not rows yet.
    const auto &list = *statuses();
    const size_t skip = std::min(size_t(pendingNewerCount_), list.size());
    setShownStatuses(PliroStatusList(list.begin() + qsizetype(skip), list.end()));
}

qint64 KQStatusStreamViewController::numberOfRowsInSection(qint64 section) {
    const qint64 rows = KQStatusListViewController::numberOfRowsInSection(section);
    if (section != dataSection()) return rows;
    auto concrete = concreteStatusStream();
    return concrete ? std::min<qint64>(rows, std::max<int64_t>(concrete->maxCount(), 0)) : rows;
}

double KQStatusStreamViewController::heightForRow(toolkit::TableView &table, const IndexPath &p) {
    if (p.section == loadingSection()) return loadingError() ? kErrorLoadingRowHeight : kLoadingRowHeight;
    return KQStatusListViewController::heightForRow(table, p);
}

std::shared_ptr<toolkit::TableViewCell> KQStatusStreamViewController::loadingCell(toolkit::TableView &table) {
    auto cell = KQStatusListViewController::loadingCell(table);
    if (auto end = std::dynamic_pointer_cast<PUITableViewEndCell>(cell)) {
        const bool ended = statusStream_ && statusStream_->isStreamEnded();
        end->setIsEnded(ended);
        end->setLoading(!ended);
        end->setError(loadingError());
    }
    return cell;
}

void KQStatusStreamViewController::willDisplayCell(toolkit::TableView &, toolkit::TableViewCell &cell,
                                                   const IndexPath &p) {
    if (tilingBeforeRestore_) return;
    if (p.section == loadingSection()) {
        if (statusStream_ && !statusStream_->isStreamEnded() && statusStream_->hasData())
            statusStream_->loadOlder();
        return;
    }
    if (p.section != dataSection()) return;
    auto *statusCell = dynamic_cast<KQStatusCell *>(&cell);
    if (!statusCell || !statusCell->status()) return;
    const auto status = statusCell->status();
    if (status->sid() > viewedMostRecentID()) {
        setViewedMostRecentID(status->sid());
        status->setWasSeen(true);
        updateStatusesUnreadCounterWithLastReadedStatus(status);
    }
    if (p.row == 0)
        NotificationCenter::defaultCenter().post(StreamViewDidReachTopNotification, shared_from_this());
}

void KQStatusStreamViewController::didClickRow(toolkit::TableView &table, const IndexPath &p,
                                               const toolkit::Event &event) {
    if (p.section != loadingSection() || event.clickCount() < 2 || !statusStream_) return;
    statusStream_->retryLoadOlder();
    table.reloadData();
}

// --- stream events ------------------------------------------------------------------------------

void KQStatusStreamViewController::observeStreams() {
    observers_.clear();
    std::weak_ptr<KQStatusStreamViewController> weak = sharedStreamSelf();
    auto &center = NotificationCenter::defaultCenter();
    auto bind = [weak](void (KQStatusStreamViewController::*handler)(const foundation::Notification &)) {
        return [weak, handler](const foundation::Notification &n) {
            if (auto self = weak.lock()) ((*self).*handler)(n);
        };
    };
    observers_.push_back(
        center.addObserver(PliroStatusStreamDidReceiveNewStatusesNotificationKey, nullptr,
                           bind(&KQStatusStreamViewController::didReceiveNewStatusesNotification)));
    observers_.push_back(
        center.addObserver(PliroStatusStreamDidReceiveRequestErrorNotificationKey, nullptr,
                           bind(&KQStatusStreamViewController::didReceiveRequestErrorNotification)));
    observers_.push_back(
        center.addObserver(PliroStatusStreamDidRemoveStatusNotificationKey, nullptr,
                           bind(&KQStatusStreamViewController::didRemoveStatusNotification)));
    observers_.push_back(
        center.addObserver(KQStatusStreamUnreadBarDidChangeCountNotification, nullptr,
                           bind(&KQStatusStreamViewController::unreadBarDidChangeCountNotification)));
}

void KQStatusStreamViewController::didReceiveNewStatusesNotification(const foundation::Notification &n) {
    if (!isSender(n, statusStream_)) return;
    const auto type = integerOf(n.userInfo.value(PliroStatusStreamNotificationAddingTypeKey));
    auto array = foundation::fromVariantAs<foundation::ObjectArray>(
        n.userInfo.value(PliroStatusStreamNotificationStatusesArrayKey));
    if (!type || !array) return;
    PliroStatusList statuses;
    for (const auto &item : array->items())
        if (auto status = std::dynamic_pointer_cast<PliroBaseStatus>(item)) statuses.push_back(status);
    statusesStreamDidReceiveNewStatuses(*statusStream_, statuses, *type);
}

void KQStatusStreamViewController::didReceiveRequestErrorNotification(const foundation::Notification &n) {
    if (!isSender(n, statusStream_)) return;
    auto error = foundation::fromVariantAs<PliroRequestError>(
        n.userInfo.value(PliroStatusStreamNotificationRequestErrorKey));
    statusesStreamDidReceiveRequestError(*statusStream_, error);
}

void KQStatusStreamViewController::didRemoveStatusNotification(const foundation::Notification &n) {
    if (!isSender(n, statusStream_)) return;
    auto status = foundation::fromVariantAs<PliroBaseStatus>(
        n.userInfo.value(PliroStatusStreamNotificationBaseStatusKey));
    const auto index = integerOf(n.userInfo.value(PliroStatusStreamNotificationStatusIndexKey));
    statusesStreamDidRemoveStatus(*statusStream_, status, index.value_or(-1));
}

void KQStatusStreamViewController::statusesStreamDidReceiveNewStatuses(PliroStream &stream,
                                                                       const PliroStatusList &statuses,
                                                                       int64_t addingType) {
    std::weak_ptr<KQStatusStreamViewController> weak = sharedStreamSelf();
    auto table = tableView();
    switch (addingType) {
    case PliroConcreteStatusesStream::AddingNewer:
        if (!statuses.empty()) {
            const uint64_t count = statuses.size();
            pendingNewerCount_ += count;
            foundation::dispatch::after(kInsertionDelay, [weak, count] {
                if (auto self = weak.lock()) self->pushNewRowsWithCount(count);
            });
        } else {
            foundation::dispatch::after(kInsertionDelay, [weak] {
                auto self = weak.lock();
                if (self && self->tableView()) self->tableView()->finishedLoadingNewer();
            });
        }
        break;
    case PliroConcreteStatusesStream::AddingOlder:
        if (stream.statuses()->size() > statuses.size()) {
            if (table) PUITableViewAdditions::appendNewRows(*table);
        } else if (canPullToRefresh()) {
            foundation::dispatch::after(kInsertionDelay, [weak] {
                if (auto self = weak.lock()) self->reloadAndTryToRestoreScrollPosition();
            });
        } else {
            reloadAndTryToRestoreScrollPosition();
        }
        break;
    default: // a filled gap: nothing here
        break;
    }
}

void KQStatusStreamViewController::pushNewRowsWithCount(uint64_t count) {
    pendingNewerCount_ -= std::min(pendingNewerCount_, count);
    auto table = tableView();
    if (!table) return;
    const auto first = PUITableViewAdditions::indexPathForVisibleRow(*table);
    if (!findMode()) PUITableViewAdditions::pushNewRowsWithCount(*table, count, dataSection());
    table->finishedLoadingNewer();
    for (const auto &cell : table->visibleCells())
        if (auto statusCell = std::dynamic_pointer_cast<KQStatusCell>(cell)) statusCell->setWasSeened();
    updateStatusesUnreadCounterWithLastReadedStatus(nullptr);
    if (scrollToTopAutomatically() && first && first->section == 0 && first->row == 0)
        table->scrollToTop(true);
}

void KQStatusStreamViewController::statusesStreamDidRemoveStatus(PliroStream &,
                                                                 const std::shared_ptr<PliroBaseStatus> &,
                                                                 int64_t) {
    if (auto table = tableView()) PUITableViewAdditions::appendNewRows(*table);
}

void KQStatusStreamViewController::statusesStreamDidReceiveRequestError(
    PliroStream &, const std::shared_ptr<PliroRequestError> &) {
    if (auto concrete = concreteStatusStream()) concrete->markAtEnd();
    auto table = tableView();
    if (!table) return;
    table->finishedLoadingNewer();
    // The loading row shows the error (and its height) at once; no row moves.
    PUITableViewAdditions::appendNewRows(*table);
}

// --- unread bar ------------------------------------------------------------------------------------

void KQStatusStreamViewController::updateStatusesUnreadCounterWithLastReadedStatus(
    const std::shared_ptr<PliroBaseStatus> &given) {
    auto status = given;
    auto concrete = concreteStatusStream();
    if (!status) {
        if (!concrete) return;
        status = concrete->viewedMostRecentStatus();
        if (!status) return;
    }
    const auto &list = *statuses();
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const auto &s) { return s && s->sid() == status->sid(); });
    if (it == list.end()) return;
    const int64_t count = int64_t(it - list.begin()) - (concrete ? concrete->topStatusesCount() : 0);
    std::weak_ptr<KQStatusStreamViewController> weak = sharedStreamSelf();
    foundation::dispatch::mainAsync([weak, count] {
        if (auto self = weak.lock()) self->updateStatusesUnreadCounterWithCount(count);
    });
}

int64_t KQStatusStreamViewController::currentUnreadCount() const {
    return unreadBar_ ? unreadBar_->unreadCount() : 0;
}

Rect KQStatusStreamViewController::unreadBarHiddenFrame() const {
    auto v = const_cast<KQStatusStreamViewController *>(this)->view();
    const Rect b = v->bounds();
    return Rect(0, b.height() - toolbarViewHeight(), b.width(), unreadBarHeight());
}

Rect KQStatusStreamViewController::unreadBarVisibleFrame() const {
    auto v = const_cast<KQStatusStreamViewController *>(this)->view();
    const Rect b = v->bounds();
    return Rect(0, b.height() - toolbarViewHeight() - unreadBarHeight(), b.width(), unreadBarHeight());
}

void KQStatusStreamViewController::updateStatusesUnreadCounterWithCount(int64_t count, bool needsNotifies) {
    if (!isViewLoaded()) return;
    const bool wanted = !findMode() && enablesUnreadbar_ && count > 0;
    auto v = view();
    if (wanted) {
        bool made = false;
        if (!unreadBar_) {
            made = true;
            unreadBar_ = std::make_shared<PMTimelineStatusesUnreadBar>(Rect());
            unreadBar_->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleBottomMargin);
            unreadBar_->setHintFormat(unreadBarHintFormat());
            std::weak_ptr<KQStatusStreamViewController> weak = sharedStreamSelf();
            unreadBar_->addAction(
                [weak](toolkit::Control &) {
                    if (auto self = weak.lock()) self->unreadBarPressed();
                },
                toolkit::Control::MouseUpInside);
            auto bar = toolbar();
            if (toolbarViewHeight() != 0 && bar && bar->superview() == v)
                v->insertSubviewBelow(unreadBar_, bar.get());
            else if (auto table = tableView(); table && table->superview() == v)
                v->insertSubviewAbove(unreadBar_, table.get());
            else
                v->addSubview(unreadBar_);
        }
        if (unreadBar_->unreadCount() != count) {
            unreadBar_->setUnreadCount(count);
            if (needsNotifies) {
                NotificationCenter::defaultCenter().post(KQStatusStreamUnreadBarDidChangeCountNotification,
                                                         statusStream_);
                if (auto *delegate = PUIApplicationDelegate::currentDelegate())
                    delegate->updateDockUnreadCount();
            }
        }
        if (made && unreadBar_) {
            auto bar = unreadBar_;
            toolkit::LayerTransaction::perform([&] { bar->setFrame(unreadBarHiddenFrame()); });
            const Rect visible = unreadBarVisibleFrame();
            toolkit::ViewAnimation::animate(kUnreadBarSlideDuration, [&] { bar->setFrame(visible); });
        }
        return;
    }
    if (!unreadBar_) return;
    auto bar = std::move(unreadBar_);
    unreadBar_.reset();
    const Rect hidden = unreadBarHiddenFrame();
    toolkit::ViewAnimation::animate(
        kUnreadBarSlideDuration, [&] { bar->setFrame(hidden); }, [bar](bool) { bar->removeFromSuperview(); });
    if (needsNotifies)
        NotificationCenter::defaultCenter().post(KQStatusStreamUnreadBarDidChangeCountNotification,
                                                 statusStream_);
}

void KQStatusStreamViewController::unreadBarDidChangeCountNotification(const foundation::Notification &n) {
    if (postingUnreadChange_ || !isSender(n, statusStream_)) return;
    if (auto concrete = concreteStatusStream())
        updateStatusesUnreadCounterWithCount(concrete->unreadCount(), false);
}

void KQStatusStreamViewController::unreadBarPressed() {
    scrollToTopWithHumanity();
}

void KQStatusStreamViewController::scrollToTopWithHumanity() {
    auto concrete = concreteStatusStream();
    const int64_t unread = concrete ? concrete->unreadCount() : 0;
    auto table = tableView();
    if (unread <= 0 || !table) {
        scrollToTop();
        return;
    }
    // The oldest unread row, clamped to the rows shown.
    const qint64 rows = table->numberOfRowsInSection(dataSection());
    if (rows <= 0) return;
    const qint64 row = std::clamp<qint64>(unread + concrete->topStatusesCount() - 1, 0, rows - 1);
    table->scrollToRow(IndexPath(dataSection(), row), toolkit::TableView::ScrollPosition::ToVisible, true);
}

// --- reading position ---------------------------------------------------------------------------------

void KQStatusStreamViewController::saveScrollPosition() {
    auto table = tableView();
    if (!table || !statusStream_ || !statusStream_->hasData()) return;
    const QString name = statusStream_->autosaveName();
    if (name.isEmpty()) return;
    const auto first = PUITableViewAdditions::indexPathForVisibleRow(*table);
    if (!first || first->section != dataSection()) return;
    auto status = statusAtIndexPath(*first);
    if (!status) return;
    SaveScrollPosition record;
    record.possibleRow = uint64_t(first->row);
    record.statusID = status->sid();
    record.relativeOffset = PUITableViewAdditions::relativeOffset(*table);
    setSaveScrollPositionRecord(record);
    foundation::UserDefaults::standard().setDictionary(
        {{kStatusIDKey, QVariant::fromValue<qint64>(qint64(record.statusID))},
         {kRelativeOffsetKey, record.relativeOffset},
         {kPossibleRowKey, QVariant::fromValue<qint64>(qint64(record.possibleRow))}},
        name);
}

void KQStatusStreamViewController::scrollViewDidScroll(toolkit::ScrollView &scrollView) {
    KQStatusListViewController::scrollViewDidScroll(scrollView);
    // Scrolls while the rows reload are the restore's own.
    if (positionSave_ || isReloading()) return;
    std::weak_ptr<KQStatusStreamViewController> weak = sharedStreamSelf();
    positionSave_ =
        foundation::Timer::scheduled(kReadingPositionSaveDelay, false, [weak](foundation::Timer &) {
            auto self = weak.lock();
            if (!self) return;
            self->positionSave_.reset();
            self->saveScrollPosition();
        });
}

void KQStatusStreamViewController::reloadAndTryToRestoreScrollPosition() {
    auto table = tableView();
    if (!table) return;
    table->finishedLoadingNewer();
    const QString name = statusStream_ ? statusStream_->autosaveName() : QString();
    const QVariantMap saved =
        name.isEmpty() ? QVariantMap() : foundation::UserDefaults::standard().dictionaryForKey(name);
    setIsReloading(true);
    tableWillReload(); // the rows' copy first: the saved row is looked up in it
    const qint64 count = numberOfRowsInSection(dataSection());
    if (!saved.isEmpty() && count > 0) {
        const int64_t possible = integerOf(saved.value(kPossibleRowKey)).value_or(0);
        qint64 row = std::clamp<qint64>(std::clamp<int64_t>(possible, INT32_MIN, INT32_MAX), 0, count - 1);
        const auto rawOffset = saved.value(kRelativeOffsetKey);
        double offset = isNumber(rawOffset) ? rawOffset.toDouble() : 0;
        if (!std::isfinite(offset)) offset = 0;
        const auto id = integerOf(saved.value(kStatusIDKey));
        const auto &shown = shownStatuses();
        if (!id || !shown[size_t(row)] || shown[size_t(row)]->sid() != uint64_t(*id)) {
            const int64_t index = id ? statusStream_->statuseIndexByID(uint64_t(*id)) : PliroStream::NotFound;
            if (index >= 0 && index < count && id && shown[size_t(index)] &&
                shown[size_t(index)]->sid() == uint64_t(*id)) {
                row = index;
            } else {
                row = 0;
                offset = 0;
            }
        }
        table->reloadDataMaintainingVisibleIndexPath(IndexPath(dataSection(), row), -offset);
    } else {
        table->reloadDataMaintainingVisibleIndexPath(IndexPath(0, 0), 0);
    }
    setIsReloading(false);
    updateStatusesUnreadCounterWithLastReadedStatus(nullptr);
}

// --- screen ----------------------------------------------------------------------------------------------

void KQStatusStreamViewController::viewDidLoad() {
    // The list's first reload tiles the rows at the top before the saved position is
    // restored: they were never in view, and raise nothing.
    tilingBeforeRestore_ = statusStream_ && statusStream_->hasData();
    KQStatusListViewController::viewDidLoad();
    tilingBeforeRestore_ = false;
    observeStreams();
    if (statusStream_ && statusStream_->hasData()) reloadAndTryToRestoreScrollPosition();
    // enablesAvatarDerepeater is kept for the archive: no table de-repeats avatars.
    if (enablesPinchPreview())
        pinchPreviewController_ = PUITableViewPinchPreviewController::create(tableView(), sharedStreamSelf());
}

bool KQStatusStreamViewController::isFirstRowAtTop() const {
    auto table = tableView();
    const auto first = table ? PUITableViewAdditions::indexPathForVisibleRow(*table) : std::nullopt;
    return first && first->section == 0 && first->row == 0;
}

void KQStatusStreamViewController::viewDidAppear(bool animated) {
    if (statusStream_) {
        if (statusStream_->hasData()) {
            if (isFirstRowAtTop())
                NotificationCenter::defaultCenter().post(StreamViewDidReachTopNotification,
                                                         shared_from_this());
        } else {
            // Shown and still empty: its first page goes ahead of background loads.
            PliroHTTPRequest::UrgentScope urgent;
            statusStream_->loadNewer();
        }
    }
    KQStatusListViewController::viewDidAppear(animated);
}

void KQStatusStreamViewController::viewWillDisappear(bool animated) {
    if (positionSave_) {
        positionSave_->invalidate();
        positionSave_.reset();
    }
    saveScrollPosition();
    if (statusStream_) statusStream_->setCacheTime(foundation::Clock::timeIntervalSinceReferenceDate());
    KQStatusListViewController::viewWillDisappear(animated);
}

void KQStatusStreamViewController::didExitFindMode() {
    KQStatusListViewController::didExitFindMode();
    updateStatusesUnreadCounterWithLastReadedStatus(nullptr);
}

// --- row preview ------------------------------------------------------------------------------------------

bool KQStatusStreamViewController::pinchPreviewControllerWillStartPreviewForCell(
    PUITableViewPinchPreviewController &, const std::shared_ptr<toolkit::TableViewCell> &cell) {
    return std::dynamic_pointer_cast<KQStatusCell>(cell) != nullptr;
}

foundation::ObjectRef KQStatusStreamViewController::pinchPreviewControllerUniqueIdentifierForCell(
    PUITableViewPinchPreviewController &, const std::shared_ptr<toolkit::TableViewCell> &cell) {
    auto statusCell = std::dynamic_pointer_cast<KQStatusCell>(cell);
    Q_ASSERT_X(statusCell, "KQStatusStreamViewController",
               "Cell must be a KQStatusCell, Check -pinchPreviewController:willStartPreviewForCell:");
    return statusCell ? statusCell->status() : nullptr;
}

Rect KQStatusStreamViewController::pinchPreviewControllerFrameOfCellWithUniqueIdentifier(
    PUITableViewPinchPreviewController &, const foundation::ObjectRef &identifier) {
    auto status = std::dynamic_pointer_cast<PliroBaseStatus>(identifier);
    auto table = tableView();
    if (!status || !table) return Rect();
    // While the find bar is open the rows are the filtered statuses, in section 0.
    const auto &shown = findMode() ? filteredStatus() : shownStatuses();
    const qint64 section = findMode() ? 0 : dataSection();
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i] && shown[i]->sid() == status->sid() && table->isValid(IndexPath(section, qint64(i))))
            return table->rectForRow(IndexPath(section, qint64(i)));
    return Rect();
}

std::shared_ptr<PUIViewController> KQStatusStreamViewController::pinchPreviewControllerViewControllerForCell(
    PUITableViewPinchPreviewController &, const std::shared_ptr<toolkit::TableViewCell> &cell) {
    auto statusCell = std::dynamic_pointer_cast<KQStatusCell>(cell);
    auto status = statusCell ? statusCell->status() : nullptr;
    if (!status || !canViewConversation(*status)) return nullptr;
    if (auto plain = std::dynamic_pointer_cast<PliroStatus>(status)) {
        auto preview = std::make_shared<PMRepliesPreviewViewController>();
        preview->setTitle(foundation::localized("Replies"));
        preview->setStatus(plain);
        preview->setAccount(account());
        preview->setNeedsSeparator(true);
        return preview;
    }
    auto comment = std::dynamic_pointer_cast<PliroComment>(status);
    if (!comment || !comment->canHaveConversation()) return nullptr;
    auto stream = std::make_shared<PliroCommentConversationStream>();
    stream->setAccount(account());
    stream->setSourceComment(comment);
    auto preview = std::make_shared<PMRepliesPreviewViewController>();
    preview->setStatusStream(stream);
    preview->setAccount(account());
    return preview;
}

// --- archive and copy
// ----------------------------------------------------------------------------------------

std::shared_ptr<toolkit::ViewController> KQStatusStreamViewController::copy() const {
    const_cast<KQStatusStreamViewController *>(this)->saveScrollPosition();
    return std::make_shared<KQStatusStreamViewController>(*this);
}

void KQStatusStreamViewController::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    KQStatusListViewController::encodeWithCoder(coder);
    coder.encodeObject(statusStream_, kStreamKey);
    coder.encodeBool(disablesAutomaticRefreshing_, kDisablesRefreshingKey);
    coder.encodeBool(enablesAvatarDerepeater_, kDerepeaterKey);
    coder.encodeBool(enablesUnreadbar_, kUnreadbarKey);
}

foundation::ObjectRef KQStatusStreamViewController::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                                  foundation::ObjectRef self) {
    self = KQStatusListViewController::initWithCoder(coder, self);
    if (!self) return nullptr;
    auto stream = coder.decodeObjectOf<PliroStream>(kStreamKey);
    if (!stream) return nullptr;
    setStatusStream(stream);
    disablesAutomaticRefreshing_ = coder.decodeBool(kDisablesRefreshingKey);
    enablesAvatarDerepeater_ = coder.decodeBool(kDerepeaterKey);
    enablesUnreadbar_ = coder.decodeBool(kUnreadbarKey);
    return self;
}
