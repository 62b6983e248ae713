#pragma once

// Where a tray icon really lives: the desktop's tray (StatusNotifierItem where
// a host is running, else the XEmbed tray), or a recording stand-in in tests.

#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class QMenu;

namespace desktop {

class TrayIconBackend {
public:
    enum class Click { Primary, Context, Middle };
    // `at` is the pointer in global coordinates when the click was seen.
    using ClickHandler = std::function<void(Click click, QPoint at)>;

    virtual ~TrayIconBackend() = default;
    virtual void setVisible(bool visible) = 0;
    virtual void setIcon(const QString &imageName, const QIcon &icon) = 0;
    // The menu desktops show on a right click (null: none); not owned.
    virtual void setContextMenu(QMenu *menu) = 0;
    virtual void setClickHandler(ClickHandler handler) = 0;
    // The item's place on screen in global coordinates; empty when the tray does not tell.
    virtual QRect geometry() const = 0;
};

} // namespace desktop
