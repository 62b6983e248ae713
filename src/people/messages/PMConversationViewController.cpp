/*
 * Shows a conversation as table rows, with counts, heights and cells read directly from its
 * message vector. Loading the view fills the table, starts observing updates and asks the
 * account's manager to stream, and destruction gives up both. An update for this conversation adds
 * rows, scrolls to the end and marks it read. The account must be set before the view loads,
 * because streaming is requested nowhere else. Clicked text ranges and the reply button lead out
 * to other screens and windows.
 */
#include "PMConversationViewController.h"

#include "ClassRegistry.h"
#include "DrawingContext.h"
#include "Image.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "KQEventHandler.h"
#include "KQPullToRefreshTableView.h"
#include "PMComposition.h"
#include "PMMessageCell.h"
#include "PUIAttributedTextRenderer.h"
#include "PUIBarButtonItem.h"
#include "PUIColumnContainer.h"
#include "PUIDrawingFunctions.h"
#include "PUITableViewAdditions.h"
#include "PUIToolbarItem.h"
#include "PUIToolbarView.h"
#include "PUIViewGeometry.h"
#include "PliroAccount.h"
#include "PliroDirectMessage.h"
#include "PliroDirectMessageConversation.h"
#include "PliroDirectMessagesConversationManager.h"
#include "PliroUser.h"
#include "TextUtils.h"
#include "ViewAnimation.h"

using foundation::Rect;
using toolkit::IndexPath;

namespace {
const foundation::ClassRegistration<PMConversationViewController> reg("PMConversationViewController");
const QString kMessageCellIdentifier = QStringLiteral("PMMessageCell");
} // namespace

PMConversationViewController::PMConversationViewController() {
    // Set before the view loads, because viewDidLoad puts the reply button into the toolbar.
    setShowsToolbar(true);
}

// The streaming fields and the observer token keep their defaults. Copying the flag would let the
// copy end a request that only the original had made.
PMConversationViewController::PMConversationViewController(const PMConversationViewController &other)
    : PMSearchableTableViewController(other), PUIActiveRangeHandler(other), PUIAccountViewController(other),
      account_(other.account_), conversation_(other.conversation_) {}

PMConversationViewController::~PMConversationViewController() {
    updateObserver_.reset();
    endStreamingIfRequested();
}

void PMConversationViewController::endStreamingIfRequested() {
    // The flag pairs one endStreaming with one requestStreaming, and clearing it makes a second
    // call do nothing. If the manager is already gone there is nothing to end.
    if (!requestedStreaming_) return;
    requestedStreaming_ = false;
    // The manager that was asked, never one the account made since.
    if (auto manager = streamingManager_.lock()) manager->endStreaming();
    streamingManager_.reset();
}

void PMConversationViewController::setConversation(
    const std::shared_ptr<PliroDirectMessageConversation> &conversation) {
    conversation_ = conversation;
}

const std::vector<std::shared_ptr<PliroDirectMessage>> &PMConversationViewController::messages() const {
    // Static, so the returned reference stays valid when there is no conversation.
    static const std::vector<std::shared_ptr<PliroDirectMessage>> none;
    return conversation_ ? conversation_->messages() : none;
}

QString PMConversationViewController::title() const {
    const auto user = conversation_ ? conversation_->correspondent() : nullptr;
    return user ? foundation::boundedLine(user->screenName()) : QString();
}

Rect PMConversationViewController::tableViewFrame() const {
    const Rect f = PMSearchableTableViewController::tableViewFrame();
    const double bar = textBarHeight();
    // A bar of 40 would move the origin by 40 and take 40 off the height, leaving the far edge in
    // place. At the present height of 0 the base frame is unchanged.
    return Rect(f.x(), f.y() + bar, f.width(), f.height() - bar);
}

Rect PMConversationViewController::textbarFrame() const {
    // An unloaded screen answers width 0, so that asking for a frame does not load the view.
    const double W =
        isViewLoaded() ? const_cast<PMConversationViewController *>(this)->view()->bounds().width() : 0;
    return Rect(0, 0, W, textBarHeight());
}

