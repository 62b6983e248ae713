#pragma once

// The player window's own title bar: traffic lights, the centred title and a
// full-screen button, over a dark stretched background. Dragging it moves the window.

#include "PUIView.h"
#include "TextRenderer.h"
#include "WindowTrafficLightsViewDelegate.h"

#include <memory>

class PUITitlebarFullscreenButton;
class WindowTrafficLightsView;

class PUIVideoPlayerTitlebar : public PUIView, public WindowTrafficLightsViewDelegate {
public:
    static constexpr double kHeight = 22;

    static std::shared_ptr<PUIVideoPlayerTitlebar> create(const foundation::Rect &frame);
    explicit PUIVideoPlayerTitlebar(const foundation::Rect &frame);
    QString className() const override { return QStringLiteral("PUIVideoPlayerTitlebar"); }

    const QString &title() const { return title_; }
    void setTitle(const QString &title);
    // What the bar lays out as its title.
    std::shared_ptr<toolkit::TextRenderer> titleRenderer();
    foundation::Rect titleFrame() const;
    const std::shared_ptr<WindowTrafficLightsView> &trafficLights() const { return trafficLights_; }
    const std::shared_ptr<PUITitlebarFullscreenButton> &fullscreenButton() const { return fullscreenButton_; }

    void drawRect(const foundation::Rect &dirty) override;
    void trafficClose(toolkit::Button &button) override;
    void trafficMinimize(toolkit::Button &button) override;
    void trafficZoom(toolkit::Button &button) override;
    void toggleFullScreen();

private:
    void setUp();

    QString title_;
    std::shared_ptr<WindowTrafficLightsView> trafficLights_;
    std::shared_ptr<PUITitlebarFullscreenButton> fullscreenButton_;
    std::shared_ptr<toolkit::TextRenderer> titleRenderer_;
};
