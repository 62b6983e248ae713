/*
 * Draws the emoticons and link buttons of a status text and routes clicks on them and on its
 * active ranges. The text object is the source: its finished string is pulled when the text is set
 * and again before each draw, and handed to the base renderer, which calls back here because the
 * object is its own delegate. A link attachment carries only its link; title, picture and click
 * action are looked up from the short URL manager whenever needed, so an expansion that arrives
 * late needs a redraw and no new string. Objects come from create(), since a plainly constructed
 * one has neither delegate nor expansion observer.
 */
#include "PUIAttributedTextRenderer.h"

#include <algorithm>

#include "DrawingContext.h"
#include "Image.h"
#include "KQEventHandler.h"
#include "LocalizedStrings.h"
#include "PUIActiveRangeHandler.h"
#include "PUIColorAdditions.h"
#include "PUITableViewCell.h"
#include "PUITableViewCellContentView.h"
#include "PUITextAttachmentType.h"
#include "PUIViewHierarchy.h"
#include "PliroEmoticonManager.h"
#include "PliroExpandedURL.h"
#include "PliroShortURLManager.h"
#include "StringDrawing.h"
#include "View.h"

#include <QMenu>
#include <QPainterPath>

using foundation::Rect;

const QString PUIAttributedTextRenderer::kNormalBackground = QStringLiteral("link_background_normal.png");
const QString PUIAttributedTextRenderer::kVideoBackground = QStringLiteral("link_background_video.png");
const QString PUIAttributedTextRenderer::kNormalHighlightedBackground =
    QStringLiteral("link_background_normal_highlighted.png");
const QString PUIAttributedTextRenderer::kVideoHighlightedBackground =
    QStringLiteral("link_background_video_highlighted.png");
// Stands in for the title, both on the button and in linkButtonsOf(), while the manager has no
// expansion for the link.
const QString PUIAttributedTextRenderer::kUnexpandedTitle = QStringLiteral("网页链接");

namespace {

std::mutex gHookMutex;
PUIAttributedTextRenderer::VideoPlayerStartLoad gHook;

// What the video player does when it cannot resolve a video: the short link in the browser.
void defaultStartLoad(const std::shared_ptr<toolkit::Event> &, const std::shared_ptr<toolkit::View> &,
                      const std::shared_ptr<PliroExpandedURL> &url) {
    if (!url || url->originalURL().isNull()) return;
    KQEventHandler::openURL(url->shortURL());
}

// The string boxed in an attachment's contents, which for an emoticon is its phrase and not a
// link. No attachment, no contents or contents of another type all give a null string, so callers
// need only test for empty.
QString shortURLOf(const toolkit::TextAttachmentRef &a) {
    if (!a) return QString();
    auto box = std::dynamic_pointer_cast<foundation::Box<QString>>(a->contents());
    return box ? box->value() : QString();
}

// Null for an empty link, without asking the manager. Callers take null as "not expanded" and fall
// back to the plain title and to opening the link itself.
std::shared_ptr<PliroExpandedURL> expandedURLOf(const QString &shortURL) {
    if (shortURL.isEmpty()) return nullptr;
    return PliroShortURLManager::defaultManager()->expandedURLWithShortURL(shortURL);
}

// A rounded pill drawn by our own code, used when no picture of that name is installed.
toolkit::ImageRef drawnBackground(bool video, bool highlighted) {
    const QColor base = video ? QColor(26, 125, 227) : PUIColorAdditions::pui_normalLinkButtonTextColor();
    return toolkit::Image::draw(
        {PUIAttributedTextRenderer::kLinkButtonWidth, PUIAttributedTextRenderer::kLinkButtonHeight}, 2.0,
        [&](toolkit::DrawingContext &ctx, const Rect &bounds) {
            QPainter &p = ctx.painter();
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            // Inset by half a point because the outline, 1 wide, is centred on the path: in bounds
            // 16 high the path runs from 0.5 to 15.5 and the stroke covers 0 to 16, so no edge is
            // cut off.
            const QRectF r(bounds.minX() + 0.5, bounds.minY() + 0.5, bounds.width() - 1, bounds.height() - 1);
            path.addRoundedRect(r, 3, 3);
            // At rest the fill has alpha 28 of 255, about 11 percent, so what lies behind shows
            // through; highlighted it is solid, which is why the mark below turns white.
            QColor fill = highlighted ? base : QColor(base.red(), base.green(), base.blue(), 28);
            p.fillPath(path, fill);
            p.setPen(QPen(highlighted ? base.darker(120) : base.lighter(130), 1));
            p.drawPath(path);
            // A small play triangle or chain-link dot at the right end.
            const double cx = bounds.maxX() - 8, cy = bounds.midY();
            QPainterPath mark;
            if (video) {
                mark.moveTo(cx - 3, cy - 4);
                mark.lineTo(cx + 3, cy);
                mark.lineTo(cx - 3, cy + 4);
                mark.closeSubpath();
            } else {
                mark.addEllipse(QPointF(cx, cy), 2.5, 2.5);
            }
            p.fillPath(mark, highlighted ? QColor(Qt::white) : base);
        });
}

// An installed picture wins. On a miss the pill is drawn and registered under the same name, so
// later draws find it by name and do not paint it again.
toolkit::ImageRef backgroundImage(bool video, bool highlighted) {
    const QString &name = video ? (highlighted ? PUIAttributedTextRenderer::kVideoHighlightedBackground
                                               : PUIAttributedTextRenderer::kVideoBackground)
                                : (highlighted ? PUIAttributedTextRenderer::kNormalHighlightedBackground
                                               : PUIAttributedTextRenderer::kNormalBackground);
    if (auto image = toolkit::Image::named(name)) return image;
    auto image = drawnBackground(video, highlighted);
    toolkit::Image::registerNamed(name, image);
    return toolkit::Image::named(name);
}

} // namespace

