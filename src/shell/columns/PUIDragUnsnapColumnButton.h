#pragma once

// The grip in the top-left corner of a secondary column snapped into the main
// window: five short bars. The first drag tears the column out into a
// satellite window at the column's place; the same gesture then carries that
// window under the pointer. The drags keep arriving at the main window's host
// (it holds the pointer grab), so the handle moves the satellite itself by the
// pointer's travel since the press, through the window's own setFrameOrigin so
// that docking applies mid-gesture. It never hands the main window to the
// window manager.

#include "PUIView.h"

#include <memory>

class PMSecondaryColumnViewController;

namespace toolkit {
class Window;
}

class PUIDragUnsnapColumnButton : public PUIView {
public:
    static constexpr double kWidth = 20;
    static constexpr double kHeight = 36;

    explicit PUIDragUnsnapColumnButton(const foundation::Rect &frame);
    QString className() const override { return QStringLiteral("PUIDragUnsnapColumnButton"); }

    std::shared_ptr<PMSecondaryColumnViewController> columnViewController() const { return column_.lock(); }
    void setColumnViewController(const std::weak_ptr<PMSecondaryColumnViewController> &column) {
        column_ = column;
    }
    std::shared_ptr<toolkit::Window> mainWindow() const { return mainWindow_.lock(); }
    void setMainWindow(const std::weak_ptr<toolkit::Window> &window) { mainWindow_ = window; }
    bool switchWindow() const { return switchWindow_; }

    // A handle in a window that is not key still starts the drag.
    bool acceptsFirstMouse(const toolkit::Event &) const override { return true; }
    void mouseDown(const toolkit::Event &e) override;
    void mouseDragged(const toolkit::Event &e) override;
    void mouseUp(const toolkit::Event &e) override;
    void drawRect(const foundation::Rect &dirty) override;
    void windowKeyStateChanged(bool isKey) override;
    // Shown only while its column is snapped, from its first display in any window.
    void viewDidMoveToWindow() override;

    // A location the press delivered in the main window, in this view's
    // coordinates: while switchWindow is set it is first moved into the
    // handle's own window.
    foundation::Point localPointForLocationInWindow(foundation::Point location) const;

private:
    // The pointer on screen for a location in the handle's own window.
    foundation::Point screenPointForLocation(foundation::Point location) const;
    void moveWindowToPointer(const toolkit::Event &e);

    std::weak_ptr<PMSecondaryColumnViewController> column_;
    std::weak_ptr<toolkit::Window> mainWindow_;
    // The window being carried (set once the column is out) and where it was at the press.
    std::weak_ptr<toolkit::Window> carried_;
    foundation::Point pressOnScreen_;
    foundation::Point carriedOriginAtPress_;
    bool pressed_ = false;
    bool switchWindow_ = false;
};
