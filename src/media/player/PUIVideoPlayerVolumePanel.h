#pragma once

// The vertical volume slider that pops up above the control bar's volume icon:
// a press or drag in its band sets the volume from the pointer's height.

#include "ImageView.h"
#include "PUIView.h"

#include <memory>

class PUIVideoPlayerVolumePanelDelegate;

class PUIVideoPlayerVolumePanel : public PUIView {
public:
    static std::shared_ptr<PUIVideoPlayerVolumePanel>
    create(const foundation::Rect &frame = foundation::Rect(0, 0, 30, 138));
    explicit PUIVideoPlayerVolumePanel(const foundation::Rect &frame);
    QString className() const override { return QStringLiteral("PUIVideoPlayerVolumePanel"); }

    double volume() const { return volume_; }
    // Clamped to 0..1; places the knob.
    void setVolume(double volume);
    std::shared_ptr<PUIVideoPlayerVolumePanelDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PUIVideoPlayerVolumePanelDelegate> d) { delegate_ = std::move(d); }
    const toolkit::ImageRef &backgroundImage() const { return backgroundImage_; }
    const std::shared_ptr<toolkit::ImageView> &knobView() const { return knobView_; }

    foundation::Rect slotRect() const;
    // The part of the slot that maps to 0..1.
    foundation::Rect bandRect() const;
    double volumeForY(double y) const;

    void setFrame(const foundation::Rect &frame) override;
    // The layer keeps showing the panel's picture: the view draws nothing of its own.
    void displayLayer(toolkit::Layer &layer) override;
    void mouseDown(const toolkit::Event &e) override;
    void mouseDragged(const toolkit::Event &e) override;

private:
    void setUp();
    void placeKnob();
    void track(const toolkit::Event &e);

    double volume_ = 1.0;
    std::weak_ptr<PUIVideoPlayerVolumePanelDelegate> delegate_;
    toolkit::ImageRef backgroundImage_;
    std::shared_ptr<toolkit::ImageView> knobView_;
};
