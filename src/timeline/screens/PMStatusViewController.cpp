/*
 * Shows one status in a table section of its own, followed by its replies, reposts or, for some
 * accounts, likes. The stream getters create a stream on first use and keep it, so going back to a
 * segment finds the same stream with its data. Table callbacks first test for the status row and
 * pass the other rows to the base classes. Archiving stores the status, and restoring rebuilds the
 * segment's stream around it. The status and the account both have to be in place before the
 * getters return anything new.
 */
#include "PMStatusViewController.h"

#include "ClassRegistry.h"
#include "KQStatusCell.h"
#include "KeyedArchiver.h"
#include "LocalizedStrings.h"
#include "PliroAccount.h"
#include "PliroLikesStream.h"
#include "PliroRepliesStream.h"
#include "PliroRepostsStream.h"
#include "PliroStatus.h"

#include <algorithm>

using toolkit::IndexPath;

namespace {
const foundation::ClassRegistration<PMStatusViewController> reg("PMStatusViewController");
const QString kStatusKey = QStringLiteral("status");
const QString kBaseStatusCellIdentifier = QStringLiteral("PMStatusViewControllerBaseStatus");
} // namespace

PMStatusViewController::PMStatusViewController() = default;

// Shares the status and the streams already made with the original, so the copy need not load them
// again. The weak reference to the status cell is left behind, since that cell belongs to the
// original's table.
PMStatusViewController::PMStatusViewController(const PMStatusViewController &other)
    : PMSegmentedStatusStreamViewController(other), status_(other.status_),
      repliesStream_(other.repliesStream_), repostsStream_(other.repostsStream_),
      likesStream_(other.likesStream_) {
    // Keeps the index within the segments on offer: index 2 with two segments becomes 1. A virtual
    // call in a constructor runs this class's numberOfSegments, even while a subclass is being
    // built.
    setCurrentSegmentIndex(
        std::clamp<int64_t>(currentSegmentIndex(), 0, std::max<int64_t>(numberOfSegments() - 1, 0)));
}

std::shared_ptr<PliroRepliesStream> PMStatusViewController::repliesStream() {
    // Nothing is stored while the status or account is missing, so a later call tries again once
    // both are there.
    if (!repliesStream_ && status_)
        if (auto a = account()) repliesStream_ = a->repliesStreamForStatus(status_);
    return repliesStream_;
}

std::shared_ptr<PliroRepostsStream> PMStatusViewController::repostsStream() {
    if (!repostsStream_ && status_)
        if (auto a = account()) repostsStream_ = a->repostsStreamForStatus(status_);
    return repostsStream_;
}

std::shared_ptr<PliroLikesStream> PMStatusViewController::likesStream() {
    if (!likesStream_ && status_)
        if (auto a = account()) likesStream_ = a->likesStreamForStatus(status_);
    return likesStream_;
}

QString PMStatusViewController::unreadBarHintFormat() const {
    return foundation::localized("%@ New Comments");
}

std::shared_ptr<PliroStream> PMStatusViewController::statusStreamForSegmentAtIndex(int64_t index) {
    // Handing back the current stream makes a switch of segment or a new account leave it bound
    // until there is a status.
    if (!status_) return statusStream();
    if (index == 0) return repliesStream();
    if (index == 1) return repostsStream();
    // Tests the number of segments again, so index 2 yields no likes stream for an account that is
    // not offered that segment.
    if (index == 2 && numberOfSegments() == 3) return likesStream();
    return nullptr;
}

int64_t PMStatusViewController::numberOfSegments() const {
    auto a = account();
    // Worked out on each call, so the number can change with the account. No account means two
    // segments.
    return a && a->superpowerAuthorized() ? 3 : 2;
}

QString PMStatusViewController::segmentTitle(int64_t row) const {
    switch (row) {
    case 0:
        return foundation::localized("Comments");
    case 1:
        return foundation::localized("Reposts");
    case 2:
        return numberOfSegments() == 3 ? foundation::localized("Likes") : QString();
    default:
        return QString();
    }
}

void PMStatusViewController::viewDidAppear(bool animated) {
    // updateWithCurrentSegment also ends in this method, so a segment opened for the first time
    // starts loading here. One that already has data is not loaded again.
    if (auto stream = statusStream(); stream && !stream->hasData()) stream->loadOlder();
    PMSegmentedStatusStreamViewController::viewDidAppear(animated);
}

// --- the table

bool PMStatusViewController::isBaseStatusRow(const IndexPath &p) const {
    // False throughout when a subclass hides the section, so the first row of the data is not
    // mistaken for the status.
    return showsBaseStatusSection() && p.section == kBaseStatusSection;
}

qint64 PMStatusViewController::numberOfSectionsInTableView(toolkit::TableView &table) {
    // Adds the sections that come before the data to the base's own count.
    return PMSegmentedStatusStreamViewController::numberOfSectionsInTableView(table) + firstDataSection();
}

