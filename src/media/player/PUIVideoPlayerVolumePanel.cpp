/*
 * Maps a pointer's y to a volume and a volume to the knob's position. Presses and drags go through
 * track(), which sets the volume and tells the delegate; setVolume() only moves the knob, so a
 * volume set from outside isn't echoed back.
 */
#include "PUIVideoPlayerVolumePanel.h"

#include "Layer.h"
#include "PUIVideoPlayerImages.h"
#include "PUIVideoPlayerVolumePanelDelegate.h"

#include <algorithm>

using foundation::Rect;

std::shared_ptr<PUIVideoPlayerVolumePanel> PUIVideoPlayerVolumePanel::create(const Rect &frame) {
    auto panel = std::make_shared<PUIVideoPlayerVolumePanel>(frame);
    panel->setUp();
    return panel;
}

PUIVideoPlayerVolumePanel::PUIVideoPlayerVolumePanel(const Rect &frame) : PUIView(frame) {}

void PUIVideoPlayerVolumePanel::setUp() {
    backgroundImage_ = PUIVideoPlayerImages::image(QStringLiteral("video_volume_panel.png"));
    layer().setContents(backgroundImage_);
    layer().setContentsScale(backgroundImage_->scale());
    setBackgroundColor(Qt::transparent);
    setOpaque(false);
    auto knob = PUIVideoPlayerImages::image(QStringLiteral("video_volume_knob.png"));
    knobView_ = std::make_shared<toolkit::ImageView>(Rect(foundation::Point(0, 0), knob->size()));
    knobView_->setImage(knob);
    knobView_->setBackgroundColor(Qt::transparent);
    // Presses on the knob fall through to the panel, which does the tracking.
    knobView_->setUserInteractionEnabled(false);
    addSubview(knobView_);
    // Needed here because setVolume() returns early for the starting volume of 1 and would leave
    // the knob at the origin.
    placeKnob();
}

Rect PUIVideoPlayerVolumePanel::slotRect() const {
    const Rect b = bounds();
    return Rect(5, 20, b.width() - 10, b.height() - 26);
}

// In a panel 30 by 138 the slot covers y 20 to 132 and the band y 30 to 124, so y 77 gives 47 / 94
// = 0.5.
Rect PUIVideoPlayerVolumePanel::bandRect() const {
    const Rect s = slotRect();
    return Rect(s.x(), s.y() + 10, s.width(), s.height() - 18);
}

double PUIVideoPlayerVolumePanel::volumeForY(double y) const {
    const Rect band = bandRect();
    if (y >= band.maxY()) return 1;
    if (y <= band.minY()) return 0;
    return (y - band.minY()) / band.height();
}

void PUIVideoPlayerVolumePanel::setVolume(double volume) {
    volume = std::clamp(volume, 0.0, 1.0);
    if (volume == volume_) return;
    volume_ = volume;
    placeKnob();
}

void PUIVideoPlayerVolumePanel::placeKnob() {
    if (!knobView_) return;
    const Rect s = slotRect();
    const foundation::Size k = knobView_->frame().size;
    // The knob travels the slot's height less its own: one 20 high, at volume 0.5 in a slot of 112
    // from y 20, sits at 20 + 0.5 * 92 = 66.
    knobView_->setFrame(Rect(s.x(), s.y() + volume_ * (s.height() - k.height), k.width, k.height));
}

void PUIVideoPlayerVolumePanel::setFrame(const Rect &frame) {
    PUIView::setFrame(frame);
    placeKnob();
}

void PUIVideoPlayerVolumePanel::displayLayer(toolkit::Layer &layer) {
    layer.setContents(backgroundImage_);
    if (backgroundImage_) layer.setContentsScale(backgroundImage_->scale());
}

void PUIVideoPlayerVolumePanel::track(const toolkit::Event &e) {
    const double v = volumeForY(localPoint(e).y);
    // Dragging on past an end of the band yields 0 or 1 again and is reported once.
    if (v == volume_) return;
    setVolume(v);
    if (auto d = delegate()) d->volumePanelDidChangeVolume(*this, v);
}

void PUIVideoPlayerVolumePanel::mouseDown(const toolkit::Event &e) {
    track(e);
}

void PUIVideoPlayerVolumePanel::mouseDragged(const toolkit::Event &e) {
    track(e);
}
