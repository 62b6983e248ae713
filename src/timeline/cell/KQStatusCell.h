#pragma once

// The row of one status or comment in a status list. Its static content
// (background, favourite badge, name line, time and both texts) is one bitmap
// drawn off the main thread from a snapshot of what it reads, at the frames the
// row layout keeps in the status's layout cache for the cell's column; a drawing
// overtaken by a newer one stops at its next step. The avatar, the picture grid,
// the quote bar and the hover controls (view photo, show details, repost, reply,
// like) are live views. Every action goes to the owning list controller with the
// cell as argument. Make it with create(). Main thread only, except the drawing.

#include "Button.h"
#include "NotificationCenter.h"
#include "PUIAttributedTextRenderer.h"
#include "PUITableViewCell.h"
#include "TextRenderer.h"
#include "ViewDelegate.h"

#include <QString>

#include <memory>
#include <vector>

class KQStatusListViewController;
class KQStatusQuoteButton;
class PMStatusAvatarView;
class PMStatusImageContentView;
class PliroAccount;
class PliroBaseStatus;
class PliroLayoutCache;
class QAction;
class QMimeData;

class KQStatusCell : public PUITableViewCell, public toolkit::ViewDelegate {
public:
    static constexpr double kControlSpacing = 25;
    static constexpr double kControlSize = 20;
    static constexpr double kHoverDuration = 0.3;

    static std::shared_ptr<KQStatusCell>
    create(const QString &reuseIdentifier = QStringLiteral("KQStatusCell"));
    // Use create(): the buttons and the observer need the cell's shared pointer.
    explicit KQStatusCell(const QString &reuseIdentifier);
    ~KQStatusCell() override;

    // --- what the list sets
    const std::shared_ptr<PliroBaseStatus> &status() const { return status_; }
    void setStatus(const std::shared_ptr<PliroBaseStatus> &status);
    // Draws the row again from its layout as it is now (a display preference changed
    // it), whether or not its frame or status changed.
    void redrawWithCurrentLayout();
    std::shared_ptr<KQStatusListViewController> controller() const { return controller_.lock(); }
    void setController(const std::weak_ptr<KQStatusListViewController> &controller) {
        controller_ = controller;
    }
    QString columnIdentifier();
    void setColumnIdentifier(const QString &identifier);
    std::shared_ptr<PliroAccount> account() const { return account_.lock(); }
    // Also the avatar's account (its user menu acts for it).
    void setAccount(const std::shared_ptr<PliroAccount> &account);
    int64_t displayStyle() const { return displayStyle_; }
    void setDisplayStyle(int64_t style) { displayStyle_ = style; }
    bool isSpecial() const { return isSpecial_; }
    void setIsSpecial(bool special) { isSpecial_ = special; }
    bool alwaysShowsControls() const { return alwaysShowsControls_; }
    void setAlwaysShowsControls(bool always) { alwaysShowsControls_ = always; }
    bool viewRepliesButtonHidden() const;
    void setViewRepliesButtonHidden(bool hidden);
    // The time text in the row's style: grey, "HelveticaNeue-Light" 11, centred.
    void setTimeText(const QString &text);
    const QString &timeText() const { return timeText_; }
    static toolkit::AttributedStringRef timeAttributedString(const QString &text);

    // --- parts
    const std::shared_ptr<PMStatusAvatarView> &avatar() const { return avatar_; }
    const std::shared_ptr<toolkit::TextRenderer> &name() const { return name_; }
    const std::shared_ptr<toolkit::TextRenderer> &time() const { return time_; }
    const PUIAttributedTextRendererRef &content() const { return content_; }
    const PUIAttributedTextRendererRef &quotedContent() const { return quotedContent_; }
    const std::shared_ptr<PMStatusImageContentView> &imageContentView() const { return imageContentView_; }
    const std::shared_ptr<KQStatusQuoteButton> &quoteButton() const { return quoteButton_; }
    const std::shared_ptr<toolkit::View> &controls() const { return controls_; }
    const std::shared_ptr<toolkit::Button> &replyButton() const { return reply_; }
    const std::shared_ptr<toolkit::Button> &retweetButton() const { return retweet_; }
    const std::shared_ptr<toolkit::Button> &viewPicButton() const { return viewPic_; }
    const std::shared_ptr<toolkit::Button> &viewCommentButton() const { return viewComment_; }
    const std::shared_ptr<toolkit::Button> &likeButton() const { return likeButton_; }

    // --- hover state
    bool isMouseInside() const { return isMouseInside_; }
    bool isMouseInSubView() const { return isMouseInSubView_; }
    bool superBlue() const { return superBlue_; }
    bool controlsShown() const { return isMouseInside_ || alwaysShowsControls_; }
    void updateControls();
    std::vector<std::shared_ptr<toolkit::Button>> visibleControls() const;
    bool hasPhoto() const;
    bool showsViewPhotoControl() const;
    void updateViewAnimated();
    // Ends the hover state at once (the host forgets this cell's hover too).
    void forceToTakeMouseOut();

    // --- actions (forwarded to the controller with this cell)
    void favoritePliro();
    void deletePliro();
    void viewReplies();
    void viewQuotedItemReplies();
    void reply();
    void repost();
    void viewUserDetails();
    void viewOnWebPage();
    void directMessageTo();
    void viewActiveRange(QAction &item);
    // The like button: toggles and animates once the controller agrees.
    void like();
    // The menu's like: the controller's like, the button then only shows the status's state.
    void likeFromMenu();
    void playLikeAnimation();
    // Handled here: the pictures in the viewer (a GIF in the browser); the source app's page.
    void viewPhoto();
    void viewPliroSourceApp();
    void setWasSeened();
    // Runs the menu item's action (its "statusAction" property) on this cell.
    void performMenuAction(QAction &item);

