#pragma once

// The QWidget that shows one view tree in a native window. It owns the root
// view (sized to the widget), lays out and displays marked views, composes the
// tree, and routes Qt input to toolkit events: press tracking (drags and the
// release go to the view that took the press), hover state per view (enter and
// exit along the hit chain), the first responder of its window, scroll phases,
// magnification, right clicks, the focus highlight and the live-resize flag.
//
// Coordinates: the window coordinates of events are this widget's, y up.
// Subclasses may override the Qt event handlers and call the base.

#include "DraggingDestination.h"
#include "Event.h"
#include "HostViewDelegate.h"
#include "ScrollPhaseSynthesizer.h"
#include "View.h"

#include <QKeySequence>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace toolkit {

class TextRenderer;
class Window;

class HostView : public QWidget {
    Q_OBJECT
public:
    explicit HostView(QWidget *parent = nullptr);
    ~HostView() override;

    // Asked for a key with Ctrl that no view took as a key equivalent (the
    // application's main menu); true when it was taken.
    using KeyEquivalentFallback = std::function<bool(const QKeySequence &keys)>;
    static void setKeyEquivalentFallback(KeyEquivalentFallback fallback);

    std::shared_ptr<View> rootView() const { return root_; }
    void setRootView(const std::shared_ptr<View> &root);
    std::shared_ptr<Window> window() const { return window_.lock(); }
    void setWindow(std::weak_ptr<Window> w) { window_ = std::move(w); }

    std::shared_ptr<HostViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<HostViewDelegate> d) { delegate_ = std::move(d); }
    // The innermost view under a window location (null outside the tree).
    std::shared_ptr<View> viewAtPoint(foundation::Point windowLocation) const {
        return hitView(windowLocation);
    }

    // Lays out, displays and composes on the next paint.
    void setNeedsComposite();
    // Lays out and displays what is marked now (paint does this too).
    void prepareForComposition();
    // The whole tree composed into an image of this widget's size at `scale`.
    QImage renderImage(double scale = 1.0);
    // The tree as a paint of this widget draws it on a screen of that device
    // pixel ratio (Qt scales the painter, the tree draws in points).
    QImage renderImageAtDevicePixelRatio(double ratio);
    // The bottom-left corner of this widget in y-up screen coordinates.
    foundation::Point originOnScreen() const;

    // --- Responders
    std::shared_ptr<Responder> firstResponder() const { return firstResponder_.lock(); }
    // Asks the current first responder to resign, then the new one to become it
    // (it must accept first responder). Null only resigns. False when refused.
    bool makeFirstResponder(const std::shared_ptr<Responder> &responder);
    // --- Key views: the shown stops of the Tab order (canBecomeKeyView) in reading
    // order, top to bottom, and left to right along a line.
    std::vector<std::shared_ptr<View>> keyViewLoop() const;
    // Makes the stop after (or before) `from` first responder; from the first
    // responder's place when `from` is null. False when there is no stop to go to
    // (none, or the window's Qt widgets come next).
    bool selectNextKeyView(bool forward, const std::shared_ptr<View> &from = nullptr);
    // Counts changes made through makeFirstResponder (request tokens).
    uint64_t firstResponderChangeCount() const { return firstResponderChanges_; }

    // --- Hover and press state
    bool isTrackingPointerInside(const View &view) const;
    // Forgets any hover or press state kept for the view and its subtree, without events.
    void dropHoverStateForView(const View &view);
    std::shared_ptr<View> pressedView() const { return pressed_.lock(); }
    // Hands the rest of the current press (its drags and release) to `view`,
    // which may by now live in another window: this host keeps the pointer grab.
    void continuePressWithView(const std::shared_ptr<View> &view) {
        pressed_ = view;
        pressedRenderer_.reset();
    }
    // Whether a press that started in the view is being tracked.
    bool isTrackingPressInside(const View &view) const;
    // The current press has become a move of the window (true already while the
    // pressed view gets the release that ends it without a click).
    bool isMovingWindow() const { return movingWindow_; }

    // --- Live resize: true while resize events keep arriving (until 0.3 s pass without one).
    bool inLiveResize() const { return liveResize_; }
    void setInLiveResize(bool live);

    // --- Focus highlight: shown around a view until ended; a press outside the
    // view ends it. The completion runs once, when it ends.
    void beginFocusHighlight(const std::shared_ptr<View> &view, std::function<void()> completion);
    void endFocusHighlight();
    std::shared_ptr<View> focusHighlightView() const { return focus_.lock(); }

    void showContextMenu(const std::shared_ptr<QMenu> &menu, foundation::Point windowLocation);

    // --- Drops: the host-wide destination is asked before the views under the
    // pointer (a window that takes a kind of drag wherever it goes).
    std::shared_ptr<DraggingDestination> draggingDestination() const { return hostDragDestination_.lock(); }
    void setDraggingDestination(std::weak_ptr<DraggingDestination> d) { hostDragDestination_ = std::move(d); }
    // The destination that took the drag now over the host, or null.
    std::shared_ptr<DraggingDestination> currentDragTarget() const { return dragTarget_.lock(); }

    // --- Event delivery in toolkit terms (Qt handlers call these; tests may too).
    void dispatchMouse(const std::shared_ptr<Event> &e);
    void dispatchScroll(const std::shared_ptr<Event> &e);
    void dispatchKey(const std::shared_ptr<Event> &e);
    void dispatchGesture(const std::shared_ptr<Event> &e);
    // Updates hover state for a pointer at `windowLocation` (or outside: nullopt).
    void updateHover(std::optional<foundation::Point> windowLocation, const Event &e);
    // True while the host handles a Qt event or dispatches one: a window let go of
    // meanwhile frees its widgets only once the event has returned.
    bool isHandlingEvent() const { return handlingDepth_ > 0; }

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;

