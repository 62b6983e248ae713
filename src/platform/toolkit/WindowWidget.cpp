#include "WindowWidget.h"

#include "Window.h"

#include <QCloseEvent>

namespace toolkit {

WindowWidget::WindowWidget(std::weak_ptr<Window> window, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), window_(std::move(window)) {}

void WindowWidget::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    auto w = window_.lock();
    if (!w) return;
    if (e->type() == QEvent::ActivationChange) w->widgetActivationChanged(isActiveWindow());
    if (e->type() == QEvent::WindowStateChange) w->widgetStateChanged();
}

void WindowWidget::closeEvent(QCloseEvent *e) {
    if (auto w = window_.lock()) {
        if (!w->widgetCloseRequested()) {
            e->ignore();
            return;
        }
        w->widgetClosing();
    }
    QWidget::closeEvent(e);
}

void WindowWidget::moveEvent(QMoveEvent *e) {
    QWidget::moveEvent(e);
    if (auto w = window_.lock()) w->widgetGeometryChanged(true);
}

void WindowWidget::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    if (auto w = window_.lock()) w->widgetGeometryChanged(false);
}

} // namespace toolkit
