/*
 * Places a menu at a view's point, trims its lines and runs it modally, handing back the chosen
 * action. popUpMenu drives the rest: the position comes first, because a view without a host ends
 * the call there, and trimming comes before exec, because the menu takes its width from its texts.
 */
#include "ContextMenuPresenter.h"

#include "HostView.h"
#include "PointerHover.h"
#include "QtGeometry.h"
#include "TextUtils.h"
#include "View.h"

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <algorithm>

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

QString ContextMenuPresenter::boundedLine(const QMenu &menu, const QString &text) {
    // The limit is three quarters of the available width, but at least 200: a width of 1920 gives
    // 1440, and 240 gives 200 instead of 180. Without a screen it is 800.
    QScreen *screen = menu.screen() ? menu.screen() : QGuiApplication::primaryScreen();
    // Room for the check mark, the shortcut and the menu's margins beside the text.
    const int widest = screen ? std::max(200, screen->availableGeometry().width() * 3 / 4) : 800;
    const QFontMetrics metrics(menu.font());
    QString line = foundation::boundedLine(text);
    if (metrics.horizontalAdvance(line) > widest) line = metrics.elidedText(line, Qt::ElideRight, widest);
    return line;
}

void ContextMenuPresenter::boundLines(QMenu &menu) {
    for (QAction *action : menu.actions()) {
        if (action->isSeparator()) continue;
        const QString text = action->text();
        const QString line = boundedLine(menu, text);
        if (line != text) action->setText(line);
        // The comparison stops endless recursion when an action's menu is the menu being walked.
        if (QMenu *sub = action->menu(); sub && sub != &menu) boundLines(*sub);
    }
}

QAction *ContextMenuPresenter::popUpMenu(const std::shared_ptr<QMenu> &menu, View &view,
                                         foundation::Point point) {
    int x = 0, y = 0;
    if (!menu || !globalPosition(view, point, x, y)) return nullptr;
    auto keep = menu;                  // alive while shown
    auto keepView = view.sharedView(); // and so is the view it belongs to
    boundLines(*menu);
    QAction *chosen = menu->exec(QPoint(x, y));
    // The host is looked up again, since the view may have left it while exec ran its own event
    // loop.
    if (auto *host = keepView->hostView()) PointerHover::refresh(*host);
    return chosen;
}

} // namespace toolkit
