/*
 * Makes a mouse event from the cursor's present position and sends it through the host's normal
 * mouse dispatch, as a move when the pointer is over the host and as an exit otherwise.
 */
#include "PointerHover.h"

#include "Clock.h"
#include "HostView.h"
#include "QtEventTranslator.h"
#include "QtGeometry.h"

#include <QApplication>
#include <QCursor>

namespace toolkit {

void PointerHover::refresh(HostView &host) {
    const QPoint global = QCursor::pos();
    const QPoint local = host.mapFromGlobal(global);
    // Only where no other window covers the host.
    QWidget *under = QApplication::widgetAt(global);
    // The widget under the pointer may be a child of the host, which still counts as inside.
    const bool inside = host.isVisible() && host.rect().contains(local) && under &&
                        (under == &host || host.isAncestorOf(under));
    auto e = std::make_shared<Event>(inside ? EventType::MouseMoved : EventType::MouseExited);
    e->setTimestamp(foundation::Clock::current().now());
    e->setModifierFlags(QtEventTranslator::modifierFlags(QGuiApplication::queryKeyboardModifiers()));
    if (inside) e->setLocationInWindow(QtGeometry::fromQt(QPointF(local), host.height()));
    host.dispatchMouse(e);
}

} // namespace toolkit
