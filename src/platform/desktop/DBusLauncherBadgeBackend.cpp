/*
 * Packs the count and its visibility into a property map and broadcasts it with the application's
 * URI. Without a bus connection the update is dropped, not kept for later.
 */
#include "DBusLauncherBadgeBackend.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace desktop {

void DBusLauncherBadgeBackend::update(const QString &appUri, int64_t count, bool countVisible) {
    if (!bus_.isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/"), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), QVariant::fromValue<qint64>(count));
    properties.insert(QStringLiteral("count-visible"), countVisible);
    signal << appUri << properties;
    bus_.send(signal);
}

} // namespace desktop
