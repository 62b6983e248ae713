#pragma once

// A window that tucks itself away at a screen edge: touching the left or right
// edge of its screen, it slides off leaving a one-point strip when the program
// is deactivated (and, once shown by the pointer or dragged to the edge, when
// the pointer leaves), and slides back 0.2 s after the pointer comes over the
// strip. While dragged by one of its views it snaps to an edge within 8 points.
//
// Geometry is in y-up screen coordinates; the screen frame is the full frame of
// the window's screen. The pure functions below take the screens as arguments.
// Main thread only.

#include "Window.h"

#include <QMetaObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace foundation {
class Timer;
}

class PUIAutoHideWindow : public toolkit::Window {
public:
    static constexpr double kEdgeDistance = 8;
    static constexpr double kSlideDuration = 0.2;
    static constexpr double kHoverDelay = 0.2;

    ~PUIAutoHideWindow() override;

    // --- pure geometry
    static bool frameOnLeftEdge(const foundation::Rect &frame, const foundation::Rect &screen);
    static bool frameOnRightEdge(const foundation::Rect &frame, const foundation::Rect &screen);
    // Where a window slides to hide (one point left on its screen), or nothing when
    // it touches no edge or would slide onto one of the other screens.
    static std::optional<double> hideTargetX(const foundation::Rect &frame, const foundation::Rect &screen,
                                             const std::vector<foundation::Rect> &otherScreens);
    // Where a hidden window slides back to, or nothing when it is not off an edge.
    static std::optional<double> showTargetX(const foundation::Rect &frame, const foundation::Rect &screen);
    // A proposed frame near an edge moved onto it.
    static double snappedX(const foundation::Rect &proposed, const foundation::Rect &screen);

    // --- screens (y up): full frames of every screen; the main one is the key
    // window's screen, else the primary screen.
    static std::vector<foundation::Rect> screenFrames();
    static foundation::Rect mainScreenFrame();
    // Pure Wayland: no global positions, so nothing snaps or hides.
    static bool isPureWayland();

    // --- the window
    virtual bool autoHiddenEnabled() const { return autoHiddenEnabled_; }
    void setAutoHiddenEnabled(bool enabled) { autoHiddenEnabled_ = enabled; }
    bool hasAutoHide() const { return hasHidden_; }
    bool showingWithHover() const { return hoverdToShown_; }
    bool onLeftEdge() const { return frameOnLeftEdge(frame(), screenFrame()); }
    bool onRightEdge() const { return frameOnRightEdge(frame(), screenFrame()); }
    bool frameOnLeftEdge(const foundation::Rect &frame) const {
        return frameOnLeftEdge(frame, screenFrame());
    }
    bool frameOnRightEdge(const foundation::Rect &frame) const {
        return frameOnRightEdge(frame, screenFrame());
    }

    void hideIfNeeded();
    void showIfHidden();
    // An ease-out slide of 0.2 s on the animation engine.
    void animateToOriginX(double x, std::function<void(bool)> completion = {});
    void setFrameOrigin(foundation::Point origin) override;
    bool movesItselfWhenDragged() const override;
    void windowDidEndLiveDrag() override;
    void pointerEntered() override;
    void pointerExited() override;
    void applicationDidResignActive();
    // The window's screen went away: a hidden window comes back onto a screen.
    void screensChanged();

protected:
    PUIAutoHideWindow() = default;
    // After setUp: observes the program's activation and the screens.
    void setUpAutoHide();
    // Moves without snapping or docking.
    void moveToOrigin(foundation::Point origin) { toolkit::Window::setFrameOrigin(origin); }

private:
    void scheduleHover(void (PUIAutoHideWindow::*action)());
    std::vector<foundation::Rect> otherScreenFrames() const;

    bool autoHiddenEnabled_ = true;
    bool hasHidden_ = false;
    bool hoverdToShown_ = false;
    std::shared_ptr<foundation::Timer> hoverTimer_;
    std::vector<QMetaObject::Connection> connections_;
};
