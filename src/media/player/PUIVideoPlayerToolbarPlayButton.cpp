/*
 * Swaps the picture with the playing state and wraps the base class's drawing in a white glow
 * while highlighted.
 */
#include "PUIVideoPlayerToolbarPlayButton.h"

#include "DrawingContext.h"
#include "PUIVideoPlayerImages.h"

PUIVideoPlayerToolbarPlayButton::PUIVideoPlayerToolbarPlayButton(const foundation::Rect &frame)
    : Button(frame, Type::Custom) {
    // The field's default loads no picture, so the first one is set here.
    setPlaying(false);
    setImageEdgeInsets(foundation::EdgeInsets(0, 0, 2, 0));
}

void PUIVideoPlayerToolbarPlayButton::setPlaying(bool playing) {
    playing_ = playing;
    // The picture shows what a press would do: pause while playing, play otherwise.
    setImage(PUIVideoPlayerImages::image(playing ? QStringLiteral("video_pause_button.png")
                                                 : QStringLiteral("video_play_button.png")),
             Normal);
}

void PUIVideoPlayerToolbarPlayButton::drawRect(const foundation::Rect &dirty) {
    auto *ctx = toolkit::DrawingContext::current();
    if (ctx && isHighlighted()) {
        ctx->save();
        ctx->setShadow(foundation::Point(0, 0), 15, Qt::white);
        Button::drawRect(dirty);
        ctx->restore();
        return;
    }
    Button::drawRect(dirty);
}
