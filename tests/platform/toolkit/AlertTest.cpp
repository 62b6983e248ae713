/*
 * Drives alerts as a user would, with clicks and keys sent to real toolkit windows, and checks the
 * answer, the lifetime, the placement, the focus and the layout. An alert runs either as a sheet
 * on a window or as an application-modal window, and reports the button's code to a completion.
 * Many tests drop their own reference once it is begun, since a shown alert keeps itself alive
 * until it is answered. Tests that show an alert also answer it, so that none is left on screen
 * for the next test. The last test covers plain Qt buttons in a toolkit window, which follow
 * similar key rules.
 */
#include "Alert.h"
#include "Button.h"
#include "Label.h"
#include "TextUtils.h"
#include "ToolkitTestSupport.h"
#include "Window.h"
#include "WindowButtons.h"
#include "WindowInput.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

using namespace toolkit;
using foundation::Rect;

namespace {

// One button to click; the name becomes the suffix of the test's name, and the button is also the
// code the completion must hear.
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
        // The only strong reference here ends with this block. From then on the weak pointer tells
        // whether the alert lives, without keeping it alive.
        auto alert = Alert::create("Delete?", "Delete", "Cancel", "It goes for good.");
        weakAlert = alert;
        alert->beginSheetModalForWindow(parent, std::nullopt, [&](int code) { codes.push_back(code); });
        // A QPointer turns null when its widget is destroyed, which lets the end of the test see
        // that the widgets went too.
        host = alert->window()->hostView();
    }
    auto alert = weakAlert.lock();
    ASSERT_TRUE(alert && alert->isShowing());
    // The reference is moved into the call. A copy left in this scope would keep the alert alive,
    // and the expiry check below would fail.
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), GetParam().button));
    EXPECT_EQ(codes, std::vector<int>{GetParam().button});
    EXPECT_FALSE(parent->attachedSheet());
    // Gone once the event has returned, widgets and all.
    EXPECT_TRUE(weakAlert.expired());
    // Widgets given up with deleteLater are destroyed when this event is delivered. Sending it
    // here does that at once, without a return to an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(host);
    parent->orderOut();
}

// The same lifetime rule without a parent window: the alert has nothing to hang from, so the test
// finds it among the shown alerts.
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
    // Moving out of the vector leaves an empty pointer in it, so the vector does not keep the
    // alert alive past the click.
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
    // The parent starts at the origin and is moved only after the sheet has begun, so a sheet
    // placed just once, at the start, would fail the later checks.
    auto parent = Window::create(Rect(0, 0, 600, 400), Window::Titled | Window::Closable);
    parent->makeKeyAndOrderFront();
    auto alert = Alert::create("Unfollow?", "Unfollow", "No", QString());
    alert->beginSheetModalForWindow(parent, std::nullopt, {});
    auto sheet = parent->attachedSheet();
    ASSERT_TRUE(sheet);
    // Compares the sheet with the parent's content area as it is now, so the same check serves
    // after each change. The y axis points up, so the top edge is the origin plus the height. A
    // host view 600 wide at x 420, for example, wants the sheet's middle at 720. One unit of slack
    // allows for rounding.
    const auto expectOnTop = [&](const char *when) {
        SCOPED_TRACE(when);
        // Lets pending move and resize events reach the windows before their frames are read.
        QCoreApplication::processEvents();
        const Rect s = sheet->frame();
        const foundation::Point content = parent->hostView()->originOnScreen();
        EXPECT_NEAR(s.maxY(), content.y + parent->hostView()->height(), 1);
        EXPECT_NEAR(s.midX(), content.x + parent->hostView()->width() / 2.0, 1);
        const Rect f = parent->frame();
        // The sheet must also lie wholly inside the parent's frame, on all four sides.
        EXPECT_TRUE(s.minX() >= f.minX() && s.maxX() <= f.maxX() && s.minY() >= f.minY() &&
                    s.maxY() <= f.maxY());
    };
    expectOnTop("begun");
    parent->setFrameOrigin(foundation::Point(420, 260));
    expectOnTop("moved");
    // Origin and size change in one call, so both the top edge and the centre have to be worked
    // out anew.
    parent->setFrame(Rect(380, 200, 700, 520));
    expectOnTop("resized");
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), Alert::AlternateReturn));
    parent->orderOut();
}

