/*
 * Turns a count into badge updates for one application URI, which is fixed at construction. The
 * shared badge is built on demand and unlocked, so its users must stay on one thread.
 */
#include "LauncherBadge.h"

#include "DBusLauncherBadgeBackend.h"
#include "DesktopEntry.h"

namespace desktop {

namespace {
std::shared_ptr<LauncherBadge> &sharedBadge() {
    static auto &badge = *new std::shared_ptr<LauncherBadge>;
    return badge;
}
} // namespace

LauncherBadge::LauncherBadge(std::shared_ptr<LauncherBadgeBackend> backend, const QString &desktopFileId)
    : backend_(std::move(backend)) {
    QString id = desktopFileId;
    // Both forms of the id must give the same URI, since docks match the badge to a launcher by
    // it.
    if (!id.endsWith(QLatin1String(".desktop"))) id += QLatin1String(".desktop");
    appUri_ = QStringLiteral("application://") + id;
}

std::shared_ptr<LauncherBadge> LauncherBadge::shared() {
    auto &badge = sharedBadge();
    if (!badge)
        badge = std::make_shared<LauncherBadge>(
            std::make_shared<DBusLauncherBadgeBackend>(QDBusConnection::sessionBus()), desktopFileId());
    return badge;
}

void LauncherBadge::setShared(std::shared_ptr<LauncherBadge> badge) {
    sharedBadge() = std::move(badge);
}

void LauncherBadge::setCount(int64_t count) {
    // A negative count is stored as 0: setCount(-3) makes count() answer 0 and sends the badge as
    // hidden.
    count_ = std::max<int64_t>(count, 0);
    // Sent every time: a dock started after the last change learns the count from the next one.
    backend_->update(appUri_, count_, count_ > 0);
}

} // namespace desktop
