#pragma once

// The launcher-entry signal that Linux docks and task managers read
// (com.canonical.Unity.LauncherEntry.Update). A signal, so nothing waits for a
// listener, and a desktop without one simply shows no badge.

#include "LauncherBadgeBackend.h"

#include <QDBusConnection>

namespace desktop {

class DBusLauncherBadgeBackend : public LauncherBadgeBackend {
public:
    explicit DBusLauncherBadgeBackend(const QDBusConnection &bus) : bus_(bus) {}
    void update(const QString &appUri, int64_t count, bool countVisible) override;

private:
    QDBusConnection bus_;
};

} // namespace desktop
