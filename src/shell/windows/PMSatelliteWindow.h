#pragma once

// A window holding one detached column. It jumps beside the place it came from,
// and while dragged within 15 points of the main window's top-right corner it
// docks to the main window's right edge at its height; released there, its
// column becomes the main window's last column and the window closes.
// Main thread only.

#include "NotificationCenter.h"
#include "PliroMac2Window.h"
#include "WindowTrafficLightsViewDelegate.h"

#include <memory>
#include <vector>

class PMColumnViewController;
class PUIView;
class PUIViewController;
class WindowTrafficLightsView;

class PMSatelliteWindow : public PliroMac2Window, public WindowTrafficLightsViewDelegate {
public:
    static constexpr double kCornerRadius = 8;
    static constexpr double kDockDistance = 15;
    static constexpr double kJumpDelay = 0.1;
    static constexpr double kJumpDuration = 0.25;

    // Every open satellite window, in creation order.
    static const std::vector<std::shared_ptr<PMSatelliteWindow>> &satelliteWindows();

    static std::shared_ptr<PMSatelliteWindow> create();
    // At the old frame, holding a new secondary column with the screen as its root.
    static std::shared_ptr<PMSatelliteWindow> create(const std::shared_ptr<PUIViewController> &controller,
                                                     const foundation::Rect &oldFrameOnScreen);
    ~PMSatelliteWindow() override;

    // --- pure geometry
    // Right of a window on the left side of its screen, else 20 right and 20 down.
    static foundation::Point targetFrameOrigin(const foundation::Rect &frame, const foundation::Rect &screen);
    // The hop from `from` to `to` at t in [0, 1]: a cubic whose control points are
    // both at mid-x, 40 (left side) or 20 above the start.
    static foundation::Point jumpCurvePoint(foundation::Point from, foundation::Point to, bool leftSide,
                                            double t);
    // Whether a window whose top-left corner would be at `topLeft` docks to the main window.
    static bool docksAt(const foundation::Rect &mainFrame, foundation::Point topLeft);

    std::shared_ptr<PUIView> satelliteRootView() const { return rootView_; }
    std::shared_ptr<PMColumnViewController> columnViewController() const { return column_; }
    void setColumnViewController(const std::shared_ptr<PMColumnViewController> &column);
    foundation::Point targetFrameOrigin() const;
    void positionWindowAnimated(bool animated);
    // Runs the jump now (positionWindowAnimated(true) runs it 0.1 s later).
    void jumpOut();

    std::shared_ptr<WindowTrafficLightsView> trafficLightsView() const { return trafficLights_; }
    void trafficClose(toolkit::Button &) override { performClose(); }
    void trafficMinimize(toolkit::Button &) override { performMiniaturize(); }
    void trafficZoom(toolkit::Button &) override { performZoom(); }

    bool attaching() const { return attaching_; }
    double heightBeforeSnap() const { return heightBeforeSnap_; }
    void attach();
    void detach();
    void setFrameOrigin(foundation::Point origin) override;
    void windowDidEndLiveDrag() override;

    void drawBackground(toolkit::DrawingContext &ctx, const foundation::Rect &rect) override;

private:
    PMSatelliteWindow() = default;
    // Leaves the class-wide list (once closed).
    void leaveList();

    std::shared_ptr<PUIView> rootView_;
    std::shared_ptr<PMColumnViewController> column_;
    std::shared_ptr<WindowTrafficLightsView> trafficLights_;
    double heightBeforeSnap_ = -1;
    bool attaching_ = false;
    double jumpProgress_ = 0;
    foundation::ObserverToken closeObserver_;
};