// A sheet is never wider than the window it hangs from: its texts wrap to that width.
TEST(AlertSheetTest, FitsTheWidthOfANarrowWindow) {
    const QString text = QStringLiteral("Are you sure you want to delete this status? It goes for good, with "
                                        "its comments and reposts, and cannot be brought back.");
    // An alert in a window of its own is at least 420 wide, as AlertLayoutTest checks, so each of
    // these parents forces the sheet to be narrower than that.
    for (const int width : {380, 325, 312}) {
        SCOPED_TRACE(width);
        auto parent = Window::create(Rect(100, 100, width, 500), Window::Titled | Window::Closable);
        parent->makeKeyAndOrderFront();
        auto alert = Alert::create("Delete Pliro?", "Delete", "Cancel", text);
        alert->beginSheetModalForWindow(parent, std::nullopt, {});
        auto sheet = parent->attachedSheet();
        ASSERT_TRUE(sheet);
        EXPECT_LE(sheet->frame().width(), width);
        // Looks through the sheet's direct subviews. The informative label is known by its text,
        // so the message label is passed over, while every button found is checked.
        for (const auto &v : sheet->rootView()->subviews()) {
            if (auto label = std::dynamic_pointer_cast<Label>(v); label && label->text() == text) {
                EXPECT_LE(label->frame().maxX(), sheet->frame().width());
                // Wrapped text needs more height as the width shrinks. The label must be at least
                // as tall as its text needs at the width it was given, or the last lines would be
                // cut off.
                EXPECT_GE(label->bounds().height(),
                          label->sizeThatFits(foundation::Size(label->bounds().width(), 0)).height);
            }
            if (auto b = std::dynamic_pointer_cast<Button>(v)) {
                EXPECT_LE(b->frame().maxX(), sheet->frame().width());
            }
        }
        // Ends this round's sheet before its parent is taken off the screen and the next, narrower
        // one is made.
        ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), Alert::AlternateReturn));
        parent->orderOut();
    }
}

// When a question ends, the keys go back to the window it was shown over, at the control
// that had them: a toolkit window's sheet, a sheet on a Qt window and an application-modal
// alert alike.
TEST(AlertSheetTest, TheKeysGoBackToTheControlThatHadThem) {
    // The three ways to ask a question, run through the same steps so that the focus has to come
    // back in each.
    enum class Road { ToolkitSheet, QtWindowSheet, ApplicationModal };
    for (const Road road : {Road::ToolkitSheet, Road::QtWindowSheet, Road::ApplicationModal}) {
        SCOPED_TRACE(int(road));
        std::shared_ptr<Window> toolkitParent;
        std::unique_ptr<QWidget> qtParent;
        // The widget that holds the two fields, whichever kind of window it belongs to. It owns
        // them as their Qt parent, so they are not deleted here.
        QWidget *top = nullptr;
        if (road == Road::QtWindowSheet) {
            qtParent = std::make_unique<QWidget>();
            qtParent->setGeometry(100, 100, 400, 300);
            top = qtParent.get();
        } else {
            toolkitParent = Window::create(Rect(100, 100, 400, 300), Window::Titled | Window::Closable);
            top = toolkitParent->hostView();
        }
        auto *first = new QLineEdit(top);
        first->setGeometry(10, 10, 200, 24);
        auto *second = new QLineEdit(top);
        second->setGeometry(10, 50, 200, 24);
        if (toolkitParent)
            toolkitParent->makeKeyAndOrderFront();
        else
            qtParent->show();
        top->window()->activateWindow();
        QCoreApplication::processEvents();
        // The second field is chosen on purpose: focus that merely fell to the first control in
        // the window would not pass.
        second->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), second);
        auto alert = Alert::create("Authorize Failed", "OK", "", "Try again.");
        if (road == Road::ToolkitSheet)
            alert->beginSheetModalForWindow(toolkitParent, std::nullopt, {});
        else if (road == Road::QtWindowSheet)
            alert->beginSheetModalForWidget(second, {});
        else
            alert->runApplicationModal({});
        // Taken before the alert is let go, as the key is sent to this window and its visibility
        // is asked for afterwards.
        auto window = alert->window();
        if (road == Road::QtWindowSheet) {
            EXPECT_EQ(window->widget()->parentWidget(), qtParent.get());
        }
        if (road != Road::ApplicationModal) {
            EXPECT_LE(window->frame().width(), 400); // a sheet: within its window
        }
        // From here the alert lives by itself until Return presses its default button.
        alert.reset();
        QCoreApplication::processEvents();
        windowinput::keyInto(*window, Qt::Key_Return);
        EXPECT_FALSE(window->isVisible());
        // A toolkit window of its own gets the activation back from the window manager
        // (the off-screen platform has none); its control has the keys again.
        if (road == Road::ToolkitSheet && !QApplication::activeWindow()) {
            top->window()->activateWindow();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(QApplication::activeWindow(), top->window());
        EXPECT_EQ(QApplication::focusWidget(), second);
        if (toolkitParent) toolkitParent->orderOut();
    }
}

