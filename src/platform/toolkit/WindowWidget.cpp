#include "WindowWidget.h"

#include "Window.h"

#include <QApplication>
#include <QCloseEvent>

namespace toolkit {

WindowWidget::WindowWidget(std::weak_ptr<Window> window, QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), window_(std::move(window)) {}

bool WindowWidget::event(QEvent *e) {
    // A deferred delete ends in `delete this`: nothing of ours may be touched after it.
    if (e->type() == QEvent::DeferredDelete) return QWidget::event(e);
    // The window may lose its last owner to what this event sets off (a close heard by
    // its controller): it is let go of while the depth still shows the event running.
    auto keep = window_.lock();
    ++handlingDepth_;
    const bool result = QWidget::event(e);
    keep.reset();
    --handlingDepth_;
    return result;
}

void WindowWidget::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    auto w = window_.lock();
    if (!w) return;
    if (e->type() == QEvent::ActivationChange) {
        // A pop-up menu or a window that takes no focus (a completion list, a toast)
        // taking the activation leaves the window key: platforms without a window
        // manager activate every window shown, and may tell so only after it has
        // closed, where a window manager would have left the focus here.
        const QWidget *active = QApplication::activeWindow();
        const bool toPassive = active && active != this &&
                               (active->windowType() == Qt::Popup ||
                                active->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        if (isActiveWindow() || !toPassive) w->widgetActivationChanged(isActiveWindow());
    }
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
