/*
 * Shows one status row from two sources: a bitmap drawn from a snapshot, possibly off the main
 * thread, and live sub-views for avatar, pictures, quote bar and buttons. setStatus marks the
 * content changed; drawingSnapshot lays out the text renderers and copies what drawInContext
 * reads, and drawingDidFinishAsynchronously places the pictures and quote bar once the bitmap is
 * there. Hover ties both together, since the buttons and the drawn time share a corner. Most user
 * actions go on to the controller. The cell must come from create and have a column identifier
 * before it can draw.
 */
#include "KQStatusCell.h"

#include "Animator.h"
#include "AutoresizingMask.h"
#include "BasicAnimation.h"
#include "DragRunner.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "KQEventHandler.h"
#include "KQStatusCellImages.h"
#include "KQStatusListViewController.h"
#include "KQStatusQuoteButton.h"
#include "LocalizedStrings.h"
#include "Log.h"
#include "PMPictureViewerController.h"
#include "PMStatusAvatarView.h"
#include "PMStatusImageContentView.h"
#include "PMUserPreferences.h"
#include "PUIDrawingFunctions.h"
#include "PUIFontAdditions.h"
#include "PUIViewAdditions.h"
#include "ParagraphStyle.h"
#include "PliroAccount.h"
#include "PliroBaseStatus.h"
#include "PliroComment.h"
#include "PliroFavoritesStream.h"
#include "PliroLayoutCache.h"
#include "PliroPicture.h"
#include "PliroStatus.h"
#include "PliroUser.h"
#include "SpringAnimation.h"
#include "TextUtils.h"
#include "ViewAnimation.h"

#include <QApplication>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>

#include <cmath>
#include <map>

using foundation::Point;
using foundation::Rect;
using foundation::Size;

namespace {

// Resting opacity of the control buttons, and the lower one they take while the pointer is over a
// neighbour. The like button has its own, stronger pair.
constexpr double kNormalAlpha = 0.3;
constexpr double kDimmedAlpha = 0.12;
constexpr double kLikeNormalAlpha = 1.0;
constexpr double kLikeDimmedAlpha = 0.4;

// What one drawing reads, copied on the main thread. Renderers lock themselves.
class KQStatusCellSnapshot : public foundation::Object {
public:
    Size size;
    int backgroundStyle = 0;
    bool hover = false;
    bool favoriteBadge = false;
    bool missingColumn = false;
    std::shared_ptr<toolkit::TextRenderer> name;
    std::shared_ptr<toolkit::TextRenderer> time; // null while the controls show
    PUIAttributedTextRendererRef content;
    PUIAttributedTextRendererRef quotedContent; // null without a quoted status
    // The content view's generation counter (the cell, and so the view, outlives the drawing).
    const PUIAsyncDrawingView *view = nullptr;
};

void setFrameIfChanged(toolkit::TextRenderer &renderer, const Rect &frame) {
    if (renderer.frame() != frame) renderer.setFrame(frame);
}

} // namespace

std::shared_ptr<KQStatusCell> KQStatusCell::create(const QString &reuseIdentifier) {
    // Two steps, because setUp takes weak references to the cell, and those need a shared_ptr that
    // already owns it, which isn't so inside the constructor.
    auto cell = std::make_shared<KQStatusCell>(reuseIdentifier);
    cell->setUp();
    return cell;
}

KQStatusCell::KQStatusCell(const QString &reuseIdentifier)
    : PUITableViewCell(0, reuseIdentifier), name_(std::make_shared<toolkit::TextRenderer>()),
      time_(std::make_shared<toolkit::TextRenderer>()), content_(PUIAttributedTextRenderer::create()),
      quotedContent_(PUIAttributedTextRenderer::create()) {
    setFrame(Rect(0, 0, 320, 72));
    setTextRenderers({name_, content_, quotedContent_, time_});
}

KQStatusCell::~KQStatusCell() {
    favoriteObserver_.reset();
    if (avatar_) avatar_->cancelCurrentImageLoad();
    if (imageContentView_) imageContentView_->cancelCurrentImageLoad();
    // The null checks cover a cell whose setUp did not run. Without a delegate, a button still
    // held elsewhere no longer reports its hover here.
    for (const auto &button : {reply_, retweet_, viewPic_, viewComment_, likeButton_})
        if (button) button->setViewDelegate({});
}

std::shared_ptr<toolkit::Button> KQStatusCell::makeButton(const QString &image, double left, double right,
                                                          const QString &toolTip,
                                                          void (KQStatusCell::*action)()) {
    auto button = std::make_shared<toolkit::Button>(Rect(0, 0, kControlSize, kControlSize));
    button->setImage(KQStatusCellImages::image(image));
    button->setImageEdgeInsets(foundation::EdgeInsets(0, left, 0, right));
    button->setDimsInBackground(false);
    button->setAcceptsFirstMouse(true);
    button->setToolTip(foundation::localized(toolTip));
    std::weak_ptr<KQStatusCell> weakSelf = std::static_pointer_cast<KQStatusCell>(sharedView());
    button->addAction([weakSelf, action](toolkit::Control &) {
        // The locked reference keeps the cell alive through the action, which may make the list
        // drop the row.
        auto self = weakSelf.lock();
        if (!self) return;
        ((*self).*action)();
        // The button keeps its click; all but the like open something else, and the row's hover ends.
        if (action != &KQStatusCell::like) self->forceToTakeMouseOut();
    });
    button->setViewDelegate(std::static_pointer_cast<toolkit::ViewDelegate>(
        std::static_pointer_cast<KQStatusCell>(sharedView())));
    controls_->addSubview(button);
    return button;
}

