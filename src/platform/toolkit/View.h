#pragma once

// A view of the retained tree: frame and bounds in y-up points (a frame's origin
// is its bottom-left corner in the superview's bounds), ordered subviews, a layer
// whose cached contents are what drawRect drew, layout, events, hit testing.
//
// Threads: everything is main-thread only, except drawRect / drawing closures of
// a view that draws in the background, which run on its drawing queue and may
// only read state that the main thread does not change meanwhile (or snapshot
// it and check drawingCount()).
//
// Drawing: setNeedsDisplay marks the view; before the host composes it displays
// every marked view (displayLayer), which draws drawRect into a bitmap at the
// layer's contents scale and makes it the layer's contents. Moving a view never
// redraws it. A view whose drawRect paints nothing has no contents.

#include "AutoresizingMask.h"
#include "Layer.h"
#include "Responder.h"
#include "Transform.h"
#include "ViewDelegate.h"

#include "Dispatch.h"

#include <QColor>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;

namespace toolkit {

class DrawingContext;
class HostView;
class TextRenderer;
class Window;

class View : public Responder {
public:
    using LayoutClosure = std::function<foundation::Rect(View &view)>;
    using DrawingClosure =
        std::function<void(View &view, DrawingContext &ctx, const foundation::Rect &dirty)>;

    explicit View(const foundation::Rect &frame = foundation::Rect());
    ~View() override;
    View(const View &) = delete;
    View &operator=(const View &) = delete;

    std::shared_ptr<View> sharedView() { return std::static_pointer_cast<View>(shared_from_this()); }

    // --- Hierarchy
    std::shared_ptr<View> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<View>> &subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<View> &view);
    void insertSubview(const std::shared_ptr<View> &view, size_t index);
    void insertSubviewBelow(const std::shared_ptr<View> &view, const View *sibling);
    void insertSubviewAbove(const std::shared_ptr<View> &view, const View *sibling);
    void removeFromSuperview();
    void bringSubviewToFront(const View &view);
    void sendSubviewToBack(const View &view);
    bool isDescendantOf(const View &other) const;
    int64_t tag() const { return tag_; }
    void setTag(int64_t t) { tag_ = t; }
    // This view or the first descendant (depth first, in order) with the tag.
    std::shared_ptr<View> viewWithTag(int64_t tag);
    // The nearest strict ancestor of class T.
    template <class T> std::shared_ptr<T> closestSuperviewOfClass() const {
        for (auto v = superview(); v; v = v->superview())
            if (auto t = std::dynamic_pointer_cast<T>(v)) return t;
        return nullptr;
    }
    virtual void willMoveToSuperview(const std::shared_ptr<View> &newSuperview) {}
    virtual void didMoveToSuperview() {}
    // The view (or an ancestor) came into a window or left one: window() and hostView()
    // already answer the new values. Called on the whole moved subtree, outer views first.
    virtual void viewDidMoveToWindow() {}
    // The host that shows the tree, when any (through the root view).
    HostView *hostView() const;
    std::shared_ptr<Window> window() const;
    // Set by the host on its root view.
    void setHostView(HostView *host);

    // --- Geometry
    foundation::Rect frame() const { return frame_; }
    virtual void setFrame(const foundation::Rect &frame);
    foundation::Rect bounds() const { return foundation::Rect(boundsOrigin_, frame_.size); }
    void setBounds(const foundation::Rect &bounds);
    foundation::Point center() const { return {frame_.midX(), frame_.midY()}; }
    void setCenter(foundation::Point c);
    Transform transform() const { return layer_->transform(); }
    void setTransform(const Transform &t);
    uint32_t autoresizingMask() const { return autoresizing_; }
    void setAutoresizingMask(uint32_t m) { autoresizing_ = m; }
    // The frame as currently shown (an animated value while a view animation runs).
    foundation::Rect presentationFrame() const { return presentedFrame_.value_or(frame_); }
    void setPresentedFrame(std::optional<foundation::Rect> f);

    // Conversions. A null view means the window (the host view's y-up coordinates).
    foundation::Point convertPointToView(foundation::Point p, const View *view) const;
    foundation::Point convertPointFromView(foundation::Point p, const View *view) const;
    foundation::Rect convertRectToView(const foundation::Rect &r, const View *view) const;
    foundation::Rect convertRectFromView(const foundation::Rect &r, const View *view) const;
    // This view's bounds to window coordinates.
    Transform transformToWindow() const;
    // Local coordinates to the superview's.
    Transform transformToSuperview() const;
    // The frame in y-up screen coordinates (the window coordinates when not shown).
    foundation::Rect frameOnScreen() const;

