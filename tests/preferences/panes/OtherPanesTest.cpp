/*
 * Drives the notification, general and advanced panes with Qt key and mouse events and triggered
 * menu actions, and builds the about window directly. A pane test seeds accounts or stored
 * defaults, opens the preferences window, goes to a pane by its toolbar index, and then compares
 * what the widgets show with what was stored. Calls that reach the application are read back from
 * the recording delegate in the fixture. Seeding comes before openWindow() so that the panes open
 * on the seeded state.
 */
#include "PaneTestSupport.h"

#include "PMAboutWindowController.h"
#include "PMShortcutRecorder.h"
#include "PMUserPreferences.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QWindow>

namespace {

using namespace panetest;

// Keeps the menu's order and writes a separator as "--", so that one list comparison covers both
// the texts and the grouping. The button must already have a menu.
QStringList titles(const QToolButton *button) {
    QStringList out;
    for (QAction *a : button->menu()->actions())
        out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

// Collects the checked entries in menu order, which is why a test can ask for the last one.
QStringList marked(const QToolButton *button) {
    QStringList out;
    for (QAction *a : button->menu()->actions())
        if (a->isChecked()) out << a->text();
    return out;
}

// Matches the whole text and gives null when no entry has it. The tests trigger the result at
// once, so the text they pass must be an entry of that very menu.
QAction *item(const QToolButton *button, const QString &text) {
    for (QAction *a : button->menu()->actions())
        if (a->text() == text) return a;
    return nullptr;
}

class NotificationPane : public PanesLive {};

// The asserted values give a category three neighbouring bits, in the order menu bar, dock,
// notification center: bits 3 to 5 for button 1 and bits 12 to 14 for button 4. Bit 20 belongs to
// none of the five buttons and has to survive every change.
TEST_F(NotificationPane, ChannelBitsShowAndChangeOnlyTheirCategory) {
    auto account = named(uid, "pliro_demo");
    // Mentions by dock only (bit 4), followers' menu bar (bit 12), a bit above 14.
    account->setNotificationOptions((int64_t(1) << 4) | (int64_t(1) << 12) | (int64_t(1) << 20));
    openWindow();
    clickPane(3);
    const auto &buttons = notification->popupButtons();
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(titles(buttons[0]),
              (QStringList{"", "Highlight Menu Bar Icon", "Badge Dock Icon",
                           "Notification Center (Friend Circle Only)", "--", "All", "None"}));
    // Index 0 is the entry without text, so the three channels sit at 1 to 3. The first button's
    // third channel has a longer title than this one.
    EXPECT_EQ(titles(buttons[1])[3], "Notification Center");
    EXPECT_EQ(buttons[1]->text(), "Dock");
    EXPECT_EQ(marked(buttons[1]), QStringList{"Badge Dock Icon"});
    EXPECT_EQ(buttons[0]->text(), "None");
    EXPECT_EQ(marked(buttons[0]), QStringList{"None"});
    savePicture();

    QToolButton *followers = buttons[4];
    const auto options = [&] { return uint64_t(account->notificationOptions()); };
    item(followers, "All")->trigger();
    // 7 << 12 sets bits 12, 13 and 14. Bit 4, of another category, and bit 20 are still there, so
    // the change is merged into the stored number and does not replace it.
    EXPECT_EQ(options(), (1u << 4) | (7u << 12) | (uint64_t(1) << 20));
    EXPECT_EQ(followers->text(), "Menu Bar, Dock, Notification Center");
    // "None" comes after "All" in the menu, so finding "All" last also shows that "None" is
    // unmarked.
    EXPECT_EQ(marked(followers).last(), "All");
    item(followers, "None")->trigger();
    EXPECT_EQ(options(), (1u << 4) | (uint64_t(1) << 20));
    EXPECT_EQ(followers->text(), "None");
    // A channel item flips its own bit.
    item(followers, "Notification Center")->trigger();
    // Starting from no channel, the third one adds 1 << 14 alone; triggering it again takes the
    // same bit away.
    EXPECT_EQ(options(), (1u << 4) | (1u << 14) | (uint64_t(1) << 20));
    EXPECT_EQ(followers->text(), "Notification Center");
    item(followers, "Notification Center")->trigger();
    EXPECT_EQ(options(), (1u << 4) | (uint64_t(1) << 20));
}

// The callable handed to openWindow() answers that there is no notification center. The third
// channel then disappears from the menu, and "All" must not set its bit.
TEST_F(NotificationPane, WithoutSystemNotificationsTwoChannelsAndAllSetsTwoBits) {
    auto account = named(uid, "pliro_demo");
    auto other = named(server.userId("Alice_Chen"), "Alice_Chen");
    account->setNotificationOptions(0);
    other->setNotificationOptions(0);
    openWindow([] { return false; });
    clickPane(3);
    QToolButton *mentions = notification->popupButtons()[1];
    EXPECT_EQ(titles(mentions),
              (QStringList{"", "Highlight Menu Bar Icon", "Badge Dock Icon", "--", "All", "None"}));
    // Counts the channels alone: the empty entry, the separator, "All" and "None" are left out.
    EXPECT_EQ(notification->optionItemCountForButton(mentions), 2);
    // Chosen through the account pop-up and kept across panes.
    QTest::keyClick(notification->accountChooser(), Qt::Key_Down);
    clickPane(0);
    clickPane(3);
    EXPECT_EQ(notification->selectedAccount(), other);
    EXPECT_EQ(notification->accountChooser()->currentText(), "Alice_Chen");
    // Asked for again after the pane and the account have changed, so the check holds whether or
    // not the buttons were rebuilt.
    mentions = notification->popupButtons()[1];
    item(mentions, "All")->trigger();
    // 3 << 3 is 24, bits 3 and 4; bit 5, the missing channel, stays clear. The first account's 0
    // shows that the choice went to the selected account.
    EXPECT_EQ(other->notificationOptions(), int64_t(3) << 3);
    EXPECT_EQ(account->notificationOptions(), 0);
    EXPECT_EQ(mentions->text(), "Menu Bar, Dock");
}

// Sends input to the native window instead of a chosen widget, so focus and hit testing take part
// as they do for a user. The window handle exists once the window has been shown, so openWindow()
// comes first.
class GeneralPane : public PanesLive {
protected:
    QWindow *qWindow() { return window->window()->windowHandle(); }
    // A key as the window receives it; Qt's focus decides where it lands.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(qWindow(), key, modifiers);
        QCoreApplication::processEvents();
    }
    // A click at a widget's centre, delivered to its window.
    void clickOn(QWidget *widget) {
        // The click is delivered in window coordinates, so the widget has to be a descendant of
        // the preferences window.
        const QPoint at = widget->mapTo(window->window(), widget->rect().center());
        QTest::mouseClick(qWindow(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
};

TEST_F(GeneralPane, TrayBehaviourFromTheStoredIndexAndHandedToTheDelegate) {
    auto &defaults = foundation::UserDefaults::standard();
    defaults.removeObject("MenuItemBehavior");
    openWindow();
    QComboBox *chooser = general->menuBehaviorChooser();
    EXPECT_EQ(chooser->count(), 3);
    EXPECT_EQ(chooser->currentIndex(), 0); // missing: the first
    // Two steps down go from index 0 to 1 and then 2, and each is handed on. The 0 shown at
    // opening is not in the recorded list, so filling the chooser does not count as a choice.
    QTest::keyClick(chooser, Qt::Key_Down);
    QTest::keyClick(chooser, Qt::Key_Down);
    EXPECT_EQ(shell->behaviors, (std::vector<int64_t>{1, 2}));
    // Out of range: nothing selected, nothing handed on.
    defaults.setInteger(7, "MenuItemBehavior");
    // Leaving and returning makes the pane read the default again. 7 lies outside the indexes 0 to
    // 2 of the three entries.
    clickPane(2);
    clickPane(0);
    EXPECT_EQ(chooser->currentIndex(), -1);
    EXPECT_EQ(shell->behaviors.size(), 2u);
    // The update controls stay off.
    EXPECT_FALSE(general->automaticallyChecksForUpdatesCheckbox()->isEnabled());
    EXPECT_FALSE(general->automaticallyChecksForUpdatesCheckbox()->isChecked());
    EXPECT_FALSE(general->checkForUpdatesButton()->isEnabled());
    EXPECT_FALSE(general->checkForUpdatesButton()->toolTip().isEmpty());
    savePicture();
}

// hotKeyRestores counts how often the delegate was asked to register the keys again. It rises by
// one for each accepted change, here two chords, a function key and a clearing, and stays put for
// refused keys.
TEST_F(GeneralPane, RecordersStoreOneChordUnderTheirKeysAndReregister) {
    auto &defaults = foundation::UserDefaults::standard();
    defaults.setString("not a key at all!!", "PMGlobalShortcutKeyNewPliro");
    defaults.removeObject("PMGlobalShortcutKeyHideShowApp");
    openWindow();
    EXPECT_TRUE(general->newPliroRecorder()->editor()->keySequence().isEmpty());
    QKeySequenceEdit *show = general->showAppRecorder()->editor();
    ASSERT_TRUE(show->isVisible());
    window->window()->activateWindow();
    // Keys sent to the window go to its focus widget, so the activation must have been handled
    // before focus is examined.
    QCoreApplication::processEvents(); // the window's activation
    // The window opens with the keyboard in no recorder: typing there records nothing.
    QWidget *focus = window->window()->focusWidget();
    EXPECT_NE(focus, show);
    EXPECT_NE(focus, general->newPliroRecorder()->editor());
    press(Qt::Key_Q);
    EXPECT_FALSE(defaults.contains("PMGlobalShortcutKeyHideShowApp"));
    // A click makes the recorder take keys straight away, whereas reaching it by Tab does not, as
    // the next test shows.
    clickOn(show);
    ASSERT_EQ(window->window()->focusWidget(), show);
    // Keys that would be taken from every program are not kept.
    for (const auto &[key, modifiers] : std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
             {Qt::Key_Q, {}}, {Qt::Key_Q, Qt::ShiftModifier}, {Qt::Key_Space, {}}}) {
        // Shift alone is not enough to make a letter acceptable: Shift+Q is ordinary typing.
        press(key, modifiers);
        EXPECT_FALSE(defaults.contains("PMGlobalShortcutKeyHideShowApp"))
            << QKeySequence(QKeyCombination(modifiers, key)).toString().toStdString();
        EXPECT_TRUE(show->keySequence().isEmpty());
    }
    EXPECT_EQ(shell->hotKeyRestores, 0);
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(defaults.stringForKey("PMGlobalShortcutKeyHideShowApp"), "Ctrl+Alt+K");
    EXPECT_EQ(shell->hotKeyRestores, 1);
    // A second chord replaces the first: one chord is kept.
    press(Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(defaults.stringForKey("PMGlobalShortcutKeyHideShowApp"), "Ctrl+Shift+J");
    // A QKeySequence can hold up to four chords, so a count of 1 shows that the second press was
    // not appended to the first.
    EXPECT_EQ(show->keySequence().count(), 1);
    // A bare letter now leaves the kept chord as it was, shown and stored.
    press(Qt::Key_Q);
    EXPECT_EQ(defaults.stringForKey("PMGlobalShortcutKeyHideShowApp"), "Ctrl+Shift+J");
    EXPECT_EQ(show->keySequence(), QKeySequence(QStringLiteral("Ctrl+Shift+J")));
    EXPECT_EQ(shell->hotKeyRestores, 2);
    // A function key may stand alone.
    press(Qt::Key_F5);
    EXPECT_EQ(defaults.stringForKey("PMGlobalShortcutKeyHideShowApp"), "F5");
    EXPECT_EQ(shell->hotKeyRestores, 3);
    clickOn(general->newPliroRecorder()->clearButton());
    // Clearing removes the key instead of storing an empty text, and leaves the other recorder's
    // F5 alone.
    EXPECT_FALSE(defaults.contains("PMGlobalShortcutKeyNewPliro"));
    EXPECT_EQ(shell->hotKeyRestores, 4);
    EXPECT_EQ(defaults.stringForKey("PMGlobalShortcutKeyHideShowApp"), "F5");
}

TEST_F(GeneralPane, TabReachesARecorderUnarmedSpaceOrReturnArmItAndEscapeKeepsItsChord) {
    auto &defaults = foundation::UserDefaults::standard();
    defaults.setString("Ctrl+Alt+K", "PMGlobalShortcutKeyHideShowApp");
    openWindow();
    PMShortcutRecorder *recorder = general->showAppRecorder();
    QKeySequenceEdit *show = recorder->editor();
    window->window()->activateWindow();
    QCoreApplication::processEvents();
    // The limit of 40 makes an unreachable recorder end in the assertion below and not in an
    // endless loop.
    for (int i = 0; i < 40 && window->window()->focusWidget() != show; ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(window->window()->focusWidget(), show) << "Tab reaches the recorder";
    EXPECT_FALSE(recorder->isArmed());
    press(Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier); // not armed: nothing recorded
    EXPECT_EQ(defaults.stringForKey("PMGlobalShortcutKeyHideShowApp"), "Ctrl+Alt+K");
    EXPECT_EQ(shell->hotKeyRestores, 0);

    // Space arms a focused recorder; once armed, the same key is refused as a chord, as the
    // previous test checks.
    press(Qt::Key_Space);
    EXPECT_TRUE(recorder->isArmed());
    savePicture();
    press(Qt::Key_Escape);
    EXPECT_FALSE(recorder->isArmed());
    // Escape ends recording but does not move focus, so Return can arm the recorder again without
    // another Tab.
    EXPECT_EQ(window->window()->focusWidget(), show);
    EXPECT_EQ(defaults.stringForKey("PMGlobalShortcutKeyHideShowApp"), "Ctrl+Alt+K");
    EXPECT_EQ(show->keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+K")));

    press(Qt::Key_Return);
    ASSERT_TRUE(recorder->isArmed());
    press(Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(defaults.stringForKey("PMGlobalShortcutKeyHideShowApp"), "Ctrl+Shift+J");
    press(Qt::Key_Tab); // leaving disarms
    // Tab stays a way out of the recorder and is not taken as a chord.
    EXPECT_NE(window->window()->focusWidget(), show);
    EXPECT_FALSE(recorder->isArmed());
}

class AdvancedPane : public PanesLive {
protected:
    void TearDown() override {
        // The shared store outlives a single test, so it is dropped here, before the base fixture
        // takes its surroundings down.
        PMUserPreferences::resetSharedForTests();
        PanesLive::TearDown();
    }
};

TEST_F(AdvancedPane, ControlsWriteThroughThePreferencesStore) {
    PMUserPreferences::resetSharedForTests();
    auto prefs = PMUserPreferences::sharedPreferences();
    int announced = 0;
    // The callback writes to a local variable, and the token is held in the same scope, declared
    // after the counter it serves.
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        PMUserDisplayPreferenceSetDidChangeNotification, nullptr,
        [&](const foundation::Notification &) { ++announced; });
    openWindow();
    clickPane(4);
    EXPECT_EQ(advanced->fontSizeField()->value(), prefs->fontSize());
    const int64_t before = prefs->fontSize();
    // Up adds one step, so the stored size has to be below the field's maximum for this to hold.
    QTest::keyClick(advanced->fontSizeField(), Qt::Key_Up);
    EXPECT_EQ(prefs->fontSize(), before + 1);
    EXPECT_EQ(announced, 1); // the open columns relayout on it
    QCheckBox *thumbs = advanced->checkBoxForKey("showsThumbImage");
    ASSERT_TRUE(thumbs);
    const bool shown = prefs->showsThumbImage();
    // A check box reacts on its indicator and label, not on the rest of a stretched widget, so the
    // click aims near the left edge.
    QTest::mouseClick(thumbs, Qt::LeftButton, {}, QPoint(6, thumbs->height() / 2)); // on the box
    EXPECT_EQ(prefs->showsThumbImage(), !shown);
    QCheckBox *scroll = advanced->checkBoxForKey("scroll-to-top-automatically");
    ASSERT_TRUE(scroll);
    const bool scrolls = foundation::UserDefaults::standard().boolForKey("scroll-to-top-automatically");
    QTest::mouseClick(scroll, Qt::LeftButton, {}, QPoint(6, scroll->height() / 2));
    EXPECT_EQ(foundation::UserDefaults::standard().boolForKey("scroll-to-top-automatically"), !scrolls);
    // A key without a check box gives null, which is how the test states that this setting is not
    // offered.
    EXPECT_FALSE(advanced->checkBoxForKey("open-links-in-background"));
    savePicture();
}

TEST(AboutWindow, VersionAndBuildAndTheLicences) {
    PMAboutWindowController about("2.1", "1234");
    EXPECT_EQ(about.versionLabel()->text(), "2.1 (1234)");
    EXPECT_TRUE(about.licensesTextView()->isReadOnly());
    EXPECT_TRUE(about.licensesTextView()->toPlainText().contains("SQLite"));
    PMAboutWindowController built;
    EXPECT_EQ(built.versionLabel()->text(),
              QStringLiteral("%1 (%2)").arg(PMAboutWindowController::shortVersionString(),
                                            PMAboutWindowController::buildVersionString()));
    // The comparison above would hold for whatever the two functions return, so the value itself
    // needs a check.
    EXPECT_NE(PMAboutWindowController::shortVersionString(), "0");
    about.showWindow();
    uitest::saveTestPicture(about.window()->grab().toImage());
}

} // namespace
