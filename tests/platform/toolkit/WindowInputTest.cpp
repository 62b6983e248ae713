#include "WindowInput.h"
#include "Event.h"
#include "View.h"
#include "Window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest-spi.h>

using namespace toolkit;
using foundation::Rect;

namespace {

// Counts the presses and keeps the characters that reach it.
class Pad : public View {
public:
    using View::View;
    int presses = 0;
    QString typed;
    void mouseDown(const Event &e) override {
        ++presses;
        View::mouseDown(e);
    }
    bool acceptsFirstResponder() const override { return true; }
    bool performKeyAction(const Event &e) override {
        typed += e.characters();
        return true;
    }
};

// A shown window whose pad takes the keys; the platform makes it active.
struct PadWindow {
    std::shared_ptr<Window> window;
    std::shared_ptr<Pad> pad = std::make_shared<Pad>(Rect(10, 10, 80, 40));
    explicit PadWindow(Rect frame) : window(Window::create(frame, Window::Titled)) {
        window->rootView()->addSubview(pad);
        window->makeKeyAndOrderFront();
        QCoreApplication::processEvents();
        window->hostView()->makeFirstResponder(pad);
    }
    ~PadWindow() { window->orderOut(); }
    QWindow *handle() const { return windowinput::qWindow(*window); }
};

TEST(WindowInput, APressActivatesItsWindowUnlessAPopupOrAModalWindowHoldsIt) {
    PadWindow a(Rect(100, 300, 300, 200)), b(Rect(500, 300, 300, 200));
    ASSERT_EQ(QGuiApplication::focusWindow(), b.handle());
    windowinput::click(*a.pad);
    EXPECT_EQ(a.pad->presses, 1);
    EXPECT_EQ(QGuiApplication::focusWindow(), a.handle());
    EXPECT_TRUE(a.window->isKeyWindow());

    // An embedded editor under the point takes the click and the focus.
    auto *field = new QLineEdit(a.window->hostView());
    field->setGeometry(150, 20, 100, 24);
    field->show();
    windowinput::clickHostAt(a.window->hostView(), field->geometry().center());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(a.pad->presses, 1);

    // An open popup has the pointer: the press closes it and activates nothing.
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    menu.popup(QPoint(700, 700));
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activePopupWidget(), &menu);
    windowinput::click(*b.pad);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_FALSE(b.window->isKeyWindow());

    // A sheet holds its window back: the press reaches nothing there.
    auto sheet = Window::create(Rect(0, 0, 120, 60), Window::Borderless);
    b.window->beginSheet(sheet);
    QCoreApplication::processEvents();
    const int before = b.pad->presses;
    windowinput::click(*b.pad);
    EXPECT_EQ(b.pad->presses, before);
    EXPECT_EQ(QGuiApplication::focusWindow(), windowinput::qWindow(*sheet));
    b.window->endSheet(sheet);
}

TEST(WindowInput, KeysGoToTheActiveWindowAndKeysForAnotherFail) {
    PadWindow a(Rect(100, 300, 300, 200)), b(Rect(500, 300, 300, 200));
    windowinput::typeInto(*b.window, QStringLiteral("x"));
    EXPECT_EQ(b.pad->typed, QStringLiteral("x"));

    // The shortcut a person has not: keys into a window behind the active one.
    static const Window *behind;
    behind = a.window.get();
    EXPECT_NONFATAL_FAILURE(windowinput::typeInto(*behind, QStringLiteral("y")), "is not the active window");
    EXPECT_TRUE(a.pad->typed.isEmpty());
    EXPECT_EQ(b.pad->typed, QStringLiteral("x"));

    // Clicked first, as a person does, it takes them.
    windowinput::click(*a.pad);
    windowinput::typeInto(*a.window, QStringLiteral("y"));
    EXPECT_EQ(a.pad->typed, QStringLiteral("y"));

    // The active window gone, the focus goes back to a window that takes it.
    a.window->orderOut();
    windowinput::typeInto(*b.window, QStringLiteral("z"));
    EXPECT_EQ(b.pad->typed, QStringLiteral("xz"));
}

} // namespace