// An empty handler brings back the default, as playVideoForExpandedURL() falls back to it when no
// hook is set.
void PUIAttributedTextRenderer::setVideoPlayerStartLoad(VideoPlayerStartLoad handler) {
    std::lock_guard lock(gHookMutex);
    gHook = std::move(handler);
}

std::shared_ptr<PUIAttributedTextRenderer> PUIAttributedTextRenderer::create() {
    auto r = std::make_shared<PUIAttributedTextRenderer>();
    // Delegate and observer both need a shared pointer to the object, which does not exist yet
    // inside a constructor. The observer holds a weak one so that the subscription does not keep
    // the renderer alive.
    r->setDelegate(std::static_pointer_cast<toolkit::TextRendererDelegate>(r));
    std::weak_ptr<PUIAttributedTextRenderer> weak = r;
    r->expansionObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
        PliroShortURLManagerBatchRequestDidSuccessNotification, nullptr,
        [weak](const foundation::Notification &n) {
            if (auto self = weak.lock())
                self->shortURLsDidExpand(
                    n.userInfo.value(PliroShortURLManagerNotificationShortURLSetKey).value<QSet<QString>>());
        });
    return r;
}

void PUIAttributedTextRenderer::shortURLsDidExpand(const QSet<QString> &shortURLs) {
    auto string = attributedString();
    auto v = view();
    if (!string || !v || shortURLs.isEmpty()) return;
    // One matching button is enough: the whole view is redrawn, and drawing asks the manager for
    // each title anew, so the search ends at the first hit.
    for (const auto &[index, a] : string->attachments()) {
        if (!a || PUITextAttachmentType::attachmentType(*a) != PUITextAttachmentType::LinkToken) continue;
        if (!shortURLs.contains(shortURLOf(a))) continue;
        // A row draws anew in the background, as for any other change of its text.
        if (auto cell = std::dynamic_pointer_cast<PUITableViewCell>(v))
            if (auto content = cell->contentView()) content->setContentsChangedAfterLastDrawing(true);
        v->setNeedsDisplay();
        return;
    }
}

PUIAttributedTextRef PUIAttributedTextRenderer::attributedText() const {
    std::lock_guard lock(textMutex_);
    return attributedText_;
}

void PUIAttributedTextRenderer::setAttributedText(const PUIAttributedTextRef &text) {
    {
        std::lock_guard lock(textMutex_);
        if (text == attributedText_) return;
        attributedText_ = text;
    }
    // Called after the lock is released, because it takes textMutex_ again through
    // attributedText().
    updateAttributedString();
}

void PUIAttributedTextRenderer::updateAttributedString() {
    auto text = attributedText();
    auto string = text ? text->attributedString() : nullptr;
    // Comparing pointers suffices: the text answers the same string until a rebuild makes a new
    // one, so an unchanged text does not set the base renderer's string again. A null text sets a
    // null string.
    if (string != attributedString()) setAttributedString(std::move(string));
}

