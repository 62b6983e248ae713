#pragma once

// The desktop's tray through QSystemTrayIcon (StatusNotifierItem where a host
// runs, else XEmbed). Trays show no highlighted image, so there is only one.

#include "TrayIconBackend.h"

#include <QSystemTrayIcon>

namespace desktop {

class QtTrayIconBackend : public TrayIconBackend {
public:
    QtTrayIconBackend();
    static bool isAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }

    void setVisible(bool visible) override { icon_.setVisible(visible); }
    void setIcon(const QString &imageName, const QIcon &icon) override;
    void setContextMenu(QMenu *menu) override { icon_.setContextMenu(menu); }
    void setClickHandler(ClickHandler handler) override { handler_ = std::move(handler); }
    QRect geometry() const override { return icon_.geometry(); }

private:
    QSystemTrayIcon icon_;
    ClickHandler handler_;
};

} // namespace desktop
