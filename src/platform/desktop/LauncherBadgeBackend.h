#pragma once

#include <QString>

#include <cstdint>

namespace desktop {

// Sends one badge state to whatever dock or task manager listens.
class LauncherBadgeBackend {
public:
    virtual ~LauncherBadgeBackend() = default;
    virtual void update(const QString &appUri, int64_t count, bool countVisible) = 0;
};

} // namespace desktop
