#pragma once

// Input as a person gives it, through the window system's road. A press goes to the
// top-level QWindow at a view's place, so Qt picks the widget there (an embedded
// editor takes its own click and the focus), a window behind a modal one gets
// nothing and an open popup closes; a press on a window that takes focus makes it
// the active window first, as a window manager does. Keys go to the window that
// takes keys now (an open popup, else the active window) and Qt's focus decides
// where they land: keys meant for a window that is not active fail the test.
// Alerts are answered by clicking their own buttons in their own windows.

#include "Alert.h"
#include "Button.h"
#include "HostView.h"
#include "View.h"
#include "Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace windowinput {

// A view's point (its centre when none is given) in its window's host widget, in Qt coordinates.
inline QPoint hostPoint(const toolkit::View &view, std::optional<foundation::Point> local = std::nullopt) {
    const auto b = view.bounds();
    const foundation::Point p =
        view.convertPointToView(local.value_or(foundation::Point(b.midX(), b.midY())), nullptr);
    auto window = view.window();
    const int height = window && window->hostView() ? window->hostView()->height() : 0;
    return QPoint(int(p.x), height - int(p.y));
}

// Whether Qt holds back input to `w` for a modal window shown over it: the last modal
// window shown first, as Qt looks at them.
inline bool blockedByModal(QWindow *w) {
    const auto within = [](const QWindow *ancestor, const QWindow *child) {
        for (; child; child = child->parent() ? child->parent() : child->transientParent())
            if (child == ancestor) return true;
        return false;
    };
    std::vector<QWindow *> modals;
    if (QWindow *last = QGuiApplication::modalWindow()) modals.push_back(last);
    for (QWindow *m : QGuiApplication::topLevelWindows())
        if (m != QGuiApplication::modalWindow() && m->isVisible() && m->modality() != Qt::NonModal)
            modals.push_back(m);
    for (QWindow *m : modals) {
        if (within(m, w)) return false;
        if (m->modality() == Qt::ApplicationModal || within(w, m)) return true;
    }
    return false;
}

// A press makes its window active before Qt sees it, as a click-to-focus window manager
// does, unless the window takes no focus, a modal window holds it back or an open popup
// has the pointer (the press then goes to the popup alone).
inline void activateOnPress(QWindow *w) {
    if (!w || w == QGuiApplication::focusWindow() || QApplication::activePopupWidget()) return;
    if ((w->flags() & Qt::WindowDoesNotAcceptFocus) || w->type() == Qt::Popup || w->type() == Qt::ToolTip ||
        blockedByModal(w))
        return;
    w->requestActivate();
    QCoreApplication::processEvents();
}

// Press and release at a point of a host widget, delivered to its top-level QWindow.
// The window is held only by a guard: a click may close and free the window it lands in.
inline void clickHostAt(QWidget *host, QPoint at, Qt::KeyboardModifiers modifiers = {},
                        Qt::MouseButton button = Qt::LeftButton) {
    if (!host) return;
    QPointer<QWindow> handle(host->window()->windowHandle());
    if (!handle || !handle->isVisible()) {
        ADD_FAILURE() << "a click into a window that is not shown";
        return;
    }
    const QPoint p = host->mapTo(host->window(), at);
    activateOnPress(handle);
    if (handle) QTest::mousePress(handle, button, modifiers, p);
    if (handle) QTest::mouseRelease(handle, button, modifiers, p);
    QCoreApplication::processEvents();
}

// A click on a view, delivered to its window's host widget at the view's place.
inline void click(const toolkit::View &view, Qt::KeyboardModifiers modifiers = {},
                  std::optional<foundation::Point> local = std::nullopt) {
    auto window = view.window();
    if (!window || !window->hostView()) return;
    const QPoint at = hostPoint(view, local);
    QWidget *host = window->hostView();
    window.reset();
    clickHostAt(host, at, modifiers);
}

// The pointer moved to a point of a host widget, delivered through its window's
// QWindow, not the cursor: whatever window lies on top at that place of the screen,
// the move is this window's, as a pointer over it gives.
inline void moveOver(QWidget *host, QPoint at) {
    QWindow *handle = host->window()->windowHandle();
    if (!handle) {
        QTest::mouseMove(host, at);
        return;
    }
    QTest::mouseMove(handle, host->mapTo(host->window(), at));
    QCoreApplication::processEvents();
}

// The pointer moved onto a view (its centre when no point is given), delivered to its
// window's host widget as the platform delivers a hover.
inline void hover(const toolkit::View &view, std::optional<foundation::Point> local = std::nullopt) {
    auto window = view.window();
    if (!window || !window->hostView()) return;
    QWidget *host = window->hostView();
    if (!host->window()->windowHandle()) return;
    const QPoint at = hostPoint(view, local);
    window.reset();
    moveOver(host, at);
}

// Takes a shown tool tip away at once (Qt fades it on a timer of real time), so that it
// outlives no test.
inline void hideToolTips() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel")) w->hide();
    QCoreApplication::processEvents();
}

// The first button under `root` (depth first) whose title is `title`.
inline std::shared_ptr<toolkit::Button> findButton(const std::shared_ptr<toolkit::View> &root,
                                                   const QString &title) {
    if (!root) return nullptr;
    if (auto b = std::dynamic_pointer_cast<toolkit::Button>(root); b && b->title() == title) return b;
    for (const auto &sub : root->subviews())
        if (auto b = findButton(sub, title)) return b;
    return nullptr;
}

