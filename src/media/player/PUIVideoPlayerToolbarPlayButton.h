#pragma once

// The play and pause button of the control bar; glows white while pressed.

#include "Button.h"

class PUIVideoPlayerToolbarPlayButton : public toolkit::Button {
public:
    explicit PUIVideoPlayerToolbarPlayButton(const foundation::Rect &frame = foundation::Rect());
    QString className() const override { return QStringLiteral("PUIVideoPlayerToolbarPlayButton"); }

    bool playing() const { return playing_; }
    void setPlaying(bool playing);
    void drawRect(const foundation::Rect &dirty) override;

private:
    bool playing_ = false;
};
