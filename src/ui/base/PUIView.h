#pragma once

// The base view of the interface layer: a toolkit view that owns gesture
// recognizers and offers them its trackpad events (scroll, magnify, gesture
// begin and end, swipe) before handling the events itself.

#include "PUIGestureRecognizer.h"
#include "View.h"

#include <memory>
#include <vector>

class PUIView : public toolkit::View {
public:
    explicit PUIView(const foundation::Rect &frame = foundation::Rect());

    // A recognizer belongs to one view at a time: adding it takes it from its old view.
    void addGestureRecognizer(const std::shared_ptr<PUIGestureRecognizer> &recognizer);
    void removeGestureRecognizer(const std::shared_ptr<PUIGestureRecognizer> &recognizer);
    void setGestureRecognizers(const std::vector<std::shared_ptr<PUIGestureRecognizer>> &recognizers);
    // Order not defined.
    std::vector<std::shared_ptr<PUIGestureRecognizer>> gestureRecognizers() const { return recognizers_; }

    void beginGestureWithEvent(const toolkit::Event &e) override;
    void endGestureWithEvent(const toolkit::Event &e) override;
    void magnifyWithEvent(const toolkit::Event &e) override;
    // Unrecognized scrolls go to the superview's scrollWheel, never to the
    // toolkit's own handling (which could end at a controller).
    void scrollWheel(const toolkit::Event &e) override;
    void swipeWithEvent(const toolkit::Event &e) override;

private:
    std::vector<std::shared_ptr<PUIGestureRecognizer>> recognizers_;
};