void PMConversationViewController::viewDidLoad() {
    PMSearchableTableViewController::viewDidLoad();
    auto v = view();
    v->setDrawingClosure([](toolkit::View &, toolkit::DrawingContext &ctx, const Rect &dirty) {
        PUIFillRectWithHexColor(ctx, 0xEFEFEF, 1, dirty);
    });
    // The fill covers every pixel: its bitmap is copied, not blended.
    v->setOpaque(true);
    auto table = tableView();
    // The table is see-through so that the grey fill of the view behind it shows.
    table->setBackgroundColor(Qt::transparent);
    table->setOpaque(false);
    // A fresh screen opens at the newest message; a copy keeps its place.
    if (initialContentOffset().y == 0) {
        // The rows must be in the table first, since scrollToBottom takes its target from the
        // table's offset range.
        table->reloadData();
        scrollToBottom(false);
    }
    if (auto bar = toolbar()) {
        auto self = std::static_pointer_cast<foundation::Object>(shared_from_this());
        // The button belongs to the screen's own toolbar, so it holds the screen weakly to avoid
        // an ownership cycle.
        auto button = std::make_shared<PUIBarButtonItem>(
            toolkit::Image::named(QStringLiteral("toolbar-reply.png")),
            std::weak_ptr<foundation::Object>(self), [](foundation::Object &target, toolkit::Control &) {
                if (auto *screen = dynamic_cast<PMConversationViewController *>(&target)) screen->reply();
            });
        bar->toolbarItem()->setRightBarButtonItem(button);
    }
    std::weak_ptr<PMConversationViewController> weak =
        std::static_pointer_cast<PMConversationViewController>(shared_from_this());
    // Updates of any conversation arrive here, and the handler picks out its own. The weak pointer
    // keeps the observer from prolonging the screen's life.
    updateObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
        PliroDirectMessageConversation::didUpdateNotification, nullptr,
        [weak](const foundation::Notification &n) {
            if (auto self = weak.lock()) self->conversationMessagesUpdated(n);
        });
    // One request per screen at most. The manager is remembered weakly, so the screen can end
    // streaming on that same manager without keeping it alive.
    if (!requestedStreaming_ && account_)
        if (auto manager = account_->directMessagesManager()) {
            streamingManager_ = manager;
            requestedStreaming_ = true;
            manager->requestStreaming();
        }
}

void PMConversationViewController::viewDidAppear(bool animated) {
    PMSearchableTableViewController::viewDidAppear(animated);
    layoutViewsAnimated(false);
}

void PMConversationViewController::layoutViewsAnimated(bool animated) {
    if (!isViewLoaded()) return;
    auto apply = [this] {
        tableView()->setFrame(tableViewFrame());
        if (auto fade = bottomFadeView()) {
            Rect f = fade->frame();
            // The fade rests on the top edge of the bar, so it moves together with the table.
            fade->setFrame(Rect(f.x(), textBarHeight(), f.width(), f.height()));
        }
    };
    if (animated)
        toolkit::ViewAnimation::animate(kLayoutAnimationDuration, apply, {}, 0,
                                        toolkit::AnimationCurve::EaseOut);
    else
        apply();
}

void PMConversationViewController::scrollToBottom(bool animated) {
    auto table = tableView();
    if (!table) return;
    // The far end of the resting range is the bottom of the content, and the horizontal offset is
    // kept.
    const Rect range = table->restingOffsetRange();
    table->setContentOffset(foundation::Point(table->contentOffset().x, range.maxY()), animated);
}

qint64 PMConversationViewController::numberOfRowsInSection(toolkit::TableView &, qint64 section) {
    return section == 0 ? qint64(messages().size()) : 0;
}

double PMConversationViewController::heightForRow(toolkit::TableView &tableView, const IndexPath &indexPath) {
    const auto &list = messages();
    // An index outside the messages gets height 0 instead of a read past the vector.
    if (indexPath.row < 0 || size_t(indexPath.row) >= list.size()) return 0;
    double h = PMMessageCell::heightForMessage(list[size_t(indexPath.row)], tableView);
    // The first row gets 5 extra points and the last 10. Three messages of 40 give 45, 40 and 50.
    // A single message counts as the first, so it gets 45.
    if (indexPath.row == 0)
        h += 5;
    else if (size_t(indexPath.row) + 1 == list.size())
        h += 10;
    return h;
}

