/*
 * Shows a host view inside a frameless Qt pop-up window whose outline includes an arrow. The
 * content and its size are set first; showRelativeToRect() then turns the anchor into screen
 * coordinates, places the window beside it and lays out the host. The window reports its closing
 * or hiding to widgetClosed(), where shown_ lets the close handler run once for each showing.
 */
#include "Popover.h"

#include "HostView.h"
#include "QtGeometry.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace toolkit {

using foundation::Rect;
using foundation::Size;

// The window itself: it paints the outline and reports back to its owner, which holds it by
// unique_ptr and so outlives it.
class Popover::Widget : public QWidget {
public:
    explicit Widget(Popover &owner) : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint), owner_(owner) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    Popover::Edge edge = Popover::Edge::MinY;
    double arrowAt = 0; // along the arrow's edge, in widget coordinates

    QPainterPath shape() const {
        // w is half the arrow's width, since the base reaches equally far to both sides of
        // arrowAt.
        const double a = Popover::kArrowLength, w = Popover::kArrowWidth / 2;
        // The body starts as the whole widget and gives up a strip of the arrow's length on the
        // side facing the anchor, where the arrow is drawn.
        QRectF body(0, 0, width(), height());
        QPolygonF arrow;
        switch (edge) {
        case Popover::Edge::MinY: // below the anchor: arrow on top
            body.adjust(0, a, 0, 0);
            arrow << QPointF(arrowAt - w, a) << QPointF(arrowAt, 0) << QPointF(arrowAt + w, a);
            break;
        case Popover::Edge::MaxY:
            body.adjust(0, 0, 0, -a);
            arrow << QPointF(arrowAt - w, height() - a) << QPointF(arrowAt, height())
                  << QPointF(arrowAt + w, height() - a);
            break;
        case Popover::Edge::MinX:
            body.adjust(0, 0, -a, 0);
            arrow << QPointF(width() - a, arrowAt - w) << QPointF(width(), arrowAt)
                  << QPointF(width() - a, arrowAt + w);
            break;
        case Popover::Edge::MaxX:
            body.adjust(a, 0, 0, 0);
            arrow << QPointF(a, arrowAt - w) << QPointF(0, arrowAt) << QPointF(a, arrowAt + w);
            break;
        }
        QPainterPath p;
        p.addRoundedRect(body, Popover::kCornerRadius, Popover::kCornerRadius);
        QPainterPath tip;
        tip.addPolygon(arrow);
        // Uniting the two shapes removes the line between body and arrow, so the border runs
        // around both as one.
        return p.united(tip);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 0, 60), 1));
        p.setBrush(QColor(250, 250, 250));
        p.drawPath(shape());
    }
    void keyPressEvent(QKeyEvent *e) override {
        if (e->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent *e) override {
        QWidget::closeEvent(e);
        owner_.widgetClosed();
    }
    void hideEvent(QHideEvent *e) override {
        QWidget::hideEvent(e);
        // Closing a visible window also hides it, so both events may arrive for one closing; the
        // second finds shown_ false and does nothing.
        owner_.widgetClosed();
    }

private:
    Popover &owner_;
};

Popover::Popover() : widget_(std::make_unique<Widget>(*this)) {
    // Nothing here deletes the host. The QPointer turns null when the host is destroyed, which is
    // why other methods check host_ before using it.
    host_ = new HostView(widget_.get());
    host_->setAttribute(Qt::WA_TranslucentBackground);
}

Popover::~Popover() {
    // The handler is dropped first, so tearing down the window cannot call it.
    didClose_ = nullptr;
    widget_.reset();
}

QWidget *Popover::widget() const {
    return widget_.get();
}
HostView *Popover::hostView() const {
    return host_;
}

std::shared_ptr<View> Popover::contentView() const {
    return host_ ? host_->rootView() : nullptr;
}

void Popover::setContentView(const std::shared_ptr<View> &view) {
    if (host_) host_->setRootView(view);
}

void Popover::setContentSize(Size size) {
    // Takes effect at the next showRelativeToRect(); a popover already on screen keeps its size.
    contentSize_ = size;
}

void Popover::showRelativeToRect(const Rect &rect, View &view, Edge edge) {
    auto *anchorHost = view.hostView();
    // A view that is in no host has no place on screen, so nothing is shown.
    if (!anchorHost || !widget_) return;
    edge_ = edge;
    widget_->edge = edge;
    const Rect inWindow = view.convertRectToView(rect, nullptr);
    // The host's height is needed to turn y over; from here on y points down, and the anchor's
    // MinY edge is its bottom.
    const QRectF local = QtGeometry::toQt(inWindow, anchorHost->height());
    const QPoint tl = anchorHost->mapToGlobal(local.topLeft().toPoint());
    const QRectF anchor(tl, local.size());
    const double a = kArrowLength, cw = contentSize_.width, ch = contentSize_.height;
    QRectF frame;
    QRect content;
    // The frame is the content plus the arrow's length on one side, centred on the anchor along
    // the other axis. For MinY with an anchor centred at x 120, bottom 50 and content 200 by 100,
    // the frame is (20, 50, 200, 110) and the content starts at y 10.
    switch (edge) {
    case Edge::MinY:
        frame = QRectF(anchor.center().x() - cw / 2, anchor.bottom(), cw, ch + a);
        content = QRect(0, int(a), int(cw), int(ch));
        break;
    case Edge::MaxY:
        frame = QRectF(anchor.center().x() - cw / 2, anchor.top() - ch - a, cw, ch + a);
        content = QRect(0, 0, int(cw), int(ch));
        break;
    case Edge::MinX:
        frame = QRectF(anchor.left() - cw - a, anchor.center().y() - ch / 2, cw + a, ch);
        content = QRect(0, 0, int(cw), int(ch));
        break;
    case Edge::MaxX:
        frame = QRectF(anchor.right(), anchor.center().y() - ch / 2, cw + a, ch);
        content = QRect(int(a), 0, int(cw), int(ch));
        break;
    }
    const bool vertical = edge == Edge::MinY || edge == Edge::MaxY;
    // The anchor's centre measured from the frame's corner; in the example above 120 - 20 = 100,
    // the middle of the top edge.
    widget_->arrowAt = vertical ? anchor.center().x() - frame.left() : anchor.center().y() - frame.top();
    widget_->setGeometry(frame.toAlignedRect());
    // The inset of 2 on each side keeps the content off the painted border: 200 by 100 leaves 196
    // by 96 for the host.
    if (host_) host_->setGeometry(content.adjusted(2, 2, -2, -2));
    shown_ = true;
    widget_->show();
}

void Popover::close() {
    if (widget_ && widget_->isVisible()) widget_->close();
}

bool Popover::isShown() const {
    return shown_ && widget_ && widget_->isVisible();
}

void Popover::widgetClosed() {
    if (!shown_) return;
    // Cleared before the handler runs, so the handler already sees the popover as closed and a
    // second report is ignored.
    shown_ = false;
    // A copy is called, so the handler may replace itself through setDidClose() while it runs.
    if (auto f = didClose_) f();
}

} // namespace toolkit