void KQStatusCell::setUp() {
    auto content = contentView();
    content->setDrawsInBackground(true);
    // Every background style fills the row: its bitmap is copied, not blended, and
    // hides the table beneath it.
    content->setOpaque(true);
    isMouseInside_ = false;

    avatar_ = std::make_shared<PMStatusAvatarView>(Rect(10, frame().height() - 60, 50, 50));
    avatar_->setBackgroundColor(Qt::transparent);
    avatar_->setClipsToBounds(true);
    avatar_->setAutoresizingMask(toolkit::FlexibleBottomMargin);
    addSubview(avatar_);

    imageContentView_ = std::make_shared<PMStatusImageContentView>();
    imageContentView_->setBackgroundColor(Qt::transparent);
    imageContentView_->setHidden(true);
    content->addSubview(imageContentView_);

    std::weak_ptr<KQStatusCell> weakSelf = std::static_pointer_cast<KQStatusCell>(sharedView());
    quoteButton_ = std::make_shared<KQStatusQuoteButton>();
    quoteButton_->setHidden(true);
    quoteButton_->addAction(
        [weakSelf](toolkit::Control &) {
            if (auto self = weakSelf.lock()) self->viewQuotedItemReplies();
        },
        toolkit::Control::MouseUpInside | toolkit::Control::MouseUpOutside);
    addSubview(quoteButton_);

    controls_ = std::make_shared<toolkit::View>(Rect(0, 0, 100, kControlSize));
    // Keeps the strip's right edge 20 points from the row's, read from the row at layout time: in
    // a 320-wide row a 100-wide strip starts at x = 200. updateControls changes the width and asks
    // for a layout.
    controls_->setLayoutClosure([](toolkit::View &controls) {
        auto cell = controls.superview();
        const Size size = cell ? cell->bounds().size : Size();
        const double width = controls.frame().width();
        return Rect(size.width - width - 20, size.height - 28, width, kControlSize);
    });
    addSubview(controls_);
    viewPic_ =
        makeButton(QStringLiteral("pic.png"), 2, 3, QStringLiteral("View Photo"), &KQStatusCell::viewPhoto);
    viewComment_ = makeButton(QStringLiteral("conversation.png"), 2, 3, QStringLiteral("Show Details"),
                              &KQStatusCell::viewReplies);
    reply_ = makeButton(QStringLiteral("reply.png"), 3, 3, QStringLiteral("Reply"), &KQStatusCell::reply);
    retweet_ =
        makeButton(QStringLiteral("retweet.png"), 2, 3, QStringLiteral("Retweet"), &KQStatusCell::repost);
    likeButton_ = makeButton(QStringLiteral("like.png"), 0, 0, QStringLiteral("Like"), &KQStatusCell::like);
    likeButton_->setImage(KQStatusCellImages::image(QStringLiteral("like_selected.png")),
                          toolkit::Control::Selected);
    for (const auto &button : {viewComment_, reply_, retweet_})
        button->setAlpha(kNormalAlpha);

    // No sender is given, so the cell hears about other statuses as well, and
    // favoriteStateDidChange picks out its own by id.
    favoriteObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
        PliroStatusFavoriteStateDidChangeNotifiaction, nullptr,
        [weakSelf](const foundation::Notification &n) {
            if (auto self = weakSelf.lock()) self->favoriteStateDidChange(n);
        });
    updateControls();
}

// --- what the list sets ---------------------------------------------------------------

void KQStatusCell::setStatus(const std::shared_ptr<PliroBaseStatus> &status) {
    // Compared by pointer with the old status, so status_ must be assigned after this block. A
    // reload that hands back the same status with the same layout redraws nothing and goes on to
    // refresh the buttons.
    if (status != status_) {
        hoverEndedOnRow_ = false;
        avatar_->setStatus(status);
        // The other status's tiles and bar go at once; the drawing places the new ones.
        imageContentView_->cancelCurrentImageLoad();
        imageContentView_->setPictures({});
        imageContentView_->reloadImageViews();
        quoteButton_->setHidden(true);
        contentView()->setContentsChangedAfterLastDrawing(true);
        // A row of the same size gets no display from its frame.
        setNeedsDisplay();
    } else if (status && !columnIdentifier().isEmpty() &&
               layoutInputs(*status->layoutCacheWithIdentifier(columnIdentifier())) != drawnLayout_) {
        // The same status laid out anew (text size, thumbnails): a row whose height
        // its thumbnail sets keeps its frame, so nothing else would draw it again.
        redrawWithCurrentLayout();
    }
    status_ = status;
    updateControls();
}

void KQStatusCell::redrawWithCurrentLayout() {
    contentView()->setContentsChangedAfterLastDrawing(true);
    setNeedsDisplay();
}

// The values whose change calls for a fresh drawing of the same status. drawingSnapshot stores
// them in drawnLayout_ and setStatus compares; a new setting that affects the layout has to be
// added here, or rows with an unchanged height would keep the old picture.
KQStatusCell::DrawnLayout KQStatusCell::layoutInputs(const PliroLayoutCache &cache) {
    return DrawnLayout{cache.width(), cache.fontSize(), cache.showThumb(), cache.placeThumbOnSide()};
}

