#pragma once

// A borderless window's own close, minimize and zoom buttons. All three light
// up while the pointer is over any of them and fade out when it leaves them;
// they follow the window's key state, the control tint and full-screen mode
// (minimize and zoom are disabled in full screen), and pass clicks to the
// delegate. The view moves the window when dragged. Main thread only.

#include "PUIView.h"
#include "ViewDelegate.h"
#include "WindowTrafficLightsButton.h"
#include "WindowTrafficLightsViewDelegate.h"

#include "NotificationCenter.h"

#include <memory>

class WindowTrafficLightsView : public PUIView, public toolkit::ViewDelegate {
public:
    static constexpr double kFadeDuration = 0.25;

    static std::shared_ptr<WindowTrafficLightsView> create(const foundation::Rect &frame);
    ~WindowTrafficLightsView() override;

    std::shared_ptr<WindowTrafficLightsViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WindowTrafficLightsViewDelegate> d) { delegate_ = std::move(d); }
    const std::shared_ptr<WindowTrafficLightsButton> &closeButton() const { return close_; }
    const std::shared_ptr<WindowTrafficLightsButton> &minimizeButton() const { return minimize_; }
    const std::shared_ptr<WindowTrafficLightsButton> &zoomButton() const { return zoom_; }
    bool systemStyle() const { return systemStyle_; }
    // Takes effect at the next update of the pictures.
    void setSystemStyle(bool s) { systemStyle_ = s; }

    void setupImageForButton(toolkit::Button &button, const QString &imageName, bool mouseInside);
    void _update(bool inside);
    void updateButtonAvalibility();
    void controlTintChanged();
    static bool isGraphite();

    void close(toolkit::Button &sender);
    void minimize(toolkit::Button &sender);
    void zoom(toolkit::Button &sender);

    // toolkit::ViewDelegate of the buttons.
    void viewMouseEntered(toolkit::View &view, const toolkit::Event &event) override;
    void viewMouseExited(toolkit::View &view, const toolkit::Event &event) override;

    void windowKeyStateChanged(bool isKey) override;
    bool acceptsFirstMouse(const toolkit::Event &) const override { return true; }

private:
    explicit WindowTrafficLightsView(const foundation::Rect &frame);
    void setUp();
    // The host has moved its hover chain to the pointer's new place before any exit.
    bool pointerOverAnyButton() const;

    std::weak_ptr<WindowTrafficLightsViewDelegate> delegate_;
    std::shared_ptr<WindowTrafficLightsButton> close_, minimize_, zoom_;
    bool systemStyle_ = false;
    foundation::ObserverToken enterFullScreen_, exitFullScreen_, tint_;
};
