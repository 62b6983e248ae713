#pragma once

// The count on the program's dock icon. 0 (or less) hides it. Main thread only.

#include "LauncherBadgeBackend.h"
#include "Object.h"

#include <memory>

namespace desktop {

class LauncherBadge : public foundation::Object {
public:
    // `desktopFileId` with or without ".desktop".
    LauncherBadge(std::shared_ptr<LauncherBadgeBackend> backend, const QString &desktopFileId);

    // The shared badge, on the session bus, for desktop::desktopFileId(); made on first use.
    static std::shared_ptr<LauncherBadge> shared();
    // Tests: replaces the shared badge (null makes the next shared() a fresh one).
    static void setShared(std::shared_ptr<LauncherBadge> badge);

    int64_t count() const { return count_; }
    void setCount(int64_t count);
    // "application://pliro.desktop"
    QString appUri() const { return appUri_; }

private:
    std::shared_ptr<LauncherBadgeBackend> backend_;
    QString appUri_;
    int64_t count_ = 0;
};

} // namespace desktop
