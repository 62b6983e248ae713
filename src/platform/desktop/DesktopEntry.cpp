/*
 * Reads the application's names afresh on each call, so both must be set before anyone asks.
 */
#include "DesktopEntry.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace desktop {

QString desktopFileId() {
    QString id = QGuiApplication::desktopFileName();
    if (id.isEmpty()) id = QCoreApplication::applicationName().toLower();
    if (id.endsWith(QLatin1String(".desktop"))) id.chop(8);
    return id;
}

} // namespace desktop