// Answers an alert as a person does: a click on the button of that return code in the
// alert's own window. The caller's reference is taken and let go of before the click,
// so the alert lives only as long as its owners keep it. Answers false when the alert
// has no such button or no window.
inline bool clickAlertButton(std::shared_ptr<toolkit::Alert> alert, int returnCode) {
    if (!alert) return false;
    const QString title = returnCode == toolkit::Alert::DefaultReturn ? alert->defaultButtonTitle()
                                                                      : alert->alternateButtonTitle();
    auto window = alert->window();
    if (!window || !window->hostView()) return false;
    auto button = findButton(window->rootView(), title);
    if (!button) return false;
    window->hostView()->prepareForComposition();
    const QPoint at = hostPoint(*button);
    QWidget *host = window->hostView();
    button.reset();
    window.reset();
    alert.reset();
    clickHostAt(host, at);
    return true;
}

// The alerts shown now in windows of their own (application-modal, not sheets).
inline std::vector<std::shared_ptr<toolkit::Alert>> shownAlerts() {
    std::vector<std::shared_ptr<toolkit::Alert>> out;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        for (auto *host : top->findChildren<toolkit::HostView *>(Qt::FindDirectChildrenOnly))
            if (auto window = host->window())
                if (auto alert = toolkit::Alert::alertOfWindow(*window); alert && alert->isShowing())
                    out.push_back(alert);
    }
    return out;
}

// The QWindow of a toolkit window.
inline QWindow *qWindow(const toolkit::Window &window) {
    QWidget *w = window.widget();
    return w ? w->windowHandle() : nullptr;
}

// A window named for a failure message: its title, else its widget's class and the
// toolkit window it holds.
inline std::string describeWindow(QWindow *w) {
    if (!w) return "no window";
    std::string name = w->title().toStdString();
    if (name.empty()) {
        const QWidget *widget = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->windowHandle() == w) widget = top;
        name = widget ? std::string("a ") + widget->metaObject()->className()
                      : std::string("an untitled window");
        if (widget)
            for (const auto *host : widget->findChildren<const toolkit::HostView *>())
                if (auto tw = host->window()) {
                    const toolkit::Window &held = *tw;
                    name += std::string(" holding ") + typeid(held).name();
                    break;
                }
    }
    return "\"" + name + "\"";
}

// The window that keys meant for `window` reach, or null (and a failure) when another
// window would take them. An open popup holds the keyboard. The off-screen platform
// makes every window it shows active, even one that takes no focus (a list, a toast),
// and, when the active window hides or a popup closes, leaves no usable active window:
// a window manager then gives the focus back to a window that takes it, so here the
// window meant is made active as it would be.
inline QWindow *keysReach(QWindow *meant) {
    // An activation asked for just before lands first, as the window system delivers it
    // before the key. Only then: a call a test queued for the key's answer (a watch on the
    // menu the key opens) must not run before the key.
    if (meant && meant != QGuiApplication::focusWindow() && !QApplication::activePopupWidget())
        QCoreApplication::processEvents();
    if (!meant || !meant->isVisible()) {
        ADD_FAILURE() << "keys for the window " << describeWindow(meant) << ", which is not shown";
        return nullptr;
    }
    if (QWidget *popup = QApplication::activePopupWidget()) return popup->windowHandle();
    QWindow *active = QGuiApplication::focusWindow();
    if (active == meant) return meant;
    const bool noActive = !active || !active->isVisible() || (active->flags() & Qt::WindowDoesNotAcceptFocus);
    if (noActive && !(meant->flags() & Qt::WindowDoesNotAcceptFocus) && !blockedByModal(meant)) {
        meant->requestActivate();
        QCoreApplication::processEvents();
        if (QGuiApplication::focusWindow() == meant) return meant;
    }
    ADD_FAILURE() << "keys for the window " << describeWindow(meant) << " go to " << describeWindow(active)
                  << ": it is not the active window";
    return nullptr;
}

inline QWindow *keysReach(const toolkit::Window &window) {
    return keysReach(qWindow(window));
}

// The same for the window of a Qt widget (a dialog, a settings window).
inline QWindow *keysReach(const QWidget &widget) {
    return keysReach(widget.window()->windowHandle());
}

// Typed text, one key a character (a surrogate pair is one key), sent as the window system does.
template <class W> inline void typeInto(const W &window, const QString &text) {
    QPointer<QWindow> w(keysReach(window));
    for (int i = 0; i < text.size() && w; ++i) {
        QString one(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size()) one += text[++i];
        const char ascii = one.size() == 1 && one[0].unicode() < 0x80 ? char(one[0].unicode()) : 0;
        if (ascii >= 0x20 && ascii < 0x7f)
            QTest::keyClick(w, ascii);
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, one, Qt::NoModifier);
    }
    QCoreApplication::processEvents();
}

// A key with modifiers (Ctrl+F, Escape, Return), sent as the window system does.
template <class W> inline void keyInto(const W &window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QPointer<QWindow> w(keysReach(window));
    if (!w) return;
    QTest::keyClick(w, key, modifiers);
    QCoreApplication::processEvents();
}

} // namespace windowinput