    // --- Layout
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view (when marked) and then its subviews.
    void layoutIfNeeded();
    // The base sets the frame of every subview that has a layout closure.
    virtual void layoutSubviews();
    void setLayoutClosure(LayoutClosure c) { layoutClosure_ = std::move(c); }
    const LayoutClosure &layoutClosure() const { return layoutClosure_; }
    virtual foundation::Size sizeThatFits(foundation::Size size) const { return frame_.size; }
    void sizeToFit();

    // --- Drawing
    // Draws the view's contents with DrawingContext::current() (y-up, bounds coordinates).
    // The base runs the drawing closure.
    virtual void drawRect(const foundation::Rect &dirty);
    void setDrawingClosure(DrawingClosure c);
    // Virtual so that a view drawn by another view (a cell's content view) is marked too.
    virtual void setNeedsDisplay();
    virtual void setNeedsDisplayInRect(const foundation::Rect &r);
    bool needsDisplay() const { return needsDisplay_; }
    // Displays at once when marked.
    void displayIfNeeded();
    // Displays at once (the immediate redraw).
    virtual void redraw();
    // Redraws and fades from the old contents to the new over `duration` seconds.
    void redrawWithCrossfade(double duration);
    // The display hook: the layer asks its view to fill it. The base draws drawRect
    // (in the background when the view draws in the background; over the current
    // contents when only a part was marked). Subclasses that make their own
    // contents replace it; every display goes through it.
    virtual void displayLayer(Layer &layer);
    // Incremented on the main thread for every display; drawings check it.
    uint64_t drawingCount() const { return drawingCount_.load(); }
    bool drawsInBackground() const { return drawsInBackground_; }
    void setDrawsInBackground(bool b) { drawsInBackground_ = b; }
    // The queue background drawings run on (a toolkit-wide serial queue when none is set).
    std::shared_ptr<foundation::dispatch::SerialQueue> drawingQueue() const { return drawingQueue_; }
    void setDrawingQueue(std::shared_ptr<foundation::dispatch::SerialQueue> q) {
        drawingQueue_ = std::move(q);
    }
    static std::shared_ptr<foundation::dispatch::SerialQueue> sharedDrawingQueue();
    // Renders drawRect for `dirty` into a bitmap of `size` points at `scale` (on any thread).
    // `reuse` keeps the pixels outside `dirty`. Null when nothing was painted.
    QImage renderContents(foundation::Size size, double scale, bool opaque, const foundation::Rect &dirty,
                          const QImage &reuse = QImage());
    // Makes `image` the layer's contents (main thread).
    void applyContents(const QImage &image, double scale);
    // Tree-wide: lay out and display whatever is marked (the host does this before composing).
    void prepareTreeForComposition();
    // Renders this view and its subtree into an image (bounds at the origin).
    QImage renderToImage(double scale = 1.0);

