#pragma once

// Input as a person gives it: mouse presses and releases delivered to a window's
// host widget at a view's place (through the QWindow, as the platform delivers
// them), keys sent to the QWindow so that Qt's focus decides where they land.
// Alerts are answered by clicking their own buttons in their own windows.

#include "Alert.h"
#include "Button.h"
#include "HostView.h"
#include "View.h"
#include "Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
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

// Press and release at a point of a host widget. The widget is held only by a guard:
// a click may close and free the window it lands in.
inline void clickHostAt(QWidget *host, QPoint at, Qt::KeyboardModifiers modifiers = {},
                        Qt::MouseButton button = Qt::LeftButton) {
    QPointer<QWidget> guard(host);
    if (!guard) return;
    QTest::mousePress(guard, button, modifiers, at);
    if (guard) QTest::mouseRelease(guard, button, modifiers, at);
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

// The pointer moved onto a view (its centre when no point is given), delivered to its
// window's host widget as the platform delivers a hover.
inline void hover(const toolkit::View &view, std::optional<foundation::Point> local = std::nullopt) {
    auto window = view.window();
    if (!window || !window->hostView()) return;
    QWidget *host = window->hostView();
    QWindow *handle = host->window()->windowHandle();
    if (!handle) return;
    // Through the QWindow, not the cursor: whatever window lies on top at that place of
    // the screen, the move is this window's, as a pointer over it gives.
    const QPoint at = host->mapTo(host->window(), hostPoint(view, local));
    window.reset();
    QTest::mouseMove(handle, at);
    QCoreApplication::processEvents();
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

// The QWindow of a toolkit window, which key events are sent to.
inline QWindow *qWindow(const toolkit::Window &window) {
    QWidget *w = window.widget();
    return w ? w->windowHandle() : nullptr;
}

// Typed text, one key a character (a surrogate pair is one key), sent to the window.
inline void typeInto(const toolkit::Window &window, const QString &text) {
    QPointer<QWindow> w(qWindow(window));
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

// A key with modifiers (Ctrl+F, Escape, Return) sent to the window.
inline void keyInto(const toolkit::Window &window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QPointer<QWindow> w(qWindow(window));
    if (!w) return;
    QTest::keyClick(w, key, modifiers);
    QCoreApplication::processEvents();
}

} // namespace windowinput
