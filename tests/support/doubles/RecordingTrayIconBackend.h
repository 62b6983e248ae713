/*
 * Holds the last visibility, menu, geometry and click handler it was given, but the whole history
 * of image names. A test reads these back and uses click() to run the handler as a user's click
 * would.
 */
#pragma once

// A tray icon that records what it was told and lets a test click it.

#include "TrayIconBackend.h"

#include <vector>

namespace desktop {

class RecordingTrayIconBackend : public TrayIconBackend {
public:
    void setVisible(bool visible) override { visible_ = visible; }
    void setIcon(const QString &imageName, const QIcon &icon) override {
        images_.push_back(imageName);
        // Covers the latest icon alone, whereas the names pile up.
        iconIsNull_ = icon.isNull();
    }
    void setContextMenu(QMenu *menu) override { menu_ = menu; }
    void setClickHandler(ClickHandler handler) override { handler_ = std::move(handler); }
    QRect geometry() const override { return geometry_; }

    void click(Click click, QPoint at = QPoint(100, 10)) {
        // A click before a handler is set does nothing.
        if (handler_) handler_(click, at);
    }
    void setGeometry(const QRect &r) { geometry_ = r; }
    bool visible() const { return visible_; }
    const std::vector<QString> &images() const { return images_; }
    bool iconIsNull() const { return iconIsNull_; }
    QMenu *contextMenu() const { return menu_; }

private:
    bool visible_ = false;
    bool iconIsNull_ = true;
    std::vector<QString> images_;
    QMenu *menu_ = nullptr;
    ClickHandler handler_;
    QRect geometry_;
};

} // namespace desktop