    // What dragging the row carries: the status's web link, else "name:text".
    QString representedPasteboardObject() const;
    std::unique_ptr<QMimeData> dragMimeData() const;

    // Avatar de-repeating.
    std::shared_ptr<toolkit::View> derepeaterView() const;
    std::shared_ptr<foundation::Object> derepeaterIdentifier() const;

    // --- cell hooks
    void prepareForDisplay() override;
    void prepareForReuse() override;
    void willMoveToSuperview(const std::shared_ptr<toolkit::View> &newSuperview) override;
    void setSelected(bool selected, bool animated) override;
    std::shared_ptr<toolkit::TableViewCell> copyCell() const override;
    PUIDrawingSnapshot drawingSnapshot() const override;
    bool drawInContext(toolkit::DrawingContext &ctx, bool asynchornously,
                       const PUIDrawingSnapshot &snapshot) override;
    void drawingDidFinishAsynchronously(bool asynchornously, bool success) override;
    void layoutSubviews() override;

    // --- events
    void mouseEntered(const toolkit::Event &e) override;
    void mouseExited(const toolkit::Event &e) override;
    void mouseEnteredOnSubview(const toolkit::Event &e, toolkit::View &subview) override;
    void mouseExitedFromSubview(const toolkit::Event &e, toolkit::View &subview) override;
    void mouseDown(const toolkit::Event &e) override;
    void mouseDragged(const toolkit::Event &e) override;
    void mouseUp(const toolkit::Event &e) override;
    void mouseUpFromSubview(const toolkit::Event &e, toolkit::View &subview) override;
    void rightMouseDown(const toolkit::Event &e) override;
    void rightMouseUp(const toolkit::Event &e) override;
    void scrollWheel(const toolkit::Event &e) override;
    std::shared_ptr<QMenu> menuForEvent(const toolkit::Event &e) override;
    // The buttons' view delegate.
    void viewMouseEntered(toolkit::View &view, const toolkit::Event &event) override;
    void viewMouseExited(toolkit::View &view, const toolkit::Event &event) override;

    // Frames of the layout (top-left origin) in the cell's coordinates (y up).
    static foundation::Rect cellRectFromLayoutRect(const foundation::Rect &r, double cellHeight) {
        return foundation::Rect(r.x(), cellHeight - r.y() - r.height(), r.width(), r.height());
    }

protected:
    // Builds the sub-views, the buttons and the observer (create() calls it).
    void setUp();

private:
    std::shared_ptr<toolkit::Button> makeButton(const QString &image, double left, double right,
                                                const QString &toolTip, void (KQStatusCell::*action)());
    // The hover ends; after a click on the row it stays ended until the pointer leaves.
    void endHover(bool untilThePointerLeaves);
    void buttonHoverChanged(toolkit::View *hovered, const toolkit::Event &event);
    void updateNameText() const;
    void favoriteStateDidChange(const foundation::Notification &n);
    bool isMouseUpOnGrid(const toolkit::Event &e) const;

    std::shared_ptr<PMStatusAvatarView> avatar_;
    std::shared_ptr<toolkit::TextRenderer> name_;
    std::shared_ptr<toolkit::TextRenderer> time_;
    std::shared_ptr<PliroBaseStatus> status_;
    std::weak_ptr<KQStatusListViewController> controller_;
    bool isMouseInside_ = false;
    bool isMouseInSubView_ = false;
    // The hover was ended while the pointer was on the row; it comes back only
    // after the pointer has left the row (or the row shows another status).
    bool hoverEndedOnRow_ = false;
    bool superBlue_ = false;
    bool isRightMouseDown_ = false;
    bool isSpecial_ = false;
    bool alwaysShowsControls_ = false;
    PUIAttributedTextRendererRef content_;
    PUIAttributedTextRendererRef quotedContent_;
    std::shared_ptr<PMStatusImageContentView> imageContentView_;
    std::weak_ptr<PliroAccount> account_;
    int64_t displayStyle_ = 0;
    std::shared_ptr<KQStatusQuoteButton> quoteButton_;
    std::shared_ptr<toolkit::View> controls_;
    std::shared_ptr<toolkit::Button> reply_;
    std::shared_ptr<toolkit::Button> retweet_;
    std::shared_ptr<toolkit::Button> viewPic_;
    std::shared_ptr<toolkit::Button> viewComment_;
    std::shared_ptr<toolkit::Button> likeButton_;
    QString timeText_;
    mutable QString nameText_; // what name_ shows, rebuilt on a change
    // The inputs of the row layout the last drawing was made from: a reused cell
    // showing the same status draws again when a display preference changed them.
    struct DrawnLayout {
        double width = -1;
        int fontSize = 0;
        bool showThumb = false;
        bool placeThumbOnSide = false;
        bool operator==(const DrawnLayout &) const = default;
    };
    static DrawnLayout layoutInputs(const PliroLayoutCache &cache);
    mutable DrawnLayout drawnLayout_;
    foundation::ObserverToken favoriteObserver_;
    std::optional<foundation::Point> dragOrigin_;
    bool dragging_ = false;
};