// Keys as the window system delivers them to the alert's own window, the same whether it
// runs as a sheet or as a window of its own.
struct KeyCase {
    // Used as the suffix of the test's name.
    const char *name;
    // True begins a sheet on the parent; false runs the alert application-modal, with the parent
    // shown all the same.
    bool sheet;
    bool alternate; // the alert has a second button
    // Sent one after another to the alert's window, each with its modifiers.
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    // Empty when the keys must leave the alert unanswered.
    std::vector<int> codes; // what the completion heard
};

class AlertKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Sends the case's keys, then checks the codes heard, whether the window is still visible and
// whether the sheet is still attached. All three must agree: an answer closes the alert, and no
// answer leaves it up.
TEST_P(AlertKeyTest, KeysInItsWindowPressItsButtons) {
    const auto &c = GetParam();
    auto parent = Window::create(Rect(100, 100, 500, 300), Window::Titled | Window::Closable);
    parent->makeKeyAndOrderFront();
    std::vector<int> codes;
    // An empty second title gives an alert with a single button.
    auto alert = Alert::create("Discard?", "Discard", c.alternate ? "Cancel" : "", "It goes for good.");
    const auto heard = [&](int code) { codes.push_back(code); };
    if (c.sheet)
        alert->beginSheetModalForWindow(parent, std::nullopt, heard);
    else
        alert->runApplicationModal(heard);
    auto window = alert->window();
    std::weak_ptr<Alert> weak = alert;
    // Drops the strong reference, so an answer ends the alert. The weak pointer above then tells
    // an answered alert from one still waiting.
    alert.reset();
    for (const auto &[key, modifiers] : c.keys)
        windowinput::keyInto(*window, key, modifiers);
    EXPECT_EQ(codes, c.codes);
    const bool answered = !c.codes.empty();
    EXPECT_EQ(window->isVisible(), !answered);
    // An attached sheet is expected only for a sheet case without an answer; an application-modal
    // alert never attaches one to the parent.
    EXPECT_EQ(bool(parent->attachedSheet()), c.sheet && !answered);
    // An alert that no key answered is ended here. This comes after the checks because the click
    // adds a code, and before the return because the completion refers to the local vector.
    if (auto a = weak.lock()) windowinput::clickAlertButton(std::move(a), Alert::DefaultReturn);
    parent->orderOut();
}

using K = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
constexpr auto kNone = Qt::NoModifier;

