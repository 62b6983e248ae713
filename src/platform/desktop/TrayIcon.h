#pragma once

// The program's icon in the desktop's tray: a named image, a context menu and
// clicks. Without a tray there is none (make() answers null). Main thread only.

#include "TrayIconBackend.h"

#include <memory>

namespace desktop {

class TrayIcon {
public:
    using Click = TrayIconBackend::Click;
    using Factory = std::function<std::shared_ptr<TrayIconBackend>()>;

    explicit TrayIcon(std::shared_ptr<TrayIconBackend> backend);
    ~TrayIcon();
    TrayIcon(const TrayIcon &) = delete;
    TrayIcon &operator=(const TrayIcon &) = delete;

    // A shown icon in the desktop's tray, or null when the desktop has none.
    static std::unique_ptr<TrayIcon> make();
    // Tests: where make() takes its back ends from (empty restores the desktop's).
    static void setBackendFactory(Factory factory);

    QString imageName() const { return imageName_; }
    void setImage(const QString &imageName, const QIcon &icon);
    void setContextMenu(QMenu *menu);
    void setClickHandler(TrayIconBackend::ClickHandler handler);
    QRect geometry() const;
    TrayIconBackend &backend() const { return *backend_; }

private:
    std::shared_ptr<TrayIconBackend> backend_;
    QString imageName_;
};

} // namespace desktop