std::shared_ptr<toolkit::TableViewCell>
PMConversationViewController::cellForRow(toolkit::TableView &tableView, const IndexPath &indexPath) {
    auto cell =
        std::dynamic_pointer_cast<PMMessageCell>(tableView.dequeueReusableCell(kMessageCellIdentifier));
    // The cast gives null both for an empty reuse queue and for a cell of another type, and either
    // way a new cell is made.
    if (!cell) cell = PMMessageCell::create(kMessageCellIdentifier);
    const auto &list = messages();
    cell->setAccount(account_);
    if (indexPath.row >= 0 && size_t(indexPath.row) < list.size())
        cell->setMessage(list[size_t(indexPath.row)]);
    // A reused cell still carries the flags of its former row, so both are cleared first. The
    // tests below follow the same order as in heightForRow, and the two must change together.
    cell->setTop(false);
    cell->setBottom(false);
    if (indexPath.row == 0)
        cell->setTop(true);
    else if (size_t(indexPath.row) + 1 == list.size())
        cell->setBottom(true);
    return cell;
}

std::shared_ptr<PMComposition> PMConversationViewController::reply() {
    const auto correspondent = conversation_ ? conversation_->correspondent() : nullptr;
    // The table is needed to place the window, so an unloaded screen opens none.
    if (!correspondent || !isViewLoaded()) return nullptr;
    auto table = tableView();
    // The recipient is set before the window binds, so no picker is asked for.
    return KQComposeWindowController::sendMessageToUser(correspondent, account_,
                                                        PUIViewGeometry::compositionWindowPoint(*table),
                                                        PUIViewGeometry::onLeftSideOfScreen(*table) ? 0 : 1);
}

void PMConversationViewController::textRendererDidClickActiveRange(
    PUIAttributedTextRenderer &renderer, const std::shared_ptr<toolkit::ActiveRange> &range) {
    if (!range) return;
    const auto string = renderer.attributedString();
    if (!string) return;
    const foundation::Range r = range->rangeValue();
    const QString &text = string->string();
    // The range must lie within the renderer's text. In a text of 10 characters, location 8 with
    // length 3 ends at 11 and is ignored, while length 2 is accepted.
    if (r.location < 0 || r.location + r.length > text.size()) return;
    openActiveRangeWithValue(text.mid(r.location, r.length), range->rangeFlavor());
}

void PMConversationViewController::openActiveRangeWithValue(const QString &value, int flavor) {
    // Without a column, links still open, but mentions and topics do nothing.
    auto column = columnViewController();
    switch (flavor) {
    case 1:
        KQEventHandler::openURL(value);
        break;
    case 3: {
        // Drops the leading mark: "@user" gives "user", and a lone "@" gives an empty name that
        // opens nothing.
        const QString name = value.mid(1);
        if (!name.isEmpty() && column) column->pushUserViewControllerWithUsername(name, account_);
        break;
    }
    case 5: {
        // Drops the mark at both ends: "#news#" has 6 characters, so 4 are taken from position 1,
        // giving "news". "##" gives an empty topic and opens nothing.
        const QString topic = value.size() > 2 ? value.mid(1, value.size() - 2) : QString();
        if (!topic.isEmpty() && column) column->pushTrendViewControllerWithTrendName(topic, account_);
        break;
    }
    default:
        break;
    }
}

void PMConversationViewController::conversationMessagesUpdated(const foundation::Notification &n) {
    if (!conversation_ || n.object != conversation_ || !isViewLoaded()) return;
    // Rows are added before scrolling, so that the offset range already includes the new messages.
    PUITableViewAdditions::appendNewRows(*tableView());
    scrollToBottom(true);
    conversation_->markAsRead();
}

std::shared_ptr<toolkit::ViewController> PMConversationViewController::copy() const {
    // Made as a shared object because viewDidLoad calls shared_from_this().
    return std::make_shared<PMConversationViewController>(*this);
}

foundation::ObjectRef PMConversationViewController::initWithCoder(foundation::KeyedUnarchiver &,
                                                                  foundation::ObjectRef) {
    // Neither the coder nor the base class is used, so no half-filled screen is produced.
    return nullptr;
}
