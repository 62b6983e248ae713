/*
 * Translates QSystemTrayIcon's activation signal into the handler's own click kinds. The handler
 * is looked up at each click, so it can be replaced or emptied at any time without reconnecting.
 */
#include "QtTrayIconBackend.h"

#include <QCursor>

namespace desktop {

QtTrayIconBackend::QtTrayIconBackend() {
    QObject::connect(&icon_, &QSystemTrayIcon::activated, &icon_,
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (!handler_) return;
                         switch (reason) {
                         case QSystemTrayIcon::Trigger:
                             // The signal carries no position, so the pointer is asked for at this
                             // moment.
                             handler_(Click::Primary, QCursor::pos());
                             break;
                         case QSystemTrayIcon::Context:
                             handler_(Click::Context, QCursor::pos());
                             break;
                         case QSystemTrayIcon::MiddleClick:
                             handler_(Click::Middle, QCursor::pos());
                             break;
                         // Double clicks and unknown reasons are dropped.
                         default:
                             break;
                         }
                     });
}

void QtTrayIconBackend::setIcon(const QString &imageName, const QIcon &icon) {
    icon_.setIcon(icon);
    icon_.setToolTip(QStringLiteral("Pliro"));
    // QSystemTrayIcon needs only the picture, not its name.
    Q_UNUSED(imageName);
}

} // namespace desktop
