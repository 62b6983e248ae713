// The recipient picker against the stand-in: names from the local database,
// completion, the "Continue" button's state, the look-up and its outcomes.

#include "../ComposeTestSupport.h"

#include "Alert.h"
#include "PMUserPickerSheet.h"
#include "Spinner.h"
#include "WindowInput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Runs the recipient picker as a sheet on a real compose window, from typing a name to the end of
// the look-up. A test shows the sheet, types into its combo box and presses Continue; the
// service's answer then either reaches the continue closure or raises an alert on the sheet. The
// closure's result decides what follows: true ends the sheet, false leaves it open. Users that
// were found go into the local database, from which the next showing fills its list. The look-up
// is asynchronous, so its outcome may be checked only after the spinner has stopped.
class UserPickerTest : public composetest::ComposeTest {
protected:
    void SetUp() override {
        ComposeTest::SetUp();
        // The schema loads in the background; a user stored before it is ready is not kept.
        localDatabase();
        open();
        sheet = PMUserPickerSheet::create();
        sheet->setLabelText(QStringLiteral("Send message to:"));
        sheet->setAccount(account);
    }
    // A test may end with its alert still open. It is dismissed through its button while the sheet
    // still exists, and the sheet is released before the base class takes down the window it was
    // shown on.
    void TearDown() override {
        if (sheet && sheet->alert() && sheet->alert()->isShowing()) {
            EXPECT_TRUE(windowinput::clickAlertButton(sheet->alert(), toolkit::Alert::DefaultReturn));
            EXPECT_FALSE(sheet->alert()->isShowing());
        }
        sheet.reset();
        ComposeTest::TearDown();
    }
    void show() { sheet->showInWindow(window); }
    QLineEdit *field() { return sheet->comboBox()->lineEdit(); }
    bool canContinue() { return sheet->continueButton()->isEnabled(); }
    // Types as a person does: keys sent to the sheet's window.
    void typeName(const QString &text) { windowinput::typeInto(*sheet, text); }
    void key(Qt::Key k) { windowinput::keyInto(*sheet, k); }
    // The spinner runs for as long as the look-up does. With none started this returns at once, so
    // call it after the key or click that begins one.
    void waitForTheAnswer() {
        ASSERT_TRUE(servicetest::waitFor([&] { return !sheet->spinner()->isAnimating(); }));
    }
    std::shared_ptr<PMUserPickerSheet> sheet;
};

TEST_F(UserPickerTest, AnEmptyDatabaseOffersNothingButANameCanStillBeLookedUp) {
    show();
    EXPECT_EQ(sheet->comboBox()->count(), 0);
    EXPECT_EQ(window->attachedSheet(), sheet);
    // Nothing has been typed yet, and an empty field keeps Continue off.
    EXPECT_FALSE(canContinue());
    std::shared_ptr<PliroUser> taken;
    sheet->setContinueBlock([&](const std::shared_ptr<PliroUser> &u, PMUserPickerSheet &) {
        taken = u;
        return true;
    });
    typeName(QStringLiteral("BobDev"));
    ASSERT_TRUE(canContinue());
    key(Qt::Key_Return); // the default button
    // The name and Cancel are locked while the request runs, so the look-up cannot be changed or
    // cancelled halfway.
    EXPECT_FALSE(sheet->comboBox()->isEnabled());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_TRUE(sheet->spinner()->isAnimating());
    waitForTheAnswer();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->screenName(), QStringLiteral("BobDev"));
    // The closure returned true, which ends the sheet.
    EXPECT_FALSE(window->attachedSheet());
    // Stored: the next showing offers it.
    show();
    // The name came from the service, not from the list, so its presence here shows that the
    // look-up stored it. The field itself starts empty again.
    EXPECT_EQ(sheet->usernames(), QStringList{QStringLiteral("BobDev")});
    EXPECT_TRUE(field()->text().isEmpty());
}