void PUIAttributedTextRenderer::drawInContext(toolkit::DrawingContext &ctx, bool threadSafely) {
    // Setters of the text only mark it and tell no renderer, so a change made since the last draw
    // is picked up here, with any rebuild running on the drawing thread.
    updateAttributedString();
    TextRenderer::drawInContext(ctx, threadSafely);
}

void PUIAttributedTextRenderer::mouseUp(const toolkit::Event &e) {
    // Stored before the base class handles the event, so that a click reported during that
    // handling already finds it for the video player.
    lastMouseUpEvent_ = toolkit::Event::currentEvent();
    TextRenderer::mouseUp(e);
}

QColor PUIAttributedTextRenderer::selectedTextBackgroundColor() const {
    return textSelectionColor_.isValid() ? textSelectionColor_ : TextRenderer::selectedTextBackgroundColor();
}

void PUIAttributedTextRenderer::playVideoForExpandedURL(const std::shared_ptr<PliroExpandedURL> &url,
                                                        const QString &) {
    // The hook is copied under the lock and run after it is released, so a handler may itself call
    // setVideoPlayerStartLoad() without blocking on gHookMutex.
    VideoPlayerStartLoad hook;
    {
        std::lock_guard lock(gHookMutex);
        hook = gHook;
    }
    if (!hook) hook = defaultStartLoad;
    hook(lastMouseUpEvent(), view(), url);
}

std::vector<std::shared_ptr<toolkit::ActiveRange>>
PUIAttributedTextRenderer::activeRangesForTextRenderer(toolkit::TextRenderer &) {
    std::vector<std::shared_ptr<toolkit::ActiveRange>> out;
    auto text = attributedText();
    if (!text) return out;
    // The list is null until a text has been built once, which counts as no ranges. Asking for it
    // rebuilds a marked text first.
    if (auto ranges = text->activeRanges())
        for (const auto &r : *ranges)
            out.push_back(r);
    return out;
}

void PUIAttributedTextRenderer::textRendererDidClickActiveRange(
    toolkit::TextRenderer &, const std::shared_ptr<toolkit::ActiveRange> &range) {
    auto v = view();
    if (!v) return;
    // Walks from the nearest controller up through its parents; the first one that is a handler
    // gets the click and ends the walk. If none is, the click does nothing.
    for (auto c = PUIViewHierarchy::firstAvailableViewController(*v); c; c = c->parentViewController()) {
        if (auto handler = std::dynamic_pointer_cast<PUIActiveRangeHandler>(c)) {
            handler->textRendererDidClickActiveRange(*this, range);
            return;
        }
    }
}

void PUIAttributedTextRenderer::textRendererRenderTextAttachmentHighlightedInContext(
    toolkit::TextRenderer &, const toolkit::TextAttachmentRef &attachment, bool highlighted,
    toolkit::DrawingContext &ctx) {
    if (!attachment) return;
    Rect f = attachment->derivedFrame();
    switch (PUITextAttachmentType::attachmentType(*attachment)) {
    case PUITextAttachmentType::Emoticon: {
        if (auto e = PliroEmoticonManager::sharedManager()->emoticonForPhrase(shortURLOf(attachment))) {
            toolkit::DrawingContext::Scope scope(ctx);
            e->drawInRect(f);
        }
        return;
    }
    case PUITextAttachmentType::LinkToken: {
        // Only the position comes from the layout; the size is fixed, so the background is not
        // stretched.
        f = Rect(f.minX(), f.minY(), kLinkButtonWidth, kLinkButtonHeight);
        auto x = expandedURLOf(shortURLOf(attachment));
        const bool playable = x && x->canPlay();
        const QString title = x ? x->attachmentTitle() : kUnexpandedTitle;
        if (auto bg = backgroundImage(playable, highlighted)) bg->drawInRect(ctx, f);
        toolkit::TextStyle style;
        style.font = toolkit::Font::systemFont(11);
        style.alignment = toolkit::TextAlignment::Center;
        style.lineBreak = toolkit::LineBreakMode::TruncateTail;
        style.color = highlighted ? PUIColorAdditions::pui_highlightedLinkButtonTextColor()
                      : playable  ? PUIColorAdditions::pui_videoLinkButtonTextColor()
                                  : PUIColorAdditions::pui_normalLinkButtonTextColor();
        // The title box runs from 7 to 53 across the button. In one 68 wide the mark is centred at
        // 60 and the triangle starts at 57, so a long title is truncated before reaching it.
        toolkit::StringDrawing::draw(ctx, title, Rect(f.minX() + 7, f.minY() + 1, 46, 14), style);
        return;
    }
    default:
        return;
    }
}