QString KQStatusCell::columnIdentifier() {
    return PUIViewAdditions::columnIdentifier(*this);
}

void KQStatusCell::setColumnIdentifier(const QString &identifier) {
    PUIViewAdditions::setColumnIdentifier(*this, identifier);
}

void KQStatusCell::setAccount(const std::shared_ptr<PliroAccount> &account) {
    account_ = account;
    avatar_->setAccount(account);
}

bool KQStatusCell::viewRepliesButtonHidden() const {
    return viewComment_->isHidden();
}

void KQStatusCell::setViewRepliesButtonHidden(bool hidden) {
    viewComment_->setHidden(hidden);
}

toolkit::AttributedStringRef KQStatusCell::timeAttributedString(const QString &text) {
    auto string = std::make_shared<toolkit::AttributedString>(text);
    string->setFont(PUIFontAdditions::lightDefaultFontOfSize(11));
    string->setColor(QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1.0f));
    toolkit::ParagraphStyle style;
    style.alignment = 1;
    style.lineBreakMode = toolkit::LineBreakMode::TruncateTail;
    string->setParagraphStyle(style, string->wholeRange());
    return string;
}

void KQStatusCell::setTimeText(const QString &text) {
    // The missing attributed string lets the first call through even when the text equals the
    // initial timeText_.
    if (text == timeText_ && time_->attributedString()) return;
    timeText_ = text;
    time_->setAttributedString(timeAttributedString(text));
    contentView()->setContentsChangedAfterLastDrawing(true);
    setNeedsDisplay();
}

// Builds the name line for drawingSnapshot. With remark "Bob" and screen name "bob99" the text is
// "Bob  @bob99" and the first three characters are bold; without a remark the whole screen name is
// bold, and without a screen name a placeholder stands in, even if there is a remark.
void KQStatusCell::updateNameText() const {
    auto user = status_ ? status_->user() : nullptr;
    // One line of the row: each part bounded, so that its layout stays quick.
    const QString screenName = user ? foundation::boundedLine(user->screenName()) : QString();
    const QString remark = user ? foundation::boundedLine(user->remark()) : QString();
    QString text;
    qsizetype boldLength = 0;
    if (screenName.isEmpty()) {
        text = QStringLiteral("未知");
        boldLength = text.size();
    } else if (!remark.isEmpty()) {
        text = remark + QStringLiteral("  @") + screenName;
        boldLength = remark.size();
    } else {
        text = screenName;
        boldLength = text.size();
    }
    if (text == nameText_ && name_->attributedString()) return;
    nameText_ = text;
    auto string = std::make_shared<toolkit::AttributedString>(text);
    string->setFont(PUIFontAdditions::defaultFontWithSize(12));
    string->setColor(QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1.0f));
    // Set after the whole-string font and colour, since the later call wins for the characters it
    // covers.
    string->setFont(PUIFontAdditions::defaultBoldFontWithSize(13), foundation::Range(0, boldLength));
    string->setColor(Qt::black, foundation::Range(0, boldLength));
    toolkit::ParagraphStyle style;
    style.lineBreakMode = toolkit::LineBreakMode::TruncateTail;
    string->setParagraphStyle(style, string->wholeRange());
    name_->setAttributedString(string);
}

// --- controls -------------------------------------------------------------------------

bool KQStatusCell::hasPhoto() const {
    if (!status_) return false;
    if (!status_->thumbnailPic().isEmpty()) return true;
    // A quoted status's picture counts too; viewPhoto looks there first when something is quoted.
    auto quoted = status_->quotedBaseStatus();
    return quoted && !quoted->thumbnailPic().isEmpty();
}

bool KQStatusCell::showsViewPhotoControl() const {
    return hasPhoto() && !PMUserPreferences::sharedPreferences()->showsThumbImage();
}

// Decides which buttons fit the status, then sizes the strip to them and lines them up from the
// right. Comments offer no photo, repost or like, and their details button needs a comment they
// reply to.
void KQStatusCell::updateControls() {
    const bool isComment = status_ && status_->isComment();
    auto comment = std::dynamic_pointer_cast<PliroComment>(status_);
    const bool hasReplyTo = isComment && comment && comment->replyToComment();
    const bool canReply = status_ && status_->canReply();

    viewPic_->setHidden(isComment || !showsViewPhotoControl());
    // This can hide the details button but not show it again; that is left to
    // setViewRepliesButtonHidden, whose choice would otherwise be overridden here.
    if (!viewComment_->isHidden()) viewComment_->setHidden((isComment && !hasReplyTo) || !canReply);
    reply_->setHidden(!canReply);
    retweet_->setHidden(!canReply || isComment);
    likeButton_->setHidden(isComment || !canReply);
    if (!likeButton_->isHidden())
        if (auto s = std::dynamic_pointer_cast<PliroStatus>(status_)) likeButton_->setSelected(s->liked());

    const auto visible = visibleControls();
    const double width = kControlSpacing * double(visible.size());
    const Rect old = controls_->frame();
    // The right edge stays put while the width changes. Three visible buttons make a strip three
    // spacings wide, and the loop below places them from the right at two, one and zero spacings.
    controls_->setFrame(Rect(old.x() + old.width() - width, old.y(), width, kControlSize));
    double x = width - kControlSpacing;
    for (auto it = visible.rbegin(); it != visible.rend(); ++it, x -= kControlSpacing)
        (*it)->setFrame(Rect(x, 0, kControlSize, kControlSize));
    setNeedsLayout();
}

