/*
 * Supplies the default sound's name and a description for logs, which is "<UserNotification ->"
 * without an identifier.
 */
#include "UserNotification.h"

namespace desktop {

const QString &UserNotification::defaultSoundName() {
    static const QString name = QStringLiteral("default");
    return name;
}

QString UserNotification::description() const {
    return QStringLiteral("<UserNotification %1>")
        .arg(identifier_.isEmpty() ? QStringLiteral("-") : identifier_);
}

} // namespace desktop