// Escape presses Cancel from the field; Tab reaches the buttons, where Return still presses
// Continue and Space presses the focused one.
TEST_F(UserPickerTest, EscapeCancelsAndTheButtonsTakeTheFocusByTab) {
    int cancelled = 0;
    std::vector<QString> continued;
    sheet->setCancelBlock([&] { ++cancelled; });
    sheet->setContinueBlock([&](const std::shared_ptr<PliroUser> &u, PMUserPickerSheet &) {
        continued.push_back(u->screenName());
        return true;
    });
    show();
    typeName(QStringLiteral("BobDev"));
    key(Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(window->attachedSheet());
    // Cancelling with a name in the field must not look it up.
    EXPECT_TRUE(continued.empty());

    // The same sheet is shown again with both closures still set, so the counts carry on from the
    // first showing.
    show();
    typeName(QStringLiteral("BobDev"));
    key(Qt::Key_Tab);
    QWidget *focus = sheet->widget()->focusWidget();
    // Either button is accepted, as the test does not depend on which one Tab reaches first.
    EXPECT_TRUE(focus == sheet->continueButton() || focus == sheet->cancelButton())
        << (focus ? focus->metaObject()->className() : "no focus");
    key(Qt::Key_Return);
    waitForTheAnswer();
    EXPECT_EQ(continued, std::vector<QString>{QStringLiteral("BobDev")});
    // Still 1: Return went to Continue even if Cancel had the focus.
    EXPECT_EQ(cancelled, 1);
}

TEST_F(UserPickerTest, TypedLettersCompleteToAStoredNameInAnyCase) {
    auto db = localDatabase();
    db->addUser(composetest::user(901, QStringLiteral("alice"), QStringLiteral("Alice")));
    db->addUser(composetest::user(902, QStringLiteral("bob"), QStringLiteral("Bob")));
    show();
    EXPECT_EQ(sheet->usernames(), (QStringList{QStringLiteral("alice"), QStringLiteral("bob")}));
    typeName(QStringLiteral("AL"));
    // The field takes the stored spelling, so the typed "AL" becomes "al". The added "ice" is
    // selected, and typing on would replace it.
    EXPECT_EQ(field()->text(), QStringLiteral("alice"));
    EXPECT_EQ(field()->selectedText(), QStringLiteral("ice"));
    EXPECT_EQ(sheet->completedString(QStringLiteral("zz")), QString(""));
    // Deleting the completed part does not complete again.
    key(Qt::Key_Backspace);
    // Backspace removes the selected "ice" and no typed letter. Completing again here would put it
    // straight back, and the user could never get rid of it.
    EXPECT_EQ(field()->text(), QStringLiteral("al"));
    uitest::saveTestPicture(sheet->hostView()->renderImage());
}

TEST_F(UserPickerTest, ContinueFollowsTheTextAndAListClosedWithoutAChoice) {
    auto db = localDatabase();
    db->addUser(composetest::user(901, QStringLiteral("alice")));
    show();
    key(Qt::Key_Return); // empty: nothing happens
    EXPECT_FALSE(sheet->spinner()->isAnimating());
    typeName(QStringLiteral("x"));
    EXPECT_TRUE(canContinue());
    sheet->comboBox()->showPopup();
    sheet->comboBox()->hidePopup();
    // Lets queued work run first, so that the button is read after the closing of the list has
    // taken full effect.
    foundation::dispatch::drainForTests(5);
    // Closing the list without a choice turns Continue off, until the next keystroke turns it on
    // again.
    EXPECT_FALSE(canContinue());
    typeName(QStringLiteral("y"));
    EXPECT_TRUE(canContinue());
    // A name chosen from the list keeps it enabled.
    sheet->comboBox()->showPopup();
    // The choice is made while the list is open, so this closing counts as one with a choice.
    sheet->comboBox()->setCurrentIndex(0);
    sheet->comboBox()->hidePopup();
    foundation::dispatch::drainForTests(5);
    EXPECT_TRUE(canContinue());
    EXPECT_EQ(sheet->selectedUsername(), QStringLiteral("alice"));
}

TEST_F(UserPickerTest, TheLookupTrimsAndEncodesTheName) {
    show();
    sheet->setContinueBlock([](const std::shared_ptr<PliroUser> &, PMUserPickerSheet &) { return true; });
    typeName(QStringLiteral(" \tBobDev \t"));
    sheet->continueButton()->click();
    waitForTheAnswer();
    const auto asked = server->requestsTo("users/show.json");
    // Stops the test here if nothing was asked, since back() on an empty list is undefined.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().queryValue("screen_name"), std::optional<std::string>("BobDev"));
    // Spaces, slashes and "&" inside stay one encoded value.
    show();
    // The first look-up ended the sheet, which is why it had to be shown again.
    typeName(QStringLiteral("a b/c&d=e"));
    sheet->continueButton()->click();
    waitForTheAnswer();
    // Left unencoded, the "&" would end the value at "a b/c" and make "d=e" a parameter of its
    // own. The last request is read because the first look-up is in the list too.
    EXPECT_EQ(server->requestsTo("users/show.json").back().queryValue("screen_name"),
              std::optional<std::string>("a b/c&d=e"));
}

TEST_F(UserPickerTest, AnUnknownNameShowsTheServiceMessageAndKeepsTheSheet) {
    show();
    bool asked = false;
    sheet->setContinueBlock([&](const std::shared_ptr<PliroUser> &, PMUserPickerSheet &) {
        asked = true;
        return true;
    });
    typeName(QStringLiteral("nobody_here"));
    sheet->continueButton()->click();
    waitForTheAnswer();
    // The continue closure is for users that were found; a failed look-up does not reach it.
    EXPECT_FALSE(asked);
    ASSERT_TRUE(sheet->alert());
    EXPECT_EQ(window->attachedSheet(), sheet);
    EXPECT_TRUE(sheet->comboBox()->isEnabled());
    EXPECT_EQ(field()->text(), QStringLiteral("nobody_here"));
    // The alert hangs on the picker and the picker on the compose window, so the typed name is
    // still there to correct once the alert is closed.
    EXPECT_EQ(sheet->attachedSheet(), sheet->alert()->window());
}

TEST_F(UserPickerTest, ARefusedUserIsStoredAndTheSheetStaysOpen) {
    show();
    sheet->setContinueBlock([](const std::shared_ptr<PliroUser> &, PMUserPickerSheet &) { return false; });
    typeName(QStringLiteral("NightOwl"));
    sheet->continueButton()->click();
    waitForTheAnswer();
    EXPECT_EQ(window->attachedSheet(), sheet);
    EXPECT_TRUE(canContinue());
    // Storing does not wait for the closure's consent: the refused user is in the database all the
    // same.
    const auto stored = localDatabase()->defaultResultsForType(1);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ(stored->front()->autocompleteText(), QStringLiteral("NightOwl"));
}

TEST_F(UserPickerTest, CancelEndsTheSheetBeforeItsClosureRuns) {
    show();
    // Starts as false, so the test also fails if the closure never runs.
    bool sheetWasGone = false;
    sheet->setCancelBlock([&] { sheetWasGone = !window->attachedSheet(); });
    sheet->cancelButton()->click();
    EXPECT_TRUE(sheetWasGone);
}

} // namespace
