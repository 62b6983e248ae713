#include "ContextMenuPresenter.h"

#include "HostView.h"
#include "PointerHover.h"
#include "QtGeometry.h"
#include "View.h"

#include <QMenu>

namespace toolkit {

bool ContextMenuPresenter::globalPosition(View &view, foundation::Point point, int &x, int &y) {
    auto *host = view.hostView();
    if (!host) return false;
    const foundation::Point inWindow = view.convertPointToView(point, nullptr);
    const QPoint global = host->mapToGlobal(QtGeometry::toQt(inWindow, host->height()).toPoint());
    x = global.x();
    y = global.y();
    return true;
}

QAction *ContextMenuPresenter::popUpMenu(const std::shared_ptr<QMenu> &menu, View &view,
                                         foundation::Point point) {
    int x = 0, y = 0;
    if (!menu || !globalPosition(view, point, x, y)) return nullptr;
    auto keep = menu;                  // alive while shown
    auto keepView = view.sharedView(); // and so is the view it belongs to
    QAction *chosen = menu->exec(QPoint(x, y));
    if (auto *host = keepView->hostView()) PointerHover::refresh(*host);
    return chosen;
}

} // namespace toolkit