std::vector<std::shared_ptr<toolkit::Button>> KQStatusCell::visibleControls() const {
    std::vector<std::shared_ptr<toolkit::Button>> visible;
    for (const auto &button : {viewPic_, viewComment_, retweet_, reply_, likeButton_})
        if (!button->isHidden()) visible.push_back(button);
    return visible;
}

void KQStatusCell::updateViewAnimated() {
    // The bitmap needs a redraw as well as the fade: its background depends on hover, and its time
    // text is left out while the buttons show.
    toolkit::ViewAnimation::animate(kHoverDuration, [this] {
        setNeedsDisplay();
        controls_->setAlpha(controlsShown() ? 1 : 0);
        updateControls();
        if (!viewPic_->isHidden()) viewPic_->setAlpha(kNormalAlpha);
    });
}

void KQStatusCell::forceToTakeMouseOut() {
    endHover(true);
}

void KQStatusCell::endHover(bool untilThePointerLeaves) {
    if (!isMouseInside_) return;
    isMouseInside_ = false;
    isMouseInSubView_ = false;
    // With the pointer still on the row, the controls fading out hand it to the
    // content view and the host reports entries again at once: after a click the
    // hover stays ended until the pointer has really left the row.
    auto *host = hostView();
    // Latched just when the host still has the pointer inside this row, because an exit is what
    // releases the latch; with the pointer already away, none might come.
    hoverEndedOnRow_ = untilThePointerLeaves && host && host->isTrackingPointerInside(*this);
    // The host forgets that the row was entered, so the next pointer move can report an entry
    // again.
    if (host && !hoverEndedOnRow_) host->dropHoverStateForView(*this);
    updateViewAnimated();
}

// A null `hovered` means the pointer left a button, and the resting opacities return. Over the
// reply button, that one stays at 0.3 while its neighbours drop to 0.12 and the like button to
// 0.4. The closure captures locals by reference and so relies on animate running it before
// returning.
void KQStatusCell::buttonHoverChanged(toolkit::View *hovered, const toolkit::Event &event) {
    if (hoverEndedOnRow_) return;
    const bool inside = bounds().contains(localPoint(event));
    toolkit::ViewAnimation::animate(kHoverDuration, [&] {
        if (inside) controls_->setAlpha(1);
        for (const auto &button : visibleControls()) {
            const bool like = button == likeButton_;
            const bool dimmed = hovered && hovered != button.get();
            button->setAlpha(dimmed ? (like ? kLikeDimmedAlpha : kDimmedAlpha)
                                    : (like ? kLikeNormalAlpha : kNormalAlpha));
        }
    });
}

void KQStatusCell::viewMouseEntered(toolkit::View &view, const toolkit::Event &event) {
    buttonHoverChanged(&view, event);
}

void KQStatusCell::viewMouseExited(toolkit::View &, const toolkit::Event &event) {
    buttonHoverChanged(nullptr, event);
}

// --- hover events ---------------------------------------------------------------------

void KQStatusCell::mouseEntered(const toolkit::Event &e) {
    PUITableViewCell::mouseEntered(e);
    // The latch keeps a hover ended by a click from coming back while the pointer rests on the
    // row.
    if (isMouseInside_ || hoverEndedOnRow_) return;
    isMouseInside_ = true;
    updateViewAnimated();
}

void KQStatusCell::mouseExited(const toolkit::Event &e) {
    PUITableViewCell::mouseExited(e);
    // Comes before the early return, because a true exit has to release the latch even when the
    // hover is already off.
    if (!bounds().contains(localPoint(e))) hoverEndedOnRow_ = false;
    // The content view passes on its own exit while the pointer moves onto a
    // sub-view; the pointer is then still inside.
    if (isMouseInSubView_ || !isMouseInside_ || bounds().contains(localPoint(e))) return;
    isMouseInside_ = false;
    updateViewAnimated();
}

void KQStatusCell::mouseEnteredOnSubview(const toolkit::Event &e, toolkit::View &subview) {
    PUITableViewCell::mouseEnteredOnSubview(e, subview);
    // The content view isn't a control, so entering it doesn't count as being on a sub-view. A
    // window that isn't key and a latched row are left alone too.
    if (&subview == contentView().get() || !isWindowKey() || hoverEndedOnRow_) return;
    isMouseInSubView_ = true;
    if (!isMouseInside_) {
        isMouseInside_ = true;
        updateViewAnimated();
    }
}

void KQStatusCell::mouseExitedFromSubview(const toolkit::Event &e, toolkit::View &subview) {
    PUITableViewCell::mouseExitedFromSubview(e, subview);
    if (!bounds().contains(localPoint(e))) hoverEndedOnRow_ = false;
    if (&subview == contentView().get() || !isWindowKey()) return;
    // With this cleared, mouseExited can end the hover by itself again. Moving from a button to
    // another part of the row keeps the hover, as the bounds test below finds the pointer still
    // inside.
    isMouseInSubView_ = false;
    if (!bounds().contains(localPoint(e)) && isMouseInside_) {
        isMouseInside_ = false;
        updateViewAnimated();
    }
}

bool KQStatusCell::isMouseUpOnGrid(const toolkit::Event &e) const {
    // A hidden grid can still have the frame of an earlier status, so it must not take the
    // release.
    if (imageContentView_->isHidden()) return false;
    return imageContentView_->bounds().contains(imageContentView_->localPoint(e));
}

