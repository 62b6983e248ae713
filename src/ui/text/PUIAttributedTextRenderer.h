#pragma once

// Draws one attributed status text and makes it interactive: its own delegate,
// it hands the toolkit the text's active ranges, passes a click on a range to the
// first controller up the chain that handles it, draws emoticons and link
// buttons, opens a clicked link button (a playable video through the installed
// video hook, anything else in the browser) and offers a menu on a video button.
//
// Threads: drawing (with updateAttributedString and the attachments) may run on
// the owning cell's drawing queue and reads only self-locking things; clicks,
// menus, setters and the video hook are main-thread only. Make it with create().
// A link button's title is read at each drawing; when the button's link comes
// back expanded, the renderer's view is marked for display.

#include "Event.h"
#include "NotificationCenter.h"
#include "PUIAttributedText.h"
#include "PUIContextMenuController.h"
#include "TextRenderer.h"
#include "TextRendererDelegate.h"

#include <QColor>
#include <QSet>

#include <functional>
#include <memory>

class PliroExpandedURL;

class PUIAttributedTextRenderer : public toolkit::TextRenderer, public toolkit::TextRendererDelegate {
public:
    static constexpr double kLinkButtonWidth = 68;
    static constexpr double kLinkButtonHeight = 16;
    static const QString kNormalBackground;            // "link_background_normal.png"
    static const QString kVideoBackground;             // "link_background_video.png"
    static const QString kNormalHighlightedBackground; // "link_background_normal_highlighted.png"
    static const QString kVideoHighlightedBackground;  // "link_background_video_highlighted.png"
    static const QString kUnexpandedTitle;             // "网页链接"

    // Starts the video of an expanded link, placed at the event's point in the view.
    using VideoPlayerStartLoad = std::function<void(const std::shared_ptr<toolkit::Event> &event,
                                                    const std::shared_ptr<toolkit::View> &view,
                                                    const std::shared_ptr<PliroExpandedURL> &url)>;
    // Installed by the program at start; null restores the default, which opens the
    // short link in the browser (nothing when the long URL is null).
    static void setVideoPlayerStartLoad(VideoPlayerStartLoad handler);

    static std::shared_ptr<PUIAttributedTextRenderer> create();
    PUIAttributedTextRenderer() = default;
    QString className() const override { return QStringLiteral("PUIAttributedTextRenderer"); }

    PUIAttributedTextRef attributedText() const;
    // Stores a different object (identity) and updates the drawn string.
    void setAttributedText(const PUIAttributedTextRef &text);
    // Hands the text's current string to the toolkit when it is another object.
    void updateAttributedString();

    QColor textSelectionColor() const { return textSelectionColor_; }
    void setTextSelectionColor(const QColor &c) { textSelectionColor_ = c; }
    std::shared_ptr<toolkit::Event> lastMouseUpEvent() const { return lastMouseUpEvent_.lock(); }
    void setLastMouseUpEvent(const std::shared_ptr<toolkit::Event> &e) { lastMouseUpEvent_ = e; }
    std::shared_ptr<PUIContextMenuController> attachmentMenuController() const {
        return attachmentMenuController_;
    }
    void setAttachmentMenuController(std::shared_ptr<PUIContextMenuController> c) {
        attachmentMenuController_ = std::move(c);
    }

    void drawInContext(toolkit::DrawingContext &ctx, bool threadSafely = true) override;
    void mouseUp(const toolkit::Event &e) override;
    QColor selectedTextBackgroundColor() const override;

    void playVideoForExpandedURL(const std::shared_ptr<PliroExpandedURL> &url, const QString &shortURL);

    // The link buttons of a text, in text order: their short links and titles as drawn
    // now ("视频", "网页链接", ...), each link once. Main thread.
    struct LinkButton {
        QString shortURL;
        QString title;
    };
    static std::vector<LinkButton> linkButtonsOf(const toolkit::AttributedString &string);
    // Opens a link button's link as a click on it does (a playable video in the player,
    // shown at the middle of the view); for keys and menus.
    void openLinkButton(const QString &shortURL);

    // The toolkit delegate.
    std::vector<std::shared_ptr<toolkit::ActiveRange>>
    activeRangesForTextRenderer(toolkit::TextRenderer &) override;
    void textRendererDidClickActiveRange(toolkit::TextRenderer &,
                                         const std::shared_ptr<toolkit::ActiveRange> &range) override;
    void textRendererRenderTextAttachmentHighlightedInContext(toolkit::TextRenderer &,
                                                              const toolkit::TextAttachmentRef &attachment,
                                                              bool highlighted,
                                                              toolkit::DrawingContext &ctx) override;
    void textRendererDidClickTextAttachment(toolkit::TextRenderer &,
                                            const toolkit::TextAttachmentRef &attachment) override;
    std::shared_ptr<QMenu>
    textRendererContextMenuForTextAttachmentEvent(toolkit::TextRenderer &,
                                                  const toolkit::TextAttachmentRef &attachment,
                                                  const toolkit::Event &event) override;

private:
    // Main thread: a batch of expansions came back; the view shows their titles at once.
    void shortURLsDidExpand(const QSet<QString> &shortURLs);

    mutable std::mutex textMutex_; // attributedText_ is read by background drawing
    PUIAttributedTextRef attributedText_;
    QColor textSelectionColor_;
    std::weak_ptr<toolkit::Event> lastMouseUpEvent_;
    std::shared_ptr<PUIContextMenuController> attachmentMenuController_;
    foundation::ObserverToken expansionObserver_;
};

using PUIAttributedTextRendererRef = std::shared_ptr<PUIAttributedTextRenderer>;
