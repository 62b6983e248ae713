#include "Alert.h"
#include "Button.h"
#include "ToolkitTestSupport.h"
#include "Window.h"
#include "WindowInput.h"

#include <QApplication>
#include <QPointer>

using namespace toolkit;
using foundation::Rect;

namespace {

struct ButtonCase {
    const char *name;
    int button;
};

class AlertButtonTest : public ::testing::TestWithParam<ButtonCase> {};

// Nobody but the alert keeps itself: the click that ends it lets go of its window
// while that window's host still handles the release.
TEST_P(AlertButtonTest, ASheetHeldByNobodyEndsByAClickOnEachButton) {
    auto parent = Window::create(Rect(100, 100, 500, 300), Window::Borderless);
    parent->makeKeyAndOrderFront();
    std::vector<int> codes;
    std::weak_ptr<Alert> weakAlert;
    QPointer<QWidget> host;
    {
        auto alert = Alert::create("Delete?", "Delete", "Cancel", "It goes for good.");
        weakAlert = alert;
        alert->beginSheetModalForWindow(parent, std::nullopt, [&](int code) { codes.push_back(code); });
        host = alert->window()->hostView();
    }
    auto alert = weakAlert.lock();
    ASSERT_TRUE(alert && alert->isShowing());
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), GetParam().button));
    EXPECT_EQ(codes, std::vector<int>{GetParam().button});
    EXPECT_FALSE(parent->attachedSheet());
    // Gone once the event has returned, widgets and all.
    EXPECT_TRUE(weakAlert.expired());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(host);
    parent->orderOut();
}

TEST_P(AlertButtonTest, AnApplicationModalAlertHeldByNobodyEndsByAClickOnEachButton) {
    std::vector<int> codes;
    std::weak_ptr<Alert> weakAlert;
    {
        auto alert = Alert::create("Update Failed", "OK", "Retry", "No network.");
        weakAlert = alert;
        alert->runApplicationModal([&](int code) { codes.push_back(code); });
    }
    auto shown = windowinput::shownAlerts();
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(shown[0], weakAlert.lock());
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(shown[0]), GetParam().button));
    EXPECT_EQ(codes, std::vector<int>{GetParam().button});
    EXPECT_TRUE(weakAlert.expired());
    EXPECT_TRUE(windowinput::shownAlerts().empty());
}

INSTANTIATE_TEST_SUITE_P(Buttons, AlertButtonTest,
                         ::testing::Values(ButtonCase{"Default", Alert::DefaultReturn},
                                           ButtonCase{"Alternate", Alert::AlternateReturn}),
                         [](const auto &info) { return std::string(info.param.name); });

// A sheet hangs from the top of the window it is begun on, centred on it, also when
// the window is placed after the sheet began (as a window manager places a window
// just shown) and when it is moved or resized meanwhile.
TEST(AlertSheetTest, HangsFromTheTopOfItsWindowWhereverTheWindowGoes) {
    auto parent = Window::create(Rect(0, 0, 600, 400), Window::Titled | Window::Closable);
    parent->makeKeyAndOrderFront();
    auto alert = Alert::create("Unfollow?", "Unfollow", "No", QString());
    alert->beginSheetModalForWindow(parent, std::nullopt, {});
    auto sheet = parent->attachedSheet();
    ASSERT_TRUE(sheet);
    const auto expectOnTop = [&](const char *when) {
        SCOPED_TRACE(when);
        QCoreApplication::processEvents();
        const Rect s = sheet->frame();
        const foundation::Point content = parent->hostView()->originOnScreen();
        EXPECT_NEAR(s.maxY(), content.y + parent->hostView()->height(), 1);
        EXPECT_NEAR(s.midX(), content.x + parent->hostView()->width() / 2.0, 1);
        const Rect f = parent->frame();
        EXPECT_TRUE(s.minX() >= f.minX() && s.maxX() <= f.maxX() && s.minY() >= f.minY() &&
                    s.maxY() <= f.maxY());
    };
    expectOnTop("begun");
    parent->setFrameOrigin(foundation::Point(420, 260));
    expectOnTop("moved");
    parent->setFrame(Rect(380, 200, 700, 520));
    expectOnTop("resized");
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), Alert::AlternateReturn));
    parent->orderOut();
}

} // namespace