void KQStatusCell::mouseDown(const toolkit::Event &e) {
    dragOrigin_ = e.locationInWindow();
    dragging_ = false;
    PUITableViewCell::mouseDown(e);
}

void KQStatusCell::mouseDragged(const toolkit::Event &e) {
    PUITableViewCell::mouseDragged(e);
    // One drag per press: mouseDown sets dragOrigin_, and dragging_ blocks a second start until
    // the next press or release.
    if (!dragOrigin_ || dragging_) return;
    const Point p = e.locationInWindow();
    if (std::hypot(p.x - dragOrigin_->x, p.y - dragOrigin_->y) < QApplication::startDragDistance()) return;
    auto *host = hostView();
    auto data = dragMimeData();
    if (!host || !data) return;
    dragging_ = true;
    // The row's picture goes with the pointer, held where it was pressed.
    const Point pressed = convertPointFromView(*dragOrigin_, nullptr);
    QImage picture = renderToImage(host->devicePixelRatioF());
    // Rendered in device pixels and tagged with the ratio, so the picture appears at the row's
    // size on a high-density screen.
    picture.setDevicePixelRatio(host->devicePixelRatioF());
    auto *drag = new QDrag(host); // owned by Qt once started
    // QDrag takes ownership of the data, hence the release.
    drag->setMimeData(data.release());
    drag->setPixmap(QPixmap::fromImage(picture));
    // The hot spot counts down from the top while the row counts up: a press at y = 60 in a
    // 72-high row gives 12.
    drag->setHotSpot(QPoint(int(pressed.x), int(bounds().height() - pressed.y)));
    toolkit::DragRunner::run(drag, Qt::CopyAction, Qt::CopyAction);
}

void KQStatusCell::mouseUp(const toolkit::Event &e) {
    dragOrigin_.reset();
    dragging_ = false;
    // The avatar and the grid pass their releases on to the cell.
    if (avatar_->bounds().contains(avatar_->localPoint(e))) {
        forceToTakeMouseOut();
        viewUserDetails();
    } else if (isMouseUpOnGrid(e)) {
        forceToTakeMouseOut();
    }
    PUITableViewCell::mouseUp(e);
}

void KQStatusCell::mouseUpFromSubview(const toolkit::Event &e, toolkit::View &subview) {
    PUITableViewCell::mouseUpFromSubview(e, subview);
    if (subview.isDescendantOf(*imageContentView_)) forceToTakeMouseOut();
}

void KQStatusCell::rightMouseDown(const toolkit::Event &e) {
    isRightMouseDown_ = true;
    PUITableViewCell::rightMouseDown(e);
}

void KQStatusCell::rightMouseUp(const toolkit::Event &e) {
    isRightMouseDown_ = false;
    PUITableViewCell::rightMouseUp(e);
}

void KQStatusCell::scrollWheel(const toolkit::Event &e) {
    // The rows move under a resting pointer: the next move gives the hover to
    // whichever row is under it then, this one included.
    endHover(false);
    PUITableViewCell::scrollWheel(e);
}

// --- menu -----------------------------------------------------------------------------

std::shared_ptr<QMenu> KQStatusCell::menuForEvent(const toolkit::Event &) {
    auto controller = this->controller();
    // No controller or no status means no menu, since the items come from the one and act on the
    // other.
    if (!controller || !status_) return nullptr;
    auto menu = std::make_shared<QMenu>();
    controller->addMenuItemsForStatus(status_, *menu);
    std::weak_ptr<KQStatusCell> weakSelf = std::static_pointer_cast<KQStatusCell>(sharedView());
    // Wires a menu and, by recursion, its submenus. The closure captures itself by reference, so
    // it must not outlive this call; the connections it makes hold the cell weakly and end with
    // their menu.
    std::function<void(QMenu &)> aim = [&](QMenu &m) {
        for (QAction *action : m.actions()) {
            if (action->menu()) aim(*action->menu());
            if (action->isSeparator() || action->menu()) continue;
            QObject::connect(action, &QAction::triggered, &m, [weakSelf, action] {
                if (auto self = weakSelf.lock()) self->performMenuAction(*action);
            });
        }
        // Items are enabled as the menu opens rather than when it is built, so they fit the state
        // at that moment. Separators and submenu titles are left out.
        QObject::connect(&m, &QMenu::aboutToShow, &m, [weakSelf, menu = &m] {
            auto self = weakSelf.lock();
            auto c = self ? self->controller() : nullptr;
            if (!c) return;
            for (QAction *action : menu->actions())
                if (!action->isSeparator() && !action->menu())
                    action->setEnabled(c->validateMenuItem(*action, *self));
        });
    };
    aim(*menu);
    return menu;
}