void PUIAttributedTextRenderer::textRendererDidClickTextAttachment(
    toolkit::TextRenderer &, const toolkit::TextAttachmentRef &attachment) {
    if (!attachment || PUITextAttachmentType::attachmentType(*attachment) != PUITextAttachmentType::LinkToken)
        return;
    const QString shortURL = shortURLOf(attachment);
    auto x = expandedURLOf(shortURL);
    // Only a link known to be a playable video goes to the player; one not yet expanded opens as
    // it stands.
    if (x && x->canPlay())
        playVideoForExpandedURL(x, shortURL);
    else
        KQEventHandler::openURL(shortURL);
}

std::vector<PUIAttributedTextRenderer::LinkButton>
PUIAttributedTextRenderer::linkButtonsOf(const toolkit::AttributedString &string) {
    std::vector<LinkButton> out;
    for (const auto &[index, a] : string.attachments()) {
        if (!a || PUITextAttachmentType::attachmentType(*a) != PUITextAttachmentType::LinkToken) continue;
        const QString shortURL = shortURLOf(a);
        // A link that occurs twice in the text is listed once, at its first place. Titles are
        // those known at the time of the call.
        if (shortURL.isEmpty() ||
            std::any_of(out.begin(), out.end(), [&](const LinkButton &b) { return b.shortURL == shortURL; }))
            continue;
        auto x = expandedURLOf(shortURL);
        out.push_back({shortURL, x ? x->attachmentTitle() : kUnexpandedTitle});
    }
    return out;
}

void PUIAttributedTextRenderer::openLinkButton(const QString &shortURL) {
    if (shortURL.isEmpty()) return;
    lastMouseUpEvent_.reset(); // no pointer to place the player's spinner at
    auto x = expandedURLOf(shortURL);
    if (x && x->canPlay())
        playVideoForExpandedURL(x, shortURL);
    else
        KQEventHandler::openURL(shortURL);
}

std::shared_ptr<QMenu> PUIAttributedTextRenderer::textRendererContextMenuForTextAttachmentEvent(
    toolkit::TextRenderer &, const toolkit::TextAttachmentRef &attachment, const toolkit::Event &event) {
    if (!attachment || PUITextAttachmentType::attachmentType(*attachment) != PUITextAttachmentType::LinkToken)
        return nullptr;
    const QString shortURL = shortURLOf(attachment);
    auto x = expandedURLOf(shortURL);
    // No menu unless the link is known to be playable, as playing is the choice it adds to opening
    // the link.
    if (!x || !x->canPlay()) return nullptr;
    // The menu's event, when it is held by a shared pointer (the toolkit's are).
    if (auto held = event.weak_from_this().lock())
        lastMouseUpEvent_ =
            std::const_pointer_cast<toolkit::Event>(std::static_pointer_cast<const toolkit::Event>(held));
    else
        lastMouseUpEvent_ = toolkit::Event::currentEvent();
    // Weak, because the renderer keeps the menu controller and the controller keeps these
    // callbacks: a strong pointer would close a cycle. The link and its expansion are captured by
    // value, so the items act on the link the menu was opened for even if the text changes
    // meanwhile.
    std::weak_ptr<PUIAttributedTextRenderer> weak =
        std::static_pointer_cast<PUIAttributedTextRenderer>(shared_from_this());
    auto menu = std::make_shared<PUIContextMenuController>();
    menu->addItemWithTitle(foundation::localized("Play Video"), [weak, x, shortURL](auto &&...) {
        if (auto self = weak.lock()) self->playVideoForExpandedURL(x, shortURL);
    });
    menu->addItemWithTitle(foundation::localized("Open Link Directly"),
                           [shortURL](auto &&...) { KQEventHandler::openURL(shortURL); });
    menu->setDismissBlock([weak](auto &&...) {
        if (auto self = weak.lock()) self->setAttachmentMenuController(nullptr);
    });
    // Only the QMenu is returned, so this member keeps the controller and its callbacks alive past
    // the return, until the dismiss block clears it.
    attachmentMenuController_ = menu;
    return menu->menu();
}
