/*
 * Finds who should handle a named menu command and lets that object validate or perform it. The
 * name is the menu item's object name, which ties items to commands without naming a receiver. The
 * search is repeated for each validation and each sending, so it follows the focus at that moment
 * and no target is stored. A menu connected here validates its items as it opens and sends the
 * chosen one.
 */
#include "PUIActionDispatcher.h"

#include "HostView.h"
#include "PUIActionResponder.h"
#include "PUIApplicationDelegate.h"
#include "Responder.h"
#include "Window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {

std::shared_ptr<toolkit::Window> windowOf(QWidget *widget) {
    if (!widget) return nullptr;
    auto *host = qobject_cast<toolkit::HostView *>(widget);
    // A top-level widget either is the host view itself or holds it as a direct child; deeper ones
    // are not looked for.
    if (!host) host = widget->findChild<toolkit::HostView *>(QString(), Qt::FindDirectChildrenOnly);
    return host ? host->window() : nullptr;
}

} // namespace

std::shared_ptr<toolkit::Window> PUIActionDispatcher::keyWindow() {
    if (auto w = windowOf(QApplication::activeWindow()); w && w->isKeyWindow()) return w;
    // Qt reports no active window when the program lacks focus, and the active one may hold no
    // toolkit window, so the other top-level widgets are tried too.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto w = windowOf(widget); w && w->isKeyWindow() && w->isVisible()) return w;
    return nullptr;
}

std::shared_ptr<toolkit::Responder> PUIActionDispatcher::chainStart() {
    auto window = keyWindow();
    if (!window || !window->hostView()) return nullptr;
    if (auto first = window->hostView()->firstResponder()) return first;
    return window->rootView();
}

PUIActionDispatcher::Target PUIActionDispatcher::targetForAction(const QString &action) {
    if (action.isEmpty()) return {};
    auto window = keyWindow();
    // A responder chain is short; the bound only guards against a loop in it.
    int steps = 0;
    for (auto r = chainStart(); r && steps < 1000; r = r->nextResponder(), ++steps)
        if (auto *responder = dynamic_cast<PUIActionResponder *>(r.get()))
            if (responder->respondsToAction(action)) return {responder, r};
    // Without a key window the pointer is null and the cast gives null, so the search goes on to
    // the delegate.
    if (auto *responder = dynamic_cast<PUIActionResponder *>(window.get()))
        if (responder->respondsToAction(action)) return {responder, window};
    // The delegate comes as a plain pointer, so there is no ownership to hold and the second
    // member stays null.
    if (auto *responder = dynamic_cast<PUIActionResponder *>(PUIApplicationDelegate::currentDelegate()))
        if (responder->respondsToAction(action)) return {responder, nullptr};
    return {};
}

bool PUIActionDispatcher::sendAction(const QString &action, QAction *sender) {
    const Target target = targetForAction(action);
    if (!target) return false;
    target.responder->performAction(action, sender);
    return true;
}

bool PUIActionDispatcher::validate(QAction &item) {
    const Target target = targetForAction(item.objectName());
    return target && target.responder->validateMenuItem(item);
}

void PUIActionDispatcher::validateMenu(QMenu &menu) {
    for (QAction *item : menu.actions()) {
        if (item->isSeparator()) continue;
        if (QMenu *sub = item->menu()) {
            // Only the items inside a submenu are validated; the entry that opens it keeps its
            // state.
            validateMenu(*sub);
            continue;
        }
        // An item without an object name names no command, so its enabled state is left to whoever
        // made it.
        if (!item->objectName().isEmpty()) item->setEnabled(validate(*item));
    }
}

void PUIActionDispatcher::connectMenu(QMenu &menu) {
    // With the menu as context the connection ends with it, so the captured pointer cannot outlive
    // the menu. Call this once per menu, since a second call would send each chosen command twice.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [m = &menu] { validateMenu(*m); });
    QObject::connect(&menu, &QMenu::triggered, &menu, [](QAction *item) {
        if (item && !item->objectName().isEmpty()) sendAction(item->objectName(), item);
    });
}