void KQStatusCell::performMenuAction(QAction &item) {
    // Dispatch goes by the action name stored in the item. Three names with their own handling are
    // tested first and the rest are looked up in the table; a name found in neither is ignored, so
    // a new menu action needs an entry here.
    const QString name = item.property(KQStatusListViewController::kStatusActionProperty).toString();
    static const std::map<QString, void (KQStatusCell::*)()> plain = {
        {QStringLiteral("favoritePliro:"), &KQStatusCell::favoritePliro},
        {QStringLiteral("deletePliro:"), &KQStatusCell::deletePliro},
        {QStringLiteral("viewReplies:"), &KQStatusCell::viewReplies},
        {QStringLiteral("viewQuotedItemReplies:"), &KQStatusCell::viewQuotedItemReplies},
        {QStringLiteral("reply:"), &KQStatusCell::reply},
        {QStringLiteral("repost:"), &KQStatusCell::repost},
        {QStringLiteral("viewUserDetails:"), &KQStatusCell::viewUserDetails},
        {QStringLiteral("viewOnWebPage:"), &KQStatusCell::viewOnWebPage},
        {QStringLiteral("directMessageTo:"), &KQStatusCell::directMessageTo},
        {QStringLiteral("like:"), &KQStatusCell::likeFromMenu},
        {QStringLiteral("viewPhoto:"), &KQStatusCell::viewPhoto},
        {QStringLiteral("viewPliroSourceApp:"), &KQStatusCell::viewPliroSourceApp},
    };
    if (name == QLatin1String("viewActiveRange:")) {
        viewActiveRange(item);
        return;
    }
    if (name == QLatin1String("openLinkButton:")) {
        // A link item carries a flag telling whether the link sits in the quoted text, and that
        // picks the renderer asked to open it.
        const auto &renderer = item.property("quoted").toBool() ? quotedContent_ : content_;
        if (renderer) renderer->openLinkButton(item.data().toString());
        return;
    }
    if (name == QLatin1String("copy:")) {
        if (auto c = controller()) c->copyStatus(*this);
        return;
    }
    auto it = plain.find(name);
    if (it != plain.end()) (this->*(it->second))();
}

// --- actions --------------------------------------------------------------------------

#define KQ_FORWARD(op)                                                                                       \
    void KQStatusCell::op() {                                                                                \
        if (auto c = controller()) c->op(*this);                                                             \
    }
// Each line expands to a method that passes the cell to the controller's method of the same name
// and does nothing without a controller.
KQ_FORWARD(favoritePliro)
KQ_FORWARD(deletePliro)
KQ_FORWARD(viewReplies)
KQ_FORWARD(viewQuotedItemReplies)
KQ_FORWARD(reply)
KQ_FORWARD(repost)
KQ_FORWARD(viewUserDetails)
KQ_FORWARD(viewOnWebPage)
KQ_FORWARD(directMessageTo)
#undef KQ_FORWARD

void KQStatusCell::viewActiveRange(QAction &item) {
    if (auto c = controller()) c->viewActiveRange(item);
}

void KQStatusCell::like() {
    auto c = controller();
    // likeAction has to return true before the button toggles. The animation plays for a like, not
    // for taking one back.
    if (!c || !c->likeAction(*this)) return;
    likeButton_->setSelected(!likeButton_->isSelected());
    if (likeButton_->isSelected()) playLikeAnimation();
}

// Unlike the button's own path, this reads the state back from the status instead of toggling, so
// the button shows what the status holds, and it plays no animation.
void KQStatusCell::likeFromMenu() {
    auto c = controller();
    if (!c) return;
    c->like(*this);
    if (auto s = std::dynamic_pointer_cast<PliroStatus>(status_); s && !likeButton_->isHidden())
        likeButton_->setSelected(s->liked());
}

// Scales the button's layer to 1.4 in 0.12 s, then lets a spring bring it back to 1. The spring
// starts from the first animation's completion and is skipped if that didn't finish or the layer
// is gone; both run under the key "size".
void KQStatusCell::playLikeAnimation() {
    auto layer = likeButton_->layerRef();
    auto grow = toolkit::BasicAnimation::make(toolkit::AnimatableProperty::layerScaleXY(), {1.4, 1.4}, 0.12,
                                              toolkit::AnimationCurve::EaseOut);
    std::weak_ptr<toolkit::Layer> weakLayer = layer;
    grow->setCompletion([weakLayer](bool finished) {
        auto l = weakLayer.lock();
        if (!finished || !l) return;
        auto spring = std::make_shared<toolkit::SpringAnimation>();
        spring->setProperty(toolkit::AnimatableProperty::layerScaleXY());
        spring->setToValue({1, 1});
        spring->setSpeed(12);
        spring->setBounciness(20);
        toolkit::Animator::shared().addAnimation(spring, l, QStringLiteral("size"));
    });
    toolkit::Animator::shared().addAnimation(grow, layer, QStringLiteral("size"));
}

void KQStatusCell::viewPhoto() {
    std::shared_ptr<PliroBaseStatus> owner = status_;
    // A quoted status takes precedence, even over pictures of the status itself.
    if (owner && owner->quotedBaseStatus()) owner = owner->quotedBaseStatus();
    if (owner && !owner->pics().empty()) {
        const auto &first = owner->pics().front();
        // The test looks at the middle-size image's name, but the original is what gets opened,
        // without the picture viewer.
        if (first && first->middleImage().endsWith(QLatin1String(".gif"))) {
            KQEventHandler::openURL(first->originalImage());
        } else {
            QScreen *screen = hostView() ? hostView()->screen() : nullptr;
            if (auto viewer = PMPictureViewerController::controllerForMediaItems(owner->pics(), 0, nullptr,
                                                                                 Point(), screen))
                viewer->startMediaLoading();
        }
    }
    forceToTakeMouseOut();
}

void KQStatusCell::viewPliroSourceApp() {
    if (auto s = std::dynamic_pointer_cast<PliroStatus>(status_)) KQEventHandler::openURL(s->sourceUrl());
}

