#pragma once

// A native window hosting one view tree: a top-level QWidget whose HostView
// fills it. Frames are in y-up screen coordinates (y measured up from the bottom
// of the primary screen). Under X11 (and XWayland) windows are placed where the
// program asks; Wayland does not let programs place top-level windows.
//
// Notifications (object: the window) go through the default NotificationCenter.
// Main thread only.

#include "HostView.h"
#include "Object.h"
#include "QuestionFocus.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace toolkit {

class DrawingContext;
class WindowWidget;

// A sheet carrying this attachment (a foundation::Box<foundation::Rect> in the
// parent's host view coordinates) asks its parent's sheet positioner for that rectangle.
extern const foundation::AttachmentKey kWindowSheetPositionRect;

class Window : public foundation::Object {
public:
    enum StyleMask : uint32_t {
        Borderless = 0,
        Titled = 1 << 0,
        Closable = 1 << 1,
        Miniaturizable = 1 << 2,
        Resizable = 1 << 3,
        FullScreen = 1 << 14,
    };
    enum class Level { Normal, Floating };

    static const QString DidBecomeKeyNotification;
    static const QString DidResignKeyNotification;
    static const QString WillEnterFullScreenNotification;
    static const QString DidEnterFullScreenNotification;
    static const QString WillExitFullScreenNotification;
    static const QString DidExitFullScreenNotification;
    static const QString WillCloseNotification;
    static const QString DidMoveNotification;
    static const QString DidResizeNotification;

    // `contentRect` in screen coordinates (y up).
    static std::shared_ptr<Window> create(const foundation::Rect &contentRect,
                                          uint32_t styleMask = Titled | Closable | Miniaturizable |
                                                               Resizable);
    ~Window() override;

    QWidget *widget() const;
    // Subclasses are made with std::shared_ptr<Sub>(new Sub) and then setUp().
    HostView *hostView() const { return host_; }
    std::shared_ptr<View> rootView() const { return host_ ? host_->rootView() : nullptr; }
    void setRootView(const std::shared_ptr<View> &v) {
        if (host_) host_->setRootView(v);
    }