// The focus starts on the default button. With two buttons, Tab goes to Cancel and a second Tab
// comes back round, while Shift+Tab reaches Cancel the other way. Space and Return press the
// button that has the focus, and Escape gives the alternate answer, or the default one when there
// is a single button. The keypad's Enter counts as Return although it carries a modifier, but
// Return with Control and Escape with Alt do nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, AlertKeyTest,
    ::testing::Values(
        KeyCase{"SheetReturn", true, true, K{{Qt::Key_Return, kNone}}, {Alert::DefaultReturn}},
        KeyCase{
            "SheetKeypadEnter", true, true, K{{Qt::Key_Enter, Qt::KeypadModifier}}, {Alert::DefaultReturn}},
        KeyCase{"SheetEscape", true, true, K{{Qt::Key_Escape, kNone}}, {Alert::AlternateReturn}},
        KeyCase{"SheetTabSpace",
                true,
                true,
                K{{Qt::Key_Tab, kNone}, {Qt::Key_Space, kNone}},
                {Alert::AlternateReturn}},
        KeyCase{"SheetTabTabSpace",
                true,
                true,
                K{{Qt::Key_Tab, kNone}, {Qt::Key_Tab, kNone}, {Qt::Key_Space, kNone}},
                {Alert::DefaultReturn}},
        KeyCase{"SheetShiftTabSpace",
                true,
                true,
                K{{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Space, kNone}},
                {Alert::AlternateReturn}},
        // Return presses the focused button: Tab to Cancel then Return cancels.
        KeyCase{"SheetTabToCancelThenReturnCancels",
                true,
                true,
                K{{Qt::Key_Tab, kNone}, {Qt::Key_Return, kNone}},
                {Alert::AlternateReturn}},
        KeyCase{"SheetTabToCancelThenKeypadEnterCancels",
                true,
                true,
                K{{Qt::Key_Tab, kNone}, {Qt::Key_Enter, Qt::KeypadModifier}},
                {Alert::AlternateReturn}},
        KeyCase{"SheetTabTabThenReturnIsTheDefaultAgain",
                true,
                true,
                K{{Qt::Key_Tab, kNone}, {Qt::Key_Tab, kNone}, {Qt::Key_Return, kNone}},
                {Alert::DefaultReturn}},
        KeyCase{"WindowTabToCancelThenReturnCancels",
                false,
                true,
                K{{Qt::Key_Tab, kNone}, {Qt::Key_Return, kNone}},
                {Alert::AlternateReturn}},
        KeyCase{
            "SheetOtherKeysAnswerNothing",
            true,
            true,
            K{{Qt::Key_A, kNone}, {Qt::Key_Return, Qt::ControlModifier}, {Qt::Key_Escape, Qt::AltModifier}},
            {}},
        KeyCase{"WindowReturn", false, true, K{{Qt::Key_Return, kNone}}, {Alert::DefaultReturn}},
        KeyCase{"WindowEscape", false, true, K{{Qt::Key_Escape, kNone}}, {Alert::AlternateReturn}},
        KeyCase{"WindowTabSpace",
                false,
                true,
                K{{Qt::Key_Tab, kNone}, {Qt::Key_Space, kNone}},
                {Alert::AlternateReturn}},
        KeyCase{"OneButtonEscapeDismisses", false, false, K{{Qt::Key_Escape, kNone}}, {Alert::DefaultReturn}},
        KeyCase{"OneButtonTabKeepsTheFocusOnIt",
                true,
                false,
                K{{Qt::Key_Tab, kNone}, {Qt::Key_Space, kNone}},
                {Alert::DefaultReturn}}),
    [](const auto &info) { return std::string(info.param.name); });

// Texts wrap inside the alert, which grows to hold them; long button titles widen it.
TEST(AlertLayoutTest, GrowsToHoldItsTextsAndItsButtons) {
    const QString longText = QStringLiteral(
        "You need authorize superpower to use this function, would you like to authorize now? The "
        "question goes on for a while so that it needs three or four lines at the alert's width.");
    // Neither alert is begun: the window and its layout can be measured without showing them.
    auto shortAlert = Alert::create("Authorize Failed", "OK", "", "No.");
    auto longAlert =
        Alert::create("Superpower Authorize Required", "Authorize Superpower", "Cancel", longText);
    const Rect small = shortAlert->window()->frame();
    const Rect tall = longAlert->window()->frame();
    EXPECT_GE(small.width(), 420);
    EXPECT_GE(small.height(), 132);
    // Longer text alone adds height and leaves the width as it was.
    EXPECT_EQ(tall.width(), small.width());
    EXPECT_GT(tall.height(), small.height());
    std::shared_ptr<Label> label;
    for (const auto &v : longAlert->window()->rootView()->subviews())
        if (auto l = std::dynamic_pointer_cast<Label>(v); l && l->text() == longText) label = l;
    // Without this a text that was altered on its way into the label would leave nothing to
    // measure.
    ASSERT_TRUE(label);
    const auto fits = label->sizeThatFits(foundation::Size(label->bounds().width(), 0));
    EXPECT_GE(label->bounds().height(), fits.height);
    // More than two line spacings means that the text really wrapped to three lines or more, so
    // the height check above was made on a tall label.
    EXPECT_GT(fits.height, 2 * QFontMetricsF(label->style().font.qfont()).lineSpacing());

    // Sixty wide letters in one title need more room than the usual width, so the window has to
    // widen for its buttons.
    auto wide = Alert::create("Quit?", QString(60, QLatin1Char('W')), "Keep Everything As It Is", QString());
    auto root = wide->window()->rootView();
    // Collects the outermost edges over the buttons. Starting from a huge left and a zero right
    // lets the first button set both.
    double left = 1e9, right = 0;
    for (const auto &v : root->subviews())
        if (auto b = std::dynamic_pointer_cast<Button>(v)) {
            left = std::min(left, b->frame().minX());
            right = std::max(right, b->frame().maxX());
        }
    // The row of buttons keeps a margin of 20 on either side.
    EXPECT_GE(left, 20);
    EXPECT_LE(right, root->bounds().width() - 20);
}