void KQStatusCell::setWasSeened() {
    if (status_) status_->setWasSeen(true);
}

void KQStatusCell::favoriteStateDidChange(const foundation::Notification &n) {
    auto changed = foundation::fromVariantAs<PliroStatus>(n.userInfo.value(QStringLiteral("status")));
    auto mine = std::dynamic_pointer_cast<PliroStatus>(status_);
    // The notification may carry a different object for the same status, so ids are compared and
    // the flag is copied to the object this cell draws from. The badge is part of the bitmap,
    // hence the redraw.
    if (!changed || !mine || changed->sid() != mine->sid()) return;
    mine->setFavorited(changed->favorited());
    contentView()->setContentsChangedAfterLastDrawing(true);
    setNeedsDisplay();
}

// --- pasteboard and de-repeating -------------------------------------------------------

QString KQStatusCell::representedPasteboardObject() const {
    // A PliroStatus is represented by its web link; other kinds, such as comments, by "name:text".
    if (auto s = std::dynamic_pointer_cast<PliroStatus>(status_)) return s->webLink().toString();
    if (!status_) return QString();
    auto user = status_->user();
    // Both values go into one arg call, so a "%2" inside the screen name isn't replaced by the
    // text.
    return QStringLiteral("%1:%2").arg(user ? user->screenName() : QString(), status_->text());
}

// Null without a status, which stops mouseDragged before it starts a drag. A PliroStatus offers
// its link both as a URL and as text; other kinds offer text alone.
std::unique_ptr<QMimeData> KQStatusCell::dragMimeData() const {
    if (!status_) return nullptr;
    auto data = std::make_unique<QMimeData>();
    const QString object = representedPasteboardObject();
    if (std::dynamic_pointer_cast<PliroStatus>(status_)) data->setUrls({QUrl(object)});
    data->setText(object);
    return data;
}

std::shared_ptr<toolkit::View> KQStatusCell::derepeaterView() const {
    return avatar_;
}

std::shared_ptr<foundation::Object> KQStatusCell::derepeaterIdentifier() const {
    return status_ ? status_->user() : nullptr;
}

// --- cell hooks -----------------------------------------------------------------------

void KQStatusCell::prepareForDisplay() {
    controls_->setAlpha(alwaysShowsControls_ ? 1 : 0);
    const double h = bounds().height();
    // Both sizes leave 10 points above the avatar: h - 60 + 50 and h - 46 + 36 both come to h -
    // 10.
    avatar_->setFrame(displayStyle_ == 0 ? Rect(10, h - 60, 50, 50) : Rect(16, h - 46, 36, 36));
}

void KQStatusCell::prepareForReuse() {
    // The status, drawing and grid stay: a reload hands most cells back to the
    // rows they showed, and setStatus clears them for another status.
    PUITableViewCell::prepareForReuse();
}

void KQStatusCell::willMoveToSuperview(const std::shared_ptr<toolkit::View> &newSuperview) {
    if (!newSuperview) {
        avatar_->cancelCurrentImageLoad();
        imageContentView_->cancelCurrentImageLoad();
    } else {
        // Back in a list (a reload takes every row out and in again): loads
        // stopped on the way out start again.
        avatar_->resumeImageLoad();
        imageContentView_->resumeImageLoads();
    }
    PUITableViewCell::willMoveToSuperview(newSuperview);
}

void KQStatusCell::layoutSubviews() {
    PUITableViewCell::layoutSubviews();
}

void KQStatusCell::setSelected(bool selected, bool animated) {
    if (selected == isSelected()) return;
    auto content = contentView();
    if (selected && animated) {
        // One synchronous paint of the flash.
        superBlue_ = true;
        // superBlue_ makes drawingSnapshot pick the flash background for this one redraw. The
        // changed flag is cleared for it and put back after, so an update that was waiting before
        // the flash isn't forgotten. superBlue_ has to be off again before the crossfade below, or
        // the flash colour would stay.
        const bool changed = content->contentsChangedAfterLastDrawing();
        content->setContentsChangedAfterLastDrawing(false);
        content->redraw();
        content->setContentsChangedAfterLastDrawing(changed);
        superBlue_ = false;
    }
    // The base gets false because the cell does its own animation below.
    PUITableViewCell::setSelected(selected, false);
    // Selecting without animation shows at once. An animated selection crossfades with 0.5, and a
    // deselection with 0.3 even when no animation was asked for.
    if (selected && !animated) {
        content->redraw();
        return;
    }
    content->redrawWithCrossfade(selected ? 0.5 : 0.3);
}

// setStatus sets no text, so the time, content and quoted text are handed over one by one. The
// copy also needs the column identifier, or its snapshot would have no layout, and it isn't drawn
// in the background.
std::shared_ptr<toolkit::TableViewCell> KQStatusCell::copyCell() const {
    auto copy = create(reuseIdentifier());
    copy->setFrame(frame());
    copy->setDisplayStyle(displayStyle_);
    copy->setIsSpecial(isSpecial_);
    copy->setController(controller_);
    copy->setColumnIdentifier(const_cast<KQStatusCell *>(this)->columnIdentifier());
    copy->setStatus(status_);
    copy->setAccount(account());
    copy->setTimeText(timeText_);
    copy->content()->setAttributedText(content_->attributedText());
    copy->quotedContent()->setAttributedText(quotedContent_->attributedText());
    copy->contentView()->setDrawsInBackground(false);
    copy->prepareForDisplay();
    return copy;
}