    // --- Appearance
    Layer &layer() const;
    std::shared_ptr<Layer> layerRef() const { return layer_; }
    QColor backgroundColor() const { return background_; }
    void setBackgroundColor(const QColor &c);
    QColor presentationBackgroundColor() const { return presentedBackground_.value_or(background_); }
    void setPresentedBackgroundColor(std::optional<QColor> c);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool o) { opaque_ = o; }
    double alpha() const { return layer_->opacity(); }
    void setAlpha(double a) { layer_->setOpacity(a); }
    bool isHidden() const { return hidden_; }
    void setHidden(bool h);
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool c) { layer_->setMasksToBounds(c); }
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool e) { userInteraction_ = e; }
    bool movesWindowWhenDragged() const { return movesWindow_; }
    void setMovesWindowWhenDragged(bool m) { movesWindow_ = m; }
    bool redrawsOnKeyWindowChange() const { return redrawsOnKeyChange_; }
    void setRedrawsOnKeyWindowChange(bool r) { redrawsOnKeyChange_ = r; }
    std::shared_ptr<ViewDelegate> viewDelegate() const { return delegate_.lock(); }
    void setViewDelegate(std::weak_ptr<ViewDelegate> d) { delegate_ = std::move(d); }

    // A tooltip the host shows once the pointer has rested over the view (the
    // innermost view under the pointer that has one) for toolTipDelay seconds.
    const QString &toolTip() const { return toolTip_; }
    void setToolTip(const QString &t) { toolTip_ = t; }
    virtual double toolTipDelay() const { return 0.7; }
    // Called by the window when its key state changes; redraws when asked to.
    virtual void windowKeyStateChanged(bool isKey);
    bool isWindowKey() const;

    // --- Events
    std::shared_ptr<Responder> nextResponder() const override;
    // `point` in this view's bounds coordinates. Hidden, transparent or
    // non-interactive views answer null.
    virtual std::shared_ptr<View> hitTest(foundation::Point point);
    virtual bool pointInside(foundation::Point point) const { return bounds().contains(point); }
    virtual bool acceptsFirstMouse(const Event &e) const { return false; }
    // A stop of the window's Tab order (HostView walks the shown stops in reading
    // order). Views are none; controls, tables and text fields are.
    virtual bool canBecomeKeyView() const { return false; }
    // Whether the host rings the view while it has the keys (controls; a list shows its selection).
    virtual bool drawsKeyFocusRing() const { return false; }
    // Whether a press makes the view first responder (when it accepts the role at all).
    virtual bool acceptsFirstResponderOnClick() const { return acceptsFirstResponder(); }
    // The host tracks the pointer inside this view.
    bool isTrackingPointerInside() const;
    // Location of an event in this view's coordinates.
    foundation::Point localPoint(const Event &e) const {
        return convertPointFromView(e.locationInWindow(), nullptr);
    }

    // Mouse events report to the superview (mouseDownOnSubview and its kin).
    void mouseDown(const Event &e) override;
    void mouseUp(const Event &e) override;
    void mouseDragged(const Event &e) override;
    void mouseEntered(const Event &e) override;
    void mouseExited(const Event &e) override;
    void rightMouseDown(const Event &e) override;
    virtual void mouseDownOnSubview(const Event &e, View &subview);
    virtual void mouseUpFromSubview(const Event &e, View &subview);
    virtual void mouseDraggedOnSubview(const Event &e, View &subview);
    virtual void mouseEnteredOnSubview(const Event &e, View &subview);
    virtual void mouseExitedFromSubview(const Event &e, View &subview);
    // The menu for a right click (shown by the host); null for none.
    virtual std::shared_ptr<QMenu> menuForEvent(const Event &e) { return nullptr; }
    // Asks subviews, front to back.
    bool performKeyEquivalent(const Event &e) override;
    // The text renderer under `point` (bounds coordinates) that takes clicks on its
    // ranges and attachments; null for none. The host asks along the hit chain.
    virtual std::shared_ptr<TextRenderer> textRendererAtPoint(foundation::Point point) { return nullptr; }

    // Change notification to the host (compose again). It counts a change of this
    // view's subtree, and of every ancestor's.
    void setNeedsComposite() const;
    // A change of where this view is shown in its superview (origin, transform,
    // opacity), not of what its subtree shows: counted from the superview up.
    void setNeedsPlacementComposite() const;
    // Counts every change of what this view and its subviews show, their own
    // placements inside it included (the compositor keys flattened subtrees on it).
    uint64_t subtreeChangeCount() const { return subtreeChanges_; }

protected:
    virtual void resizeSubviewsWithOldSize(foundation::Size oldSize);
    void autoresizeWithOldSuperviewSize(foundation::Size oldSize, foundation::Size newSize);

private:
    void displayNow(bool partial);
    void drawInBackground(uint64_t generation);
    void detachFromSuperview();
    void notifyWindowChange();

    foundation::Rect frame_;
    foundation::Point boundsOrigin_;
    std::optional<foundation::Rect> presentedFrame_;
    std::weak_ptr<View> superview_;
    std::vector<std::shared_ptr<View>> subviews_;
    std::shared_ptr<Layer> layer_;
    QPointer<HostView> host_;
    int64_t tag_ = 0;
    uint32_t autoresizing_ = AutoresizingNone;
    LayoutClosure layoutClosure_;
    DrawingClosure drawingClosure_;
    bool needsLayout_ = true;
    bool needsDisplay_ = true;
    std::optional<foundation::Rect> dirty_;
    std::optional<foundation::Rect> displayingDirty_; // the marked part while displayLayer runs
    std::atomic<uint64_t> drawingCount_{0};
    bool drawsInBackground_ = false;
    std::shared_ptr<foundation::dispatch::SerialQueue> drawingQueue_;
    QColor background_;
    std::optional<QColor> presentedBackground_;
    bool opaque_ = false;
    bool hidden_ = false;
    bool userInteraction_ = true;
    bool movesWindow_ = false;
    bool redrawsOnKeyChange_ = false;
    std::weak_ptr<ViewDelegate> delegate_;
    QString toolTip_;
    mutable uint64_t subtreeChanges_ = 0;
};

using ViewRef = std::shared_ptr<View>;

} // namespace toolkit
