/*
 * Ties a tray item's visibility to the lifetime of a TrayIcon and passes the rest on to its back
 * end. Construction shows the item, so the image, menu and handler are set on one already visible.
 */
#include "TrayIcon.h"

#include "QtTrayIconBackend.h"

namespace desktop {

namespace {
TrayIcon::Factory &factory() {
    static TrayIcon::Factory f;
    return f;
}
} // namespace

TrayIcon::TrayIcon(std::shared_ptr<TrayIconBackend> backend) : backend_(std::move(backend)) {
    backend_->setVisible(true);
}

TrayIcon::~TrayIcon() {
    // The back end is shared and may outlive this object, so it must not keep a handler or menu
    // whose owner may be gone.
    backend_->setClickHandler({});
    backend_->setContextMenu(nullptr);
    backend_->setVisible(false);
}

std::unique_ptr<TrayIcon> TrayIcon::make() {
    std::shared_ptr<TrayIconBackend> backend;
    // A set factory decides alone: if it answers null, the desktop's tray is not tried.
    if (factory())
        backend = factory()();
    else if (QtTrayIconBackend::isAvailable())
        backend = std::make_shared<QtTrayIconBackend>();
    if (!backend) return nullptr;
    return std::make_unique<TrayIcon>(std::move(backend));
}

void TrayIcon::setBackendFactory(Factory f) {
    factory() = std::move(f);
}

void TrayIcon::setImage(const QString &imageName, const QIcon &icon) {
    imageName_ = imageName;
    backend_->setIcon(imageName, icon);
}

void TrayIcon::setContextMenu(QMenu *menu) {
    backend_->setContextMenu(menu);
}

void TrayIcon::setClickHandler(TrayIconBackend::ClickHandler handler) {
    backend_->setClickHandler(std::move(handler));
}

QRect TrayIcon::geometry() const {
    return backend_->geometry();
}

} // namespace desktop