// Collects on the main thread what drawInContext will read. Though const, it moves the renderers'
// frames and records drawnLayout_ and the name text.
PUIDrawingSnapshot KQStatusCell::drawingSnapshot() const {
    auto s = std::make_shared<KQStatusCellSnapshot>();
    s->size = bounds().size;
    const QString column = const_cast<KQStatusCell *>(this)->columnIdentifier();
    // Without a column or a status there is no layout cache to read, and drawInContext gives up on
    // such a snapshot.
    if (column.isEmpty() || !status_) {
        if (column.isEmpty()) foundation::log(QStringLiteral("window identifier should NOT be nil"));
        s->missingColumn = true;
        return s;
    }
    auto cache = status_->layoutCacheWithIdentifier(column);
    drawnLayout_ = layoutInputs(*cache);
    const double w = s->size.width, h = s->size.height;
    // The first match wins: flash, special, mention, plain, so a special status that also mentions
    // the user looks special. Apart from the flash, these have a separate style while selected.
    if (superBlue_)
        s->backgroundStyle = 9;
    else if (status_->isSpecial() || isSpecial_)
        s->backgroundStyle = isSelected() ? 5 : 4;
    else if (status_->mentionedMe())
        s->backgroundStyle = isSelected() ? 7 : 6;
    else
        s->backgroundStyle = isSelected() ? 3 : 0;
    s->hover = isMouseInside_;
    auto status = std::dynamic_pointer_cast<PliroStatus>(status_);
    s->favoriteBadge = status && status->favorited();

    updateNameText();
    // `r` is the room kept at the right for the buttons or the time. Without buttons in a 320-wide
    // row, the name runs from 70 for 320 - 80 - 60 = 180 points to 250, where the time begins at w
    // - 70.
    const double r = controlsShown() ? controls_->frame().width() + 20 : 60;
    setFrameIfChanged(*name_, Rect(70, h - 30, w - 80 - r, 20));
    s->name = name_;
    if (!controlsShown()) {
        setFrameIfChanged(*time_, Rect(w - 70, h - 30, 50, 20));
        s->time = time_;
    }
    setFrameIfChanged(*content_, cellRectFromLayoutRect(cache->textFrame(), h));
    s->content = content_;
    if (status_->quotedBaseStatus()) {
        setFrameIfChanged(*quotedContent_, cellRectFromLayoutRect(cache->quotedTextFrame(), h));
        s->quotedContent = quotedContent_;
    }
    s->view = contentView().get();
    return s;
}

bool KQStatusCell::drawInContext(toolkit::DrawingContext &ctx, bool, const PUIDrawingSnapshot &snapshot) {
    auto s = std::dynamic_pointer_cast<const KQStatusCellSnapshot>(snapshot);
    if (!s || s->missingColumn || !s->view) return false;
    // A changed count means a newer drawing has begun. It is checked between the steps, so an
    // outdated drawing stops early and returns false instead of finishing a picture no longer
    // wanted.
    const uint64_t n = s->view->drawingCount();
    auto current = [&] { return s->view->drawingCount() == n; };
    const Rect bounds(Point(), s->size);
    const double w = s->size.width, h = s->size.height;

    PUIDrawCellBackground(ctx, s->backgroundStyle, s->hover, bounds);
    if (!current()) return false;
    if (s->favoriteBadge) {
        if (auto badge = KQStatusCellImages::image(QStringLiteral("badge-favorite.png")))
            ctx.drawImage(*badge, Rect(w - 25, h - 25, 25, 25));
    }
    if (!current()) return false;
    s->name->drawInContext(ctx, true);
    if (!current()) return false;
    if (s->time) s->time->drawInContext(ctx, true);
    if (!current()) return false;
    s->content->drawInContext(ctx, true);
    if (!current()) return false;
    if (s->quotedContent) s->quotedContent->drawInContext(ctx, true);
    return current();
}

// Puts the sub-views where the layout behind the finished bitmap left room for them. Doing it here
// and not in setStatus keeps pictures and quote bar from showing before the text they belong to; a
// failed drawing leaves them as they were.
void KQStatusCell::drawingDidFinishAsynchronously(bool asynchornously, bool success) {
    PUITableViewCell::drawingDidFinishAsynchronously(asynchornously, success);
    if (!success || !status_) return;
    const QString column = columnIdentifier();
    if (column.isEmpty()) return;
    auto cache = status_->layoutCacheWithIdentifier(column);
    const double h = bounds().height();
    const Rect grid = cache->imageContentViewFrame();
    auto quoted = status_->quotedBaseStatus();
    if (grid.isEmpty()) {
        imageContentView_->setHidden(true);
    } else {
        imageContentView_->setHidden(false);
        imageContentView_->setFrame(cellRectFromLayoutRect(grid, h));
        // The quoted status's pictures are shown when there is one. Comparing first avoids
        // reloading the thumbnails after hover and selection redraws.
        const auto &pictures = (quoted ? quoted : status_)->pics();
        if (imageContentView_->pictures() != pictures) {
            imageContentView_->setPictures(pictures);
            imageContentView_->reloadImageViews();
        }
    }
    if (!quoted) {
        quoteButton_->setHidden(true);
    } else {
        quoteButton_->setHidden(false);
        quoteButton_->setUserInteractionEnabled(true);
        quoteButton_->setFrame(cellRectFromLayoutRect(cache->quoteLineFrame(), h));
    }
}
