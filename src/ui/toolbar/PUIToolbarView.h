#pragma once

// The 36 pt strip at the top of a list screen in a column. It shows its
// PUIToolbarItem: the back arrow (or the item's left button while the arrow is
// hidden), the title view or a title label centred on the whole toolbar (pushed
// aside only where the buttons leave too little room), and the right button.
// Every layout pass rebuilds the three subviews, keeping the views whose content
// stays (a press on a button outlives the rebuild); item changes fold into one
// rebuild at the next layout. The gradient is drawn on the main thread. Dragging
// the toolbar or its buttons moves the window.

#include "PUIAsyncDrawingView.h"
#include "PUIToolbarDelegate.h"
#include "PUIToolbarItem.h"

#include "Button.h"

#include <memory>

class PUIToolbarButton;
class PUIToolbarLabel;

class PUIToolbarView : public PUIAsyncDrawingView {
public:
    // With an empty item, attached at the first layout.
    explicit PUIToolbarView(const foundation::Rect &frame = foundation::Rect());

    std::shared_ptr<PUIToolbarItem> toolbarItem() const { return toolbarItem_; }
    // Rebuilds at once; the previous item is not detached.
    void setToolbarItem(const std::shared_ptr<PUIToolbarItem> &item);
    std::shared_ptr<PUIToolbarDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PUIToolbarDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<toolkit::View> leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<toolkit::View> v) { leftView_ = std::move(v); }
    std::shared_ptr<toolkit::View> centerView() const { return centerView_; }
    void setCenterView(std::shared_ptr<toolkit::View> v) { centerView_ = std::move(v); }
    std::shared_ptr<toolkit::View> rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<toolkit::View> v) { rightView_ = std::move(v); }

    // From an attached item: asks for one rebuild at the next layout.
    void _updateToolbarItem(const std::shared_ptr<PUIToolbarItem> &item, bool animated);
    bool reloadItemPending() const { return reloadItem_; }
    void layoutSubviews() override;
    // The rebuild.
    void reloadViews();

    // A new back-arrow button whose click calls backButtonPressed.
    std::shared_ptr<toolkit::Button> backButton();
    void backButtonPressed(toolkit::Control &button);
    // A new button for the item, or null.
    static std::shared_ptr<PUIToolbarButton>
    viewWithBarButtonItem(const std::shared_ptr<PUIBarButtonItem> &item);

    bool drawInContext(toolkit::DrawingContext &ctx, bool asynchornously,
                       const PUIDrawingSnapshot &snapshot) override;
    bool contentsChangedAfterLastDrawing() const override { return true; }

    static constexpr double kHeight = 36;

private:
    // A bar button item's view, kept while the item, its title and its image stay.
    struct ShownButton {
        std::shared_ptr<PUIToolbarButton> button;
        std::weak_ptr<PUIBarButtonItem> item;
        QString title;
        toolkit::ImageRef image;
    };
    void placeViews(PUIToolbarItem &item);
    std::shared_ptr<PUIToolbarButton> buttonShowing(const std::shared_ptr<PUIBarButtonItem> &item,
                                                    ShownButton &shown);
    // The button runs the item's action for its target, or nothing when it has none.
    static void sendsItemsAction(toolkit::Control &button, const PUIBarButtonItem &item);

    bool reloadItem_ = false;
    std::shared_ptr<toolkit::Button> backButton_;
    std::shared_ptr<PUIToolbarLabel> titleLabel_;
    ShownButton leftButton_, rightButton_;
    std::weak_ptr<PUIToolbarDelegate> delegate_;
    std::shared_ptr<PUIToolbarItem> toolbarItem_;
    std::shared_ptr<toolkit::View> leftView_, centerView_, rightView_;
};