private:
    std::shared_ptr<Event> mouseEvent(EventType type, const QMouseEvent &qe) const;
    std::shared_ptr<View> hitView(foundation::Point windowLocation) const;
    DraggingInfo draggingInfo(const QDropEvent &e) const;
    // Asks the destinations in turn and makes the first that takes the drag the target.
    Qt::DropAction updateDragTarget(const DraggingInfo &info);
    // The edges of a frameless resizable window whose 4-point band holds the point.
    Qt::Edges resizeEdgesAt(QPointF widgetPosition) const;
    void drawWindowBackground(QPainter &p, double scale);
    // A Qt widget of the window outside this host that Tab reaches.
    bool windowHasOtherTabStops() const;
    void drawKeyFocus(QPainter &p);
    // The window's background and its view tree, y up, on a painter of that scale.
    void composeWindow(QPainter &p, double scale);
    void updateCursor(const std::vector<std::shared_ptr<View>> &chain, foundation::Point windowLocation);
    void deliver(const std::shared_ptr<Event> &e, const std::function<void()> &f);
    // Holds the window for the duration of an event; let go of before the depth drops.
    class HandlingScope;

    int handlingDepth_ = 0;

    std::shared_ptr<View> root_;
    std::weak_ptr<Window> window_;
    std::weak_ptr<HostViewDelegate> delegate_;
    std::weak_ptr<Responder> firstResponder_;
    uint64_t firstResponderChanges_ = 0;
    QKeySequence pressedKeys_;                 // of the key press being dispatched
    std::vector<std::weak_ptr<View>> hovered_; // the hit chain under the pointer, innermost first
    std::weak_ptr<View> toolTipView_;          // the hovered view whose tooltip is due or shown
    uint64_t toolTipGeneration_ = 0;
    void updateToolTip(const std::vector<std::shared_ptr<View>> &chain);
    std::weak_ptr<View> pressed_;
    std::shared_ptr<TextRenderer> pressedRenderer_; // a press taken by a text renderer
    std::weak_ptr<View> scrollTarget_;
    void startWindowMove(const QMouseEvent &qe);

    bool pressMovesWindow_ = false;
    bool movingWindow_ = false;         // the press became a window move
    bool systemMovingWindow_ = false;   // ... that the window manager carries out
    std::weak_ptr<View> gestureTarget_; // a pinch stays with the view it began over
    QPointF pressGlobal_;
    QPoint windowPosAtPress_;
    foundation::Point frameOriginAtPress_; // y-up, for moves the window makes itself
    bool movingWindowItself_ = false;
    bool liveResize_ = false;
    std::shared_ptr<foundation::Timer> liveResizeTimer_;
    std::weak_ptr<View> focus_;
    std::weak_ptr<DraggingDestination> hostDragDestination_, dragTarget_;
    std::function<void()> focusCompletion_;
    ScrollPhaseSynthesizer scrollPhases_;
    int clickCount_ = 0;
};

} // namespace toolkit