// Whatever a caller quotes into them (a name, an error's text from a server), an
// alert lays out its message as one bounded line and its informative text bounded,
// and stays within a window's width.
TEST(AlertLayoutTest, HugeTextsAreLaidOutBounded) {
    // 80001 characters with a line break in the middle, so both the length limit and the
    // single-line rule of the message are put to work.
    const QString huge =
        QString(40000, QLatin1Char('m')) + QLatin1Char('\n') + QString(40000, QLatin1Char('n'));
    auto alert = Alert::create(huge, "OK", "", huge);
    // One character beyond the limit is allowed. The message has the line limit and the
    // informative text below the larger display limit.
    EXPECT_LE(alert->messageText().size(), foundation::kMaximumLineLength + 1);
    EXPECT_FALSE(alert->messageText().contains(QLatin1Char('\n')));
    EXPECT_LE(alert->informativeText().size(), foundation::kMaximumDisplayedLength + 1);
    qsizetype longest = 0;
    for (const auto &v : alert->window()->rootView()->subviews())
        if (auto l = std::dynamic_pointer_cast<Label>(v)) longest = std::max(longest, l->text().size());
    // Shows that some label with text was found, so the upper bound below is not met by an empty
    // search.
    EXPECT_GT(longest, 0);
    EXPECT_LE(longest, foundation::kMaximumDisplayedLength + 1);
    // However long the texts, the width stays within the 420 that a short alert has as its
    // minimum.
    EXPECT_LE(alert->window()->frame().width(), 420);
}

// A Qt push button made default in a toolkit window answers Return, and one made the
// window's cancel button Escape, wherever in the window the focus is, but Return presses
// a push button that has the focus; disabled ones answer nothing.
TEST(WindowButtonKeysTest, QtButtonsOfAToolkitWindowAnswerReturnAndEscape) {
    // The fields and buttons belong to the host view as their Qt parent, and the counters stand in
    // for what the buttons would do.
    auto window = Window::create(Rect(100, 100, 300, 120), Window::Titled);
    auto *host = window->hostView();
    auto *field = new QLineEdit(host);
    field->setGeometry(10, 10, 200, 24);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), host);
    cancel->setGeometry(10, 60, 80, 26);
    auto *ok = new QPushButton(QStringLiteral("Refresh"), host);
    ok->setGeometry(100, 60, 80, 26);
    ok->setDefault(true);
    WindowButtons::setCancelButton(*window, cancel);
    int oks = 0, cancels = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++oks; });
    QObject::connect(cancel, &QPushButton::clicked, [&] { ++cancels; });
    window->makeKeyAndOrderFront();
    // Three places for the focus: a text field, the bare host view and the default button itself.
    // Return must press Refresh and Escape Cancel from each, exactly once.
    for (QWidget *focus :
         {static_cast<QWidget *>(field), static_cast<QWidget *>(host), static_cast<QWidget *>(ok)}) {
        SCOPED_TRACE(focus->metaObject()->className());
        focus->setFocus();
        // Each round starts from zero, so a press counted twice or missed shows up in the round
        // that caused it.
        oks = cancels = 0;
        windowinput::keyInto(*window, Qt::Key_Return);
        windowinput::keyInto(*window, Qt::Key_Escape);
        EXPECT_EQ(oks, 1);
        EXPECT_EQ(cancels, 1);
    }
    // With the focus on Cancel, both Return and the keypad's Enter press it, so it counts two and
    // the default button none.
    cancel->setFocus();
    oks = cancels = 0;
    windowinput::keyInto(*window, Qt::Key_Return);
    windowinput::keyInto(*window, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(oks, 0);
    EXPECT_EQ(cancels, 2);
    ok->setEnabled(false);
    cancel->setEnabled(false);
    // The focus is put on the field, which is still enabled, so the keys arrive in the window but
    // find no button that may answer.
    field->setFocus();
    oks = cancels = 0;
    windowinput::keyInto(*window, Qt::Key_Return);
    windowinput::keyInto(*window, Qt::Key_Escape);
    EXPECT_EQ(oks + cancels, 0);
    window->orderOut();
}

} // namespace