    uint32_t styleMask() const { return style_; }
    QString title() const;
    void setTitle(const QString &t);
    bool hasShadow() const { return shadow_; }
    void setHasShadow(bool s);
    Level level() const { return level_; }
    void setLevel(Level l);
    // A window that never becomes key takes no focus when shown or clicked.
    bool canBecomeKey() const { return canBecomeKey_; }
    void setCanBecomeKey(bool c);
    // Corners rounded with a transparent background (borderless windows).
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r);
    // The whole window's opacity (0 to 1).
    double alphaValue() const;
    void setAlphaValue(double alpha);
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool o);
    // Limits of the frame's size; a zero component leaves that side free.
    foundation::Size minSize() const { return minSize_; }
    void setMinSize(foundation::Size size);
    foundation::Size maxSize() const { return maxSize_; }
    void setMaxSize(foundation::Size size);
    // A press on the root view itself (no subview hit) drags the window.
    bool isMovableByWindowBackground() const { return movableByBackground_; }
    void setMovableByWindowBackground(bool movable) { movableByBackground_ = movable; }
    // Drawn by the host view beneath the view tree (window coordinates, y up).
    virtual void drawBackground(DrawingContext &ctx, const foundation::Rect &rect) {}

    // Frame in screen coordinates. `display` repaints at once.
    foundation::Rect frame() const;
    void setFrame(const foundation::Rect &frame, bool display = true);
    // Every move by a drag of the window by one of its views that the host makes
    // itself comes here too (see movesItselfWhenDragged).
    virtual void setFrameOrigin(foundation::Point origin);
    foundation::Rect contentRectInWindow() const;
    // The frame of the screen the window is on (primary when none), y up.
    foundation::Rect screenFrame() const;
    foundation::Rect screenVisibleFrame() const;

    // Both bring a minimized window back; only the second makes it key.
    void orderFront();
    void makeKeyAndOrderFront();
    // The same for a top-level widget that is no toolkit window (Preferences, About).
    static void bringToFront(QWidget *widget, bool activate);
    void orderOut();
    bool isVisible() const;
    bool isKeyWindow() const { return key_; }
    bool isMiniaturized() const;
    bool isFullScreen() const;
    void toggleFullScreen();
    void close();
    void miniaturize();
    void zoom();

    // Sheets: `sheet` hangs from the top edge of `rect` (host view coordinates of this
    // window), centred on it, as a window-modal frameless child. The positioner, when
    // set, chooses the rectangle instead (given the default: the content's top edge).
    using SheetPositioner =
        std::function<foundation::Rect(Window &window, Window &sheet, const foundation::Rect &)>;
    void setSheetPositioner(SheetPositioner p) { sheetPositioner_ = std::move(p); }
    void beginSheet(const std::shared_ptr<Window> &sheet,
                    std::function<void(int returnCode)> completion = {});
    // The sheet follows the window while attached: a window the window manager places
    // (or moves) only after the sheet began still has the sheet at its top.
    void beginSheetAtRect(const std::shared_ptr<Window> &sheet, const foundation::Rect &rect,
                          std::function<void(int returnCode)> completion = {});
    void endSheet(const std::shared_ptr<Window> &sheet, int returnCode = 0);
    // This window as a sheet of a window that is not a toolkit one (a Qt dialog, a
    // settings window): hung from its top edge, centred, following it while shown. The
    // end hands the keys back to that window, at the control that had them.
    void beginSheetOnWidget(QWidget *parent);
    void endSheetOnWidget();
    QWidget *widgetSheetParent() const { return widgetSheetParent_; }
    std::shared_ptr<Window> attachedSheet() const { return sheet_; }
    std::shared_ptr<Window> sheetParent() const { return sheetParent_.lock(); }

    // --- Drags of the window by one of its views. The host hands them to the window
    // manager, unless the window asks to be moved through setFrameOrigin (it then
    // hears when such a drag starts and ends).
    virtual bool movesItselfWhenDragged() const { return false; }
    bool inLiveDrag() const { return liveDrag_; }
    virtual void windowWillStartLiveDrag() {}
    virtual void windowDidEndLiveDrag() {}
    // The pointer came into or left the window (told by the host).
    virtual void pointerEntered() {}
    virtual void pointerExited() {}
    // The window stopped being key.
    virtual void resignKeyWindow() {}
    // A close asked for by the window manager or the user (not close()): false
    // keeps the window open (its owner may close it later).
    virtual bool windowShouldClose() { return true; }

    // Called by the host view.
    void beginLiveDrag();
    void endLiveDrag();
    // Called by the widget.
    void widgetActivationChanged(bool active);
    void widgetStateChanged();
    void widgetClosing();
    // Whether a close event may proceed.
    bool widgetCloseRequested() { return closingByProgram_ || windowShouldClose(); }
    void widgetGeometryChanged(bool moved);

protected:
    Window();
    void setUp(const foundation::Rect &contentRect, uint32_t styleMask);

private:
    void applyFlags();
    void setKey(bool key);
    // Puts the attached sheet at sheetRect_.
    void placeSheet();

    std::unique_ptr<WindowWidget> widget_;
    QPointer<HostView> host_;
    uint32_t style_ = 0;
    bool shadow_ = true;
    Level level_ = Level::Normal;
    bool canBecomeKey_ = true;
    double cornerRadius_ = 0;
    bool opaque_ = true;
    bool key_ = false;
    bool fullScreen_ = false;
    std::shared_ptr<Window> sheet_;
    std::weak_ptr<Window> sheetParent_;
    std::function<void(int)> sheetCompletion_;
    foundation::Rect sheetRect_;     // host view coordinates
    foundation::Size sheetHostSize_; // the host's size when the sheet began
    SheetPositioner sheetPositioner_;
    QuestionFocus::KeysPlace sheetReturn_; // where the keys were when the sheet began
    QPointer<QWidget> widgetSheetParent_;
    bool hungOnWidget_ = false;
    std::vector<QMetaObject::Connection> widgetSheetFollow_;
    foundation::Size minSize_;
    foundation::Size maxSize_;
    bool movableByBackground_ = false;
    bool liveDrag_ = false;
    bool closingByProgram_ = false;
};

} // namespace toolkit