qint64 PMStatusViewController::numberOfRowsInSection(toolkit::TableView &table, qint64 section) {
    // The section exists even without a status and is then empty, so the sections after it keep
    // their numbers.
    if (showsBaseStatusSection() && section == kBaseStatusSection) return status_ ? 1 : 0;
    // Names KQStatusListViewController directly, which passes by any override in the classes
    // between.
    return KQStatusListViewController::numberOfRowsInSection(table, section);
}

double PMStatusViewController::heightForRow(toolkit::TableView &table, const IndexPath &p) {
    if (isBaseStatusRow(p)) return status_ ? heightForBaseStatus(table, *status_) : 0;
    return PMSegmentedStatusStreamViewController::heightForRow(table, p);
}

std::shared_ptr<toolkit::TableViewCell> PMStatusViewController::cellForRow(toolkit::TableView &table,
                                                                           const IndexPath &p) {
    if (!isBaseStatusRow(p)) return PMSegmentedStatusStreamViewController::cellForRow(table, p);
    // The separate identifier keeps this cell out of the ordinary rows' reuse, where its permanent
    // controls and hidden replies button would otherwise turn up.
    auto cell = std::dynamic_pointer_cast<KQStatusCell>(table.dequeueReusableCell(kBaseStatusCellIdentifier));
    if (!cell) cell = KQStatusCell::create(kBaseStatusCellIdentifier);
    setUpStatusCell(*cell, status_);
    // These settings follow the common set-up so that they have the last word over what it chose.
    cell->setIsSpecial(true);
    cell->setViewRepliesButtonHidden(true);
    cell->setAlwaysShowsControls(true);
    // Remembered so that the pinch preview can tell this cell from the others.
    baseStatusCell_ = cell;
    return cell;
}

void PMStatusViewController::willDisplayCell(toolkit::TableView &table, toolkit::TableViewCell &cell,
                                             const IndexPath &p) {
    // The status row is not part of the stream, so the base's handling of displayed rows is
    // skipped for it.
    if (isBaseStatusRow(p)) return;
    PMSegmentedStatusStreamViewController::willDisplayCell(table, cell, p);
}

void PMStatusViewController::didClickRow(toolkit::TableView &table, const IndexPath &p,
                                         const toolkit::Event &e) {
    // This screen already shows the status, so a click on its row opens nothing.
    if (isBaseStatusRow(p)) return;
    PMSegmentedStatusStreamViewController::didClickRow(table, p, e);
}

bool PMStatusViewController::canViewConversation(const PliroBaseStatus &status) const {
    // Compares IDs rather than objects, since the same status may be held in two instances.
    // Without a status of its own the screen allows any.
    return !status_ || status.sid() != status_->sid();
}

bool PMStatusViewController::pinchPreviewControllerWillStartPreviewForCell(
    PUITableViewPinchPreviewController &controller, const std::shared_ptr<toolkit::TableViewCell> &cell) {
    // The cell is held weakly, so lock gives null once it is gone. Testing the argument first
    // keeps two nulls from counting as a match.
    if (cell && cell == baseStatusCell_.lock()) return false;
    return PMSegmentedStatusStreamViewController::pinchPreviewControllerWillStartPreviewForCell(controller,
                                                                                                cell);
}

// --- archive and copy

std::shared_ptr<toolkit::ViewController> PMStatusViewController::copy() const {
    // Saved first so that the copy starts from the position the reader has now.
    const_cast<PMStatusViewController *>(this)->saveScrollPosition();
    return std::make_shared<PMStatusViewController>(*this);
}

void PMStatusViewController::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PMSegmentedStatusStreamViewController::encodeWithCoder(coder);
    // Written even when null; initWithCoder refuses an archive that yields no status.
    coder.encodeObject(status_, kStatusKey);
}

foundation::ObjectRef PMStatusViewController::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                            foundation::ObjectRef self) {
    // The base restores first, because the code below looks at the stream it leaves bound.
    self = PMSegmentedStatusStreamViewController::initWithCoder(coder, self);
    if (!self) return nullptr;
    status_ = coder.decodeObjectOf<PliroStatus>(kStatusKey);
    if (!status_) return nullptr;
    // The archived stream is the first segment's when it is this status's replies.
    if (auto replies = std::dynamic_pointer_cast<PliroRepliesStream>(statusStream()))
        if (replies->baseStatus() && replies->baseStatus()->sid() == status_->sid()) repliesStream_ = replies;
    // Segment 0 gets the archived stream if it was taken over above, as repliesStream returns a
    // stream it already holds. Otherwise the getter asks the account for one.
    setStatusStream(statusStreamForSegmentAtIndex(currentSegmentIndex()));
    return self;
}
