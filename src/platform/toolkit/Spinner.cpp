/*
 * Shows progress by advancing a phase on a repeating timer and redrawing spokes whose opacity
 * depends on their distance from that phase. The timer's presence is also the running state:
 * starting creates it, stopping drops it, and visibility follows from it.
 */
#include "Spinner.h"

#include "DrawingContext.h"

#include <cmath>

namespace toolkit {

Spinner::Spinner(const foundation::Rect &frame, Style style) : View(frame), style_(style) {
    setHidden(true);
}

Spinner::~Spinner() {
    if (timer_) timer_->invalidate();
}

void Spinner::startAnimating() {
    if (timer_) return;
    setHidden(false);
    // The timer's callback holds the view weakly, so a running spinner can still be destroyed.
    std::weak_ptr<View> weak = sharedView();
    timer_ = foundation::Timer::scheduled(1.0 / 12, true, [weak](foundation::Timer &t) {
        auto self = std::static_pointer_cast<Spinner>(weak.lock());
        if (!self) {
            t.invalidate();
            return;
        }
        self->phase_ = (self->phase_ + 1) % 12;
        self->setNeedsDisplay();
    });
}

void Spinner::stopAnimating() {
    if (!timer_) return;
    timer_->invalidate();
    timer_.reset();
    if (hidesWhenStopped_) setHidden(true);
}

void Spinner::setHidesWhenStopped(bool h) {
    hidesWhenStopped_ = h;
    // Takes effect at once: passing false shows a stopped spinner, passing true hides it unless it
    // is running.
    setHidden(h && !timer_);
}

void Spinner::drawRect(const foundation::Rect &) {
    auto *ctx = DrawingContext::current();
    if (!ctx) return;
    const foundation::Rect b = bounds();
    const double r = std::min(b.width(), b.height()) / 2;
    const QColor base = style_ == Style::White ? QColor(255, 255, 255) : QColor(60, 60, 60);
    QPainter &p = ctx->painter();
    p.save();
    p.translate(b.midX(), b.midY());
    for (int i = 0; i < 12; ++i) {
        // The newest spoke is darkest; spokes go round clockwise.
        const int age = (phase_ - i + 12) % 12;
        QColor c = base;
        // At phase 3, spoke 3 has age 0 and full opacity, while spoke 4 has age 11 and opacity 1 −
        // 11/13, about 0.15.
        c.setAlphaF(float(1.0 - age / 13.0));
        // Spoke 0 points straight up and each next one is 30 degrees further on.
        const double a = M_PI / 2 - i * M_PI / 6;
        p.setPen(QPen(c, std::max(1.5, r / 5), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(std::cos(a) * r * 0.45, std::sin(a) * r * 0.45),
                   QPointF(std::cos(a) * r * 0.9, std::sin(a) * r * 0.9));
    }
    p.restore();
}

} // namespace toolkit
