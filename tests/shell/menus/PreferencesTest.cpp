/*
 * Drives the preferences panes, the account sheets and a few neighbouring windows with synthetic
 * keys, clicks and drops, then checks the widgets, the account list and the stored defaults that
 * result. The fixture's tests add named accounts to the shared Pliro object and reach the panes
 * through the delegate's preferences window by position. Grants and token checks run
 * asynchronously against the test server, so a test waits for a condition before it reads the
 * outcome. Alerts follow one pattern: read the alert, release the test's own pointer to it, then
 * send the closing key or click to its window. Two plain tests need neither accounts nor delegate
 * state.
 */
#include "ShellTestSupport.h"

#include "GlobalHotKeys.h"
#include "HostView.h"
#include "KQNotificationManager.h"
#include "KQTokenRefreshPanel.h"
#include "KeyedArchiver.h"
#include "PMAboutWindowController.h"
#include "PMAccountPreferencesController.h"
#include "PMAccountTableModel.h"
#include "PMGeneralPreferencesController.h"
#include "PMGoToUserSheet.h"
#include "PMMainMenu.h"
#include "PMNotificationPreferencesController.h"
#include "PMPreferencesWindowController.h"
#include "PMShortcutRecorder.h"
#include "PliroRequestError.h"
#include "QuestionFocus.h"
#include "RecordingTrayIconBackend.h"
#include "TextUtils.h"
#include "TrayIcon.h"
#include "UITestSupport.h"
#include "WindowInput.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrlQuery>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace {

using namespace shelltest;
using servicetest::q;

// Adds helpers for accounts and panes on top of ShellLive. Accounts enter the shared list in the
// order they are added, and the row numbers used by the tests rest on that order.
class PreferencesTest : public ShellLive {
protected:
    // Replaces the screen name of a newly added account. The name matters later on: labels, sheets
    // and questions are compared with it, such as the one asking about "Alice_Chen".
    std::shared_ptr<PliroAccount> named(uint64_t id, const QString &name) {
        auto a = addAccount(id);
        a->user()->setScreenName(name);
        return a;
    }
    // The demo account's main window, and Preferences opened by its shortcut typed into it.
    std::shared_ptr<PMPreferencesWindowController> openPreferencesByShortcut() {
        named(uid, "pliro_demo");
        delegate->root = PMRootViewController::create<TestRoot>();
        delegate->showMainWindow();
        // The key goes to the main window, so the shortcut's own path is exercised; a direct call
        // to showPreferenceWindow would skip it.
        windowinput::keyInto(*delegate->window(), Qt::Key_Comma, Qt::ControlModifier);
        return delegate->preferencesWindow();
    }
    // The pane is found by position, so a change in the order of panes makes the cast give null.
    // Asking for it does not show the window: one test calls this first and then expects the
    // window to be hidden still.
    std::shared_ptr<PMAccountPreferencesController> accountPane() {
        return std::dynamic_pointer_cast<PMAccountPreferencesController>(
            delegate->preferencesWindow()->viewControllers()[1]);
    }
    // Reads the account archive back from disk, which tells a saved order from one held only in
    // memory. A file that cannot be opened gives an empty vector and an account without a user
    // gives 0, so either case fails a comparison with real ids instead of crashing.
    std::vector<uint64_t> savedOrder() {
        std::vector<uint64_t> ids;
        QFile file(Pliro::applicationSupportAccountDataPath());
        if (!file.open(QIODevice::ReadOnly)) return ids;
        for (const auto &object : foundation::KeyedUnarchiver::unarchiveArray(file.readAll()))
            if (auto a = std::dynamic_pointer_cast<PliroAccount>(object))
                ids.push_back(a->user() ? a->user()->userID() : 0);
        return ids;
    }
    void TearDown() override {
        // A failed ASSERT leaves the test body early, but TearDown still runs, so the window is
        // hidden here rather than at the end of each test.
        if (auto prefs = delegate->preferencesWindow()) prefs->window()->hide();
        ShellLive::TearDown();
    }
};

TEST_F(PreferencesTest, CtrlCommaThroughTheMainWindowOpensFivePanesAndHiddenMeansGeneral) {
    named(uid, "pliro_demo");
    delegate->root = PMRootViewController::create<TestRoot>();
    delegate->showMainWindow();
    auto window = delegate->window();
    ASSERT_TRUE(window);
    QTest::keyClick(window->hostView(), Qt::Key_Comma, Qt::ControlModifier);
    auto prefs = delegate->preferencesWindow();
    ASSERT_TRUE(prefs->isVisible());
    QStringList ids;
    for (const auto &pane : prefs->viewControllers())
        ids << pane->identifier();
    // The order counts as much as the names: other tests reach General as 0, Account as 1 and
    // Notification as 3.
    EXPECT_EQ(ids, (QStringList{"GeneralPreferences", "AccountPreferences", "FiltersPreferences",
                                "NotificationPreferences", "AdvancedPreferences"}));
    EXPECT_EQ(prefs->window()->windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(prefs->selectedIndex(), 0);
    // Visible on Account: showing again keeps it; hidden: General again.
    prefs->selectPaneAtIndex(1);
    delegate->showPreferenceWindow();
    EXPECT_EQ(prefs->selectedIndex(), 1);
    uitest::saveTestPicture(prefs->window()->grab().toImage());
    prefs->window()->hide();
    delegate->showPreferenceWindow();
    EXPECT_EQ(prefs->selectedIndex(), 0);
}

// Asks the delegate directly in three states: no account, a selected account, and the same account
// with a superpower token. The preferences command turns on in the second state, the direct
// message command in the third.
TEST_F(PreferencesTest, ValidationOfTheDelegatesCommands) {
    PMMainMenu &menu = PMMainMenu::shared();
    QAction *prefsItem = menu.itemForAction("showPreferenceWindow");
    QAction *dm = menu.itemForAction("newDirectMessage");
    ASSERT_TRUE(prefsItem && dm);
    EXPECT_FALSE(delegate->validateMenuItem(*prefsItem)); // no account: all off
    auto account = named(uid, "pliro_demo");
    auto root = PMRootViewController::create<TestRoot>();
    root->selected = account;
    delegate->root = root;
    delegate->showMainWindow();
    EXPECT_TRUE(delegate->validateMenuItem(*prefsItem));
    EXPECT_FALSE(delegate->validateMenuItem(*dm));
    // The token is set without any request to the server, and the next validation already sees it:
    // the answer is worked out at the call and not kept from the earlier one.
    account->setSuperpowerToken(QStringLiteral("granted"));
    EXPECT_TRUE(delegate->validateMenuItem(*dm));
    // The columns submenu of the fourth menu with one column.
    QMenu *columns = menu.columnsMenu();
    // The submenu is not popped up; emitting the signal is enough to have its entries brought up
    // to date. With nothing to list it holds one disabled line instead of being empty.
    emit columns->aboutToShow();
    ASSERT_EQ(columns->actions().size(), 1);
    EXPECT_EQ(columns->actions()[0]->text(), QStringLiteral("No Columns"));
    EXPECT_FALSE(columns->actions()[0]->isEnabled());
    // Compares the menu object itself, so a second menu with the same text hung in this place
    // would fail.
    EXPECT_EQ(menu.menuAt(PMMainMenu::kColumnsMenuIndex)->actions().last()->menu(), columns);
    EXPECT_EQ(menu.menuAt(PMMainMenu::kStatusMenuIndex)->actions().size(), 11);
}

// The cases that must not press the button come first, then the one that must. Their order
// matters: the first two also require the window to stay hidden, and the third shows it.
TEST_F(PreferencesTest, StartingTheAuthorizationPressesOnlyForAnOrdinaryAccountInTheList) {
    auto first = named(uid, "pliro_demo");
    auto second = named(server.userId("Alice_Chen"), "Alice_Chen");
    auto pane = accountPane();
    delegate->startSuperpowerAuthorizationForAccount(nullptr);
    EXPECT_FALSE(delegate->preferencesWindow()->isVisible());
    second->setSuperpowerToken(QStringLiteral("granted"));
    delegate->startSuperpowerAuthorizationForAccount(second); // already authorized
    EXPECT_FALSE(delegate->preferencesWindow()->isVisible());
    // An account not in the list: the pane shows but nothing is pressed on the old row.
    pane->selectAccount(second);
    // The row left selected belongs to an authorized account, so a stray press would show itself
    // as a question. That is why the second account, and not the first, is selected before this
    // call.
    auto stranger = accountFor(server.userId("Bob_Li"));
    delegate->startSuperpowerAuthorizationForAccount(stranger);
    EXPECT_EQ(delegate->preferencesWindow()->selectedIndex(), 1);
    EXPECT_FALSE(pane->shownAlert()); // no deauthorize question for the second account
    EXPECT_FALSE(pane->superpowerPanel()->isVisible());
    // The selection has to move from the second account to the first before the press, or the
    // sheet would name the wrong user.
    delegate->startSuperpowerAuthorizationForAccount(first);
    EXPECT_EQ(pane->selectedAccount(), first);
    EXPECT_TRUE(pane->superpowerPanel()->isVisible());
    EXPECT_EQ(pane->superpowerAccountName()->text(), QStringLiteral("pliro_demo"));
    // The sheet hangs from the top of the window, centred, also once the window manager
    // has placed the window just shown (here: moved after the sheet began).
    QWidget *window = delegate->preferencesWindow()->window();
    QWidget *panel = pane->superpowerPanel();
    // The first round moves the window to where it already is and the second to a new place, so
    // the sheet is checked both where it opened and after it has followed a move.
    for (const QPoint to : {window->pos(), QPoint(610, 140)}) {
        SCOPED_TRACE(to.x());
        window->move(to);
        // Whatever the move has posted must run before the sheet's geometry is read.
        QCoreApplication::processEvents();
        const QPoint top = window->mapToGlobal(QPoint(window->width() / 2, 0));
        EXPECT_EQ(panel->geometry().top(), top.y());
        // One pixel of slack covers the rounding of QRect::center: a panel 300 wide at x = 100
        // spans 100 to 399 and reports 249, while the middle of the window may be 250.
        EXPECT_NEAR(panel->geometry().center().x(), top.x(), 1);
    }
    pane->superpowerCancel();
}

// Takes one account through blank input, two refused logins, a grant, a cancelled question and a
// deauthorization. Each part starts from the state the one before it left, so they cannot be
// reordered.
TEST_F(PreferencesTest, AuthorizationSheetAgainstTheStandIn) {
    auto account = named(uid, "pliro_demo");
    auto other = named(server.userId("Alice_Chen"), "Alice_Chen");
    auto pane = accountPane();
    delegate->preferencesWindow()->selectPaneAtIndex(1);
    delegate->preferencesWindow()->showWindow();
    // No row is selected at first, and the button says so instead of acting on the first row.
    EXPECT_EQ(pane->superpowerButton()->text(), QStringLiteral("Select an Account"));
    EXPECT_FALSE(pane->superpowerButton()->isEnabled());
    pane->removeAccount(); // no row: nothing
    EXPECT_FALSE(pane->shownAlert());
    pane->selectAccount(account);
    EXPECT_EQ(pane->superpowerButton()->text(), QStringLiteral("Authorize Superpower"));

    // Opens the sheet by a click and fills both fields, but does not submit. Typing adds to what
    // is there, so the sheet has to open with empty fields; a name left over from the last attempt
    // would make this a different login.
    const auto attempt = [&](const QString &user, const QString &password) {
        QTest::mouseClick(pane->superpowerButton(), Qt::LeftButton);
        EXPECT_TRUE(pane->superpowerPanel()->isVisible());
        QTest::keyClicks(pane->superpowerUsername(), user);
        QTest::keyClicks(pane->superpowerPassword(), password);
    };
    // Blanks only: Authorize stays off.
    attempt("   ", "x");
    EXPECT_FALSE(pane->superpowerAuthorizeButton()->isEnabled());
    QTest::mouseClick(pane->superpowerCancelButton(), Qt::LeftButton);
    EXPECT_FALSE(pane->superpowerPanel()->isVisible());
    // The password must not outlive the sheet. The same is checked after a grant further down.
    EXPECT_TRUE(pane->superpowerPassword()->text().isEmpty());

    // One refused login. The text is compared only when it is not empty; otherwise any message
    // will do, as long as there is one.
    struct Failure {
        const char *name;
        QString login, password;
        QString text;
    };
    // The second login pairs another user's name with that user's own password, so what is refused
    // is whose login it is. Its expected text comes from the controller's own function, so the
    // test checks which message is chosen and leaves the wording to the controller.
    const Failure failures[] = {
        {"wrong password", "pliro_demo", "wrong", QString()},
        {"another user's", "Alice_Chen", q(server.password(other->user()->userID())),
         PMAccountPreferencesController::authorizeFailedText(929001, QString())},
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.name);
        attempt(f.login, f.password);
        ASSERT_TRUE(pane->superpowerAuthorizeButton()->isEnabled());
        QTest::mouseClick(pane->superpowerAuthorizeButton(), Qt::LeftButton);
        // Checked before the wait below, while the request is still running; afterwards the fields
        // are on again.
        EXPECT_FALSE(pane->superpowerUsername()->isEnabled()); // all off while running
        // Waits for the attempt to end with either result, since the alert is read only then. A
        // timeout stops the test here instead of at a null alert.
        ASSERT_TRUE(servicetest::waitFor([&] { return !account->isSuperpowerAuthorizing(); }));
        auto alert = pane->shownAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->messageText(), QStringLiteral("Authorize Failed"));
        if (!f.text.isEmpty()) {
            EXPECT_EQ(alert->informativeText(), f.text);
        }
        EXPECT_FALSE(alert->informativeText().isEmpty());
        // A sheet on the sheet it answers, not a window of its own.
        EXPECT_EQ(alert->window()->widget()->parentWidget(), pane->superpowerPanel());
        ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), toolkit::Alert::DefaultReturn));
        EXPECT_TRUE(pane->superpowerPanel()->isVisible()); // for another try
        EXPECT_TRUE(pane->superpowerUsername()->isEnabled());
        // A failed attempt leaves the sheet open, so it is cancelled here: the next round begins
        // by clicking the button on the pane and expects empty fields.
        pane->superpowerCancel();
    }
    attempt("pliro_demo", q(server.password(uid)));
    uitest::saveTestPicture(pane->superpowerPanel()->grab().toImage());
    QTest::mouseClick(pane->superpowerAuthorizeButton(), Qt::LeftButton);
    ASSERT_TRUE(servicetest::waitFor([&] { return account->superpowerAuthorized(); }));
    // The account can be authorized a little before the sheet has closed, hence a second wait. Its
    // result is not used because the next check reports a sheet that is still there.
    servicetest::waitFor([&] { return !pane->superpowerPanel()->isVisible(); });
    EXPECT_FALSE(pane->superpowerPanel()->isVisible());
    EXPECT_TRUE(pane->superpowerPassword()->text().isEmpty());
    EXPECT_EQ(pane->superpowerButton()->text(), QStringLiteral("Superpower Enabled"));
    // Row 0 is the demo account, the first one added. The icon in this column is how the table
    // shows the grant.
    EXPECT_FALSE(
        pane->model()
            ->data(pane->model()->index(0, PMAccountTableModel::SuperpowerColumn), Qt::DecorationRole)
            .isNull());
    // The question's Escape is its Cancel: the authorization stays.
    QTest::mouseClick(pane->superpowerButton(), Qt::LeftButton);
    auto asked = pane->shownAlert();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->messageText(), QStringLiteral("Deauthorize Superpower?"));
    // The window is kept as the target for the key and the alert is released, because a pointer
    // held by the test would keep the alert alive after it has closed.
    auto askedWindow = asked->window();
    asked.reset();
    windowinput::keyInto(*askedWindow, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane->shownAlert());
    EXPECT_TRUE(account->superpowerAuthorized());
    EXPECT_EQ(pane->superpowerButton()->text(), QStringLiteral("Superpower Enabled"));
    // Deauthorizing after the confirmation.
    pane->superpowerButtonPressed();
    auto confirm = pane->shownAlert();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->messageText(), QStringLiteral("Deauthorize Superpower?"));
    // The default button on the right, as in every question.
    auto confirmButton = windowinput::findButton(confirm->window()->rootView(), QStringLiteral("Confirm"));
    auto cancelButton = windowinput::findButton(confirm->window()->rootView(), QStringLiteral("Cancel"));
    ASSERT_TRUE(confirmButton && cancelButton);
    // Confirm's left edge has to lie beyond Cancel's right edge, which rules out both swapped and
    // overlapping buttons.
    EXPECT_GT(confirmButton->frame().minX(), cancelButton->frame().maxX());
    // Both buttons are released before the click that closes the alert, so the test holds on to no
    // part of it.
    confirmButton.reset();
    cancelButton.reset();
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(confirm), toolkit::Alert::DefaultReturn));
    // There is no wait here, unlike after the grant: the authorization has to be gone by the time
    // the click returns.
    EXPECT_FALSE(account->superpowerAuthorized());
    EXPECT_EQ(pane->superpowerButton()->text(), QStringLiteral("Authorize Superpower"));
    uitest::saveTestPicture(pane->view()->grab().toImage());
}

// By keys alone: Space on the authorization button opens the sheet at its user-name field;
// a wrong password's "Authorize Failed", closed by Return, gives the keys back to the
// password field; the grant and a confirmed deauthorization leave the focus on the
// authorization button (the table's reload takes it nowhere), so Space asks again.
TEST_F(PreferencesTest, AGrantAndADeauthorizeByKeysKeepTheFocusOnTheAuthorizationButton) {
    auto account = named(uid, "pliro_demo");
    named(server.userId("Alice_Chen"), "Alice_Chen");
    auto pane = accountPane();
    auto prefs = delegate->preferencesWindow();
    prefs->selectPaneAtIndex(1);
    prefs->showWindow();
    QWidget *window = prefs->window();
    pane->selectAccount(account);
    // The only focus set by hand. From here on the test sends nothing but keys, so each later
    // focus check tells where the program itself has put the focus.
    pane->superpowerButton()->setFocus();
    QCoreApplication::processEvents();
    windowinput::keyInto(*window, Qt::Key_Space);
    QDialog *sheet = pane->superpowerPanel();
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->focusWidget(), pane->superpowerUsername());
    windowinput::typeInto(*sheet, QStringLiteral("pliro_demo"));
    windowinput::keyInto(*sheet, Qt::Key_Tab);
    windowinput::typeInto(*sheet, QStringLiteral("wrong"));
    windowinput::keyInto(*sheet, Qt::Key_Return);
    ASSERT_TRUE(servicetest::waitFor([&] { return !account->isSuperpowerAuthorizing(); }));
    auto failed = pane->shownAlert();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->messageText(), QStringLiteral("Authorize Failed"));
    uitest::saveTestPicture(failed->window()->widget()->grab().toImage());
    auto failedWindow = failed->window();
    failed.reset();
    windowinput::keyInto(*failedWindow, Qt::Key_Return);
    EXPECT_FALSE(pane->shownAlert());
    EXPECT_EQ(QApplication::activeWindow(), sheet);
    // One letter typed without choosing a field shows where the keys go. The field held "wrong",
    // so "wrongx" means that it has the focus, kept its text after the failure and has the cursor
    // at the end.
    windowinput::typeInto(*sheet, QStringLiteral("x"));
    EXPECT_EQ(pane->superpowerPassword()->text(), QStringLiteral("wrongx"));
    const int width = sheet->width();

    // Selects "wrongx" so that the real password replaces it; otherwise the two would be joined
    // and refused again.
    windowinput::keyInto(*sheet, Qt::Key_A, Qt::ControlModifier);
    windowinput::typeInto(*sheet, q(server.password(uid)));
    windowinput::keyInto(*sheet, Qt::Key_Return);
    EXPECT_EQ(sheet->width(), width); // the spinner takes no width of its own
    // Both conditions are awaited together, because the focus can return to the window only once
    // the sheet has closed.
    ASSERT_TRUE(servicetest::waitFor([&] { return account->superpowerAuthorized() && !sheet->isVisible(); }));
    EXPECT_EQ(QApplication::activeWindow(), window);
    EXPECT_EQ(window->focusWidget(), pane->superpowerButton());
    windowinput::keyInto(*window, Qt::Key_Space);
    auto deauthorize = pane->shownAlert();
    ASSERT_TRUE(deauthorize);
    EXPECT_EQ(deauthorize->messageText(), QStringLiteral("Deauthorize Superpower?"));
    auto deauthorizeWindow = deauthorize->window();
    deauthorize.reset();
    // Return answers with the default button, Confirm. Escape, tried in the test before this one,
    // answers with Cancel.
    windowinput::keyInto(*deauthorizeWindow, Qt::Key_Return);
    EXPECT_FALSE(account->superpowerAuthorized());
    EXPECT_EQ(QApplication::activeWindow(), window);
    EXPECT_EQ(window->focusWidget(), pane->superpowerButton());
    // Space asks again, not the Filters pane.
    windowinput::keyInto(*window, Qt::Key_Space);
    EXPECT_EQ(prefs->selectedIndex(), 1);
    EXPECT_TRUE(sheet->isVisible());
    windowinput::keyInto(*sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(window->focusWidget(), pane->superpowerButton());
}

// Moves rows by drag events sent to the table's viewport, so the view's own choice between "on a
// row" and "between rows" is part of what is tested. Each expected order builds on the drop before
// it.
TEST_F(PreferencesTest, DragReorderDropsBetweenRowsOnlyAndSavesAtOnce) {
    const uint64_t a = uid, b = server.userId("Alice_Chen"), c = server.userId("Bob_Li");
    named(a, "a");
    named(b, "b");
    named(c, "c");
    auto pane = accountPane();
    delegate->preferencesWindow()->selectPaneAtIndex(1);
    delegate->preferencesWindow()->showWindow();
    QTableView *table = pane->accountsTableView();
    ASSERT_TRUE(table->isVisible());
    auto model = pane->model();
    // Reads the shared account list and not the table's model, so a drop that only rearranged the
    // view would not pass.
    const auto order = [] {
        std::vector<uint64_t> ids;
        for (const auto &x : Pliro::sharedPliro()->accounts())
            ids.push_back(x->user()->userID());
        return ids;
    };
    // A drag as the platform hands it to the view: it enters and moves to a point of
    // the viewport and is dropped there.
    const auto dropAt = [&](int row, QPoint at, Qt::DropAction action = Qt::MoveAction) {
        // The model packs the dragged row and the test owns the result. The events hold only a
        // plain pointer to it, so it has to outlive all three of them.
        std::unique_ptr<QMimeData> data(model->mimeData({model->index(row, 2)}));
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &enter);
        QDragMoveEvent move(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
        QDropEvent drop(at, offered, data.get(), Qt::LeftButton, Qt::NoModifier);
        // The source offers both copy and move; this sets the one the drop reports, which lets a
        // caller try a copy.
        drop.setDropAction(action);
        QApplication::sendEvent(table->viewport(), &drop);
        QCoreApplication::processEvents();
    };
    // Asked for anew at each drop. The points are chosen from it: the centre lies on the row,
    // while a pixel from the edge counts as the gap beside it.
    const auto rowRect = [&](int row) { return table->visualRect(model->index(row, 2)); };
    dropAt(0, rowRect(1).center()); // onto a row
    EXPECT_EQ(order(), (std::vector<uint64_t>{a, b, c}));
    dropAt(0, rowRect(0).center()); // onto itself
    EXPECT_EQ(order(), (std::vector<uint64_t>{a, b, c}));
    QMimeData foreign;
    // The format name is the model's own but the data was not made by the model, and the name
    // alone must not be enough. The length is given because the bytes begin with zero, where a
    // length found by searching for the terminator would be 0.
    foreign.setData(PMAccountTableModel::kDragType, QByteArray("\x00\x00\x00\x01", 4));
    EXPECT_FALSE(model->canDropMimeData(&foreign, Qt::MoveAction, 0, 0, QModelIndex()));
    // The gap is number 3 while the dragged row is still in place and number 2 once it has been
    // taken out, so a, b, c becomes b, c, a.
    dropAt(0, QPoint(rowRect(2).center().x(), rowRect(2).bottom() - 1)); // first to the gap below the third
    EXPECT_EQ(order(), (std::vector<uint64_t>{b, c, a}));
    dropAt(2, QPoint(rowRect(0).center().x(), rowRect(0).top() + 1)); // third to the gap above the first
    EXPECT_EQ(order(), (std::vector<uint64_t>{a, b, c}));
    // Below the last row, with a copy: moved to the end all the same.
    dropAt(0, QPoint(rowRect(2).center().x(), rowRect(2).bottom() + 20), Qt::CopyAction);
    EXPECT_EQ(order(), (std::vector<uint64_t>{b, c, a}));
    // The file is read straight after the drop with no save asked for in between, so the drop
    // itself must have written the new order.
    EXPECT_EQ(savedOrder(), (std::vector<uint64_t>{b, c, a}));
    uitest::saveTestPicture(delegate->preferencesWindow()->window()->grab().toImage());
}

// "Account Exists" is a sheet on the add-account sheet, which takes the keys again after it.
TEST_F(PreferencesTest, AnExistingAccountIsRefused) {
    named(uid, "pliro_demo");
    auto pane = accountPane();
    auto prefs = delegate->preferencesWindow();
    prefs->selectPaneAtIndex(1);
    prefs->showWindow();
    pane->addAccount();
    QDialog *sheet = pane->addAccountPanel();
    ASSERT_TRUE(sheet && sheet->isVisible());
    // Called directly instead of through a sign-in. The false result is what keeps a second copy
    // of the account out of the list; the alert only tells the user why.
    EXPECT_FALSE(pane->shouldAddAccountWithAccessToken("t", uid));
    auto alert = pane->shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->messageText(), QStringLiteral("Account Exists"));
    QWidget *alertWidget = alert->window()->widget();
    EXPECT_EQ(alertWidget->parentWidget(), sheet);
    // Together with the parent, the next checks make this alert a sheet: no frame of its own,
    // modal to the window it belongs to, and no wider than that window.
    EXPECT_TRUE(alertWidget->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(alertWidget->windowModality(), Qt::WindowModal);
    EXPECT_LE(alertWidget->width(), sheet->width());
    uitest::saveTestPicture(alertWidget->grab().toImage());
    auto window = alert->window();
    alert.reset();
    windowinput::keyInto(*window, Qt::Key_Return);
    EXPECT_FALSE(pane->shownAlert());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), sheet);
    // The keys are the sheet's again: Escape is its Cancel.
    windowinput::keyInto(*sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    // The token is the same as in the refused call and only the user differs, so the refusal above
    // was due to the user already being in the list.
    EXPECT_TRUE(pane->shouldAddAccountWithAccessToken("t", server.userId("Alice_Chen")));
}

// Runs the panel as a sheet on the main window and tries what may and may not end it: a wrong user
// and a refused token leave it up, the right user ends it with 1, and Remove ends it with 0.
TEST_F(PreferencesTest, TokenRefreshPanelAcceptsOnlyTheWaitingUser) {
    auto account = named(uid, "pliro_demo");
    delegate->root = PMRootViewController::create<TestRoot>();
    delegate->showMainWindow();
    auto window = delegate->window();
    auto panel = KQTokenRefreshPanel::create();
    // -1 stands for a sheet that has not ended. The callback overwrites it with the result, so it
    // is set back before the panel's second run.
    int code = -1;
    panel->setAccount(account);
    window->beginSheet(panel, [&](int c) { code = c; });
    EXPECT_EQ(panel->username()->text(), QStringLiteral("pliro_demo"));
    EXPECT_EQ(panel->userID()->text(), QString::number(uid));
    uitest::saveTestPicture(panel->widget()->grab().toImage());
    // Refresh starts a browser sign-in for the panel; the page comes back through the scheme.
    const auto signIn = [&] {
        // The count is compared with the one before the click, since this test signs in more than
        // once; each click has to open exactly one page.
        const size_t opened = catcher->urls.size();
        QTest::mouseClick(panel->refreshButton(), Qt::LeftButton);
        EXPECT_EQ(catcher->urls.size(), opened + 1);
    };
    // Builds the address the browser would come back with. The state is read from the delegate at
    // the moment of the call, so a sign-in has to have begun before this is used.
    const auto done = [&](const QString &token, uint64_t user) {
        return "pliromac://done?access_token=" + token + "&uid=" + QString::number(user) +
               "&expires_in=7200&state=" + delegate->oauthState();
    };
    signIn();
    // Another user's sign-in is refused with the panel's alert; nothing is verified.
    const uint64_t alice = server.userId("Alice_Chen");
    delegate->handleURLScheme(done(q(server.issueToken(alice)), alice));
    ASSERT_TRUE(panel->shownAlert());
    EXPECT_EQ(panel->shownAlert()->messageText(), QStringLiteral("Wrong Account"));
    EXPECT_EQ(panel->attachedSheet(), panel->shownAlert()->window()); // a sheet on the panel
    EXPECT_FALSE(delegate->isOAuthVerifing());
    // The refused sign-in must not slip its user into the list as a new account either.
    EXPECT_FALSE(Pliro::sharedPliro()->accountWithUserID(alice));
    ASSERT_TRUE(windowinput::clickAlertButton(panel->shownAlert(), toolkit::Alert::DefaultReturn));
    // A token the service refuses: the failure alert, and the sheet stays up.
    delegate->handleURLScheme(done(QStringLiteral("not-a-token"), uid));
    // Handled without pressing Refresh again, so the refusal of the wrong user has left the
    // sign-in open. The button is off while the token is verified and on again after the failure,
    // for another try.
    EXPECT_FALSE(panel->refreshButton()->isEnabled());
    ASSERT_TRUE(servicetest::waitFor([&] { return !delegate->isOAuthVerifing(); }));
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(panel->refreshButton()->isEnabled());
    ASSERT_TRUE(delegate->signInAlert());
    ASSERT_TRUE(windowinput::clickAlertButton(delegate->signInAlert(), toolkit::Alert::DefaultReturn));
    // The waiting user's own sign-in ends the sheet with 1.
    signIn();
    delegate->handleURLScheme(done(q(server.issueToken(uid)), uid));
    EXPECT_FALSE(panel->refreshButton()->isEnabled());
    // Waiting for the callback covers both the verification and the end of the sheet; by then the
    // delegate has to be idle as well.
    ASSERT_TRUE(servicetest::waitFor([&] { return code != -1; }));
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(delegate->isOAuthVerifing());

    UrlCatcher https(QStringLiteral("https"));
    panel->viewHelp();
    ASSERT_EQ(https.urls.size(), 1u);
    EXPECT_EQ(https.urls[0].toString(QUrl::FullyEncoded),
              QStringLiteral("https://open.pliro.example/wiki/Oauth2#.E8.BF.87.E6.9C.9F.E6.97.B6.E9.97.B4"));

    code = -1;
    auto second = named(server.userId("Alice_Chen"), "Alice_Chen");
    // The same panel object is used again after it has ended once, so nothing of its first account
    // or result may be left in it.
    panel->setAccount(second);
    window->beginSheet(panel, [&](int c) { code = c; });
    QTest::mouseClick(panel->removeButton(), Qt::LeftButton);
    EXPECT_EQ(code, 0);
    // Remove takes the account out of the list and the panel lets go of it too, leaving only the
    // demo account.
    EXPECT_FALSE(panel->account());
    EXPECT_EQ(Pliro::sharedPliro()->accounts().size(), 1u);
}

// The Remove Account question is the program's own alert, a sheet on the Preferences
// window hung from its top and answered by its own window's keys: Escape keeps the account,
// Tab to Cancel and Return keeps it too, Return removes it.
TEST_F(PreferencesTest, RemoveAccountAsksInASheetOnThePreferencesWindow) {
    named(uid, "pliro_demo");
    auto alice = named(server.userId("Alice_Chen"), "Alice_Chen");
    auto pane = accountPane();
    auto prefs = delegate->preferencesWindow();
    prefs->selectPaneAtIndex(1);
    prefs->showWindow();
    QWidget *window = prefs->window();
    using Keys = std::vector<Qt::Key>;
    // The round that removes the account comes last, because the two before it need the account in
    // the list.
    for (const Keys &keys : {Keys{Qt::Key_Escape}, Keys{Qt::Key_Tab, Qt::Key_Return}, Keys{Qt::Key_Return}}) {
        SCOPED_TRACE(keys.size());
        pane->selectAccount(alice);
        pane->removeAccount();
        auto alert = pane->shownAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->messageText(), QStringLiteral("Remove Account"));
        EXPECT_EQ(alert->informativeText(),
                  QStringLiteral("Are you sure you want to remove \"Alice_Chen\"?"));
        QWidget *sheet = alert->window()->widget();
        EXPECT_EQ(sheet->parentWidget(), window);
        EXPECT_TRUE(sheet->windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        const QRect top = window->geometry();
        EXPECT_EQ(sheet->geometry().top(), top.top());
        EXPECT_NEAR(sheet->geometry().center().x(), top.center().x(), 2);
        EXPECT_LE(sheet->width(), window->width());
        if (keys.size() == 2) uitest::saveTestPicture(sheet->grab().toImage());
        auto alertWindow = alert->window();
        alert.reset();
        for (Qt::Key key : keys)
            windowinput::keyInto(*alertWindow, key);
        EXPECT_FALSE(alertWindow->isVisible());
        // Escape leaves two accounts and so does Tab with Return, since Tab moves the focus from
        // the default button to Cancel. A lone Return presses the default and leaves one.
        EXPECT_EQ(Pliro::sharedPliro()->accounts().size(), keys == Keys{Qt::Key_Return} ? 1u : 2u);
        // The keys are the window's again.
        EXPECT_EQ(QApplication::activeWindow(), window);
    }
    // The test still holds the removed account, so its id can be read although the list no longer
    // has it.
    EXPECT_FALSE(Pliro::sharedPliro()->accountWithUserID(alice->user()->userID()));
}

// Escape in the add-account sheet is its Cancel: the sheet ends and so does the sign-in
// begun in the browser, whose page then adds nothing.
TEST_F(PreferencesTest, EscapeInTheAddAccountSheetEndsTheSignIn) {
    named(uid, "pliro_demo");
    auto pane = accountPane();
    auto prefs = delegate->preferencesWindow();
    prefs->selectPaneAtIndex(1);
    prefs->showWindow();
    pane->addAccount();
    QDialog *sheet = pane->addAccountPanel();
    ASSERT_TRUE(sheet && sheet->isVisible());
    // The key goes to the sheet's window and not to a button, so the dialog itself has to find its
    // default button.
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Return); // Sign In, the default button
    ASSERT_EQ(catcher->urls.size(), 1u);
    // The state is filled when a sign-in begins and emptied when it ends, so it shows here whether
    // one is in progress.
    EXPECT_FALSE(delegate->oauthState().isEmpty());
    QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(delegate->oauthState().isEmpty());
}

// An armed recorder takes every chord, Ctrl+Q included, and shows only the chord it took;
// while it waits no global hot key runs. Elsewhere Ctrl+Q still ends the program.
TEST_F(PreferencesTest, AnArmedRecorderTakesCtrlQAndTheProgramRunsOn) {
    named(uid, "pliro_demo");
    delegate->root = PMRootViewController::create<TestRoot>();
    delegate->applicationDidFinishLaunching(); // the quit shortcut among the rest
    ASSERT_TRUE(delegate->window());
    windowinput::keyInto(*delegate->window(), Qt::Key_Comma, Qt::ControlModifier);
    auto prefs = delegate->preferencesWindow();
    ASSERT_TRUE(prefs && prefs->isVisible());
    ASSERT_EQ(prefs->selectedIndex(), 0);
    auto general = std::dynamic_pointer_cast<PMGeneralPreferencesController>(prefs->viewControllers()[0]);
    ASSERT_TRUE(general);
    QKeySequenceEdit *editor = general->newPliroRecorder()->editor();
    // QKeySequenceEdit keeps its text in a child line edit and gives no access to it, so the child
    // is looked up by its type.
    auto *shown = editor->findChild<QLineEdit *>();
    ASSERT_TRUE(shown);
    // Keys sent to the window go to whichever widget has the focus, so the same helper serves
    // while the recorder is armed and after it is disarmed.
    QWindow *window = prefs->window()->windowHandle();
    ASSERT_TRUE(window);
    prefs->window()->activateWindow();
    QCoreApplication::processEvents();
    QTest::mouseClick(editor, Qt::LeftButton);
    ASSERT_EQ(prefs->window()->focusWidget(), editor);
    // Focus in the editor is what arms the recorder. The hot keys are held off from that moment,
    // or a chord already in use would run its command instead of being recorded.
    EXPECT_TRUE(desktop::GlobalHotKeys::shared()->isSuspended());
    auto &defaults = foundation::UserDefaults::standard();
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(window, key, modifiers);
        QCoreApplication::processEvents();
    };
    press(Qt::Key_J, Qt::MetaModifier);
    // The chord is stored at once and in portable text, while the editor shows the native form,
    // which may differ between platforms. That is why the two are compared with different strings.
    EXPECT_EQ(defaults.stringForKey("PMGlobalShortcutKeyNewPliro"), "Meta+J");
    EXPECT_EQ(shown->text(), QKeySequence(QStringLiteral("Meta+J")).toString(QKeySequence::NativeText));
    // QKeySequenceEdit by itself can gather several chords into one sequence. Here the second
    // press has to replace the first, so Ctrl+Q alone is expected and not Meta+J followed by it.
    press(Qt::Key_Q, Qt::ControlModifier);
    // The test's application object counts requests to quit, so both outcomes can be checked while
    // the process runs on.
    EXPECT_EQ(app->terminates, 0);
    EXPECT_EQ(defaults.stringForKey("PMGlobalShortcutKeyNewPliro"), "Ctrl+Q");
    EXPECT_EQ(shown->text(), QKeySequence(QStringLiteral("Ctrl+Q")).toString(QKeySequence::NativeText));
    uitest::saveTestPicture(prefs->window()->grab().toImage());

    // Disarmed: the hot keys are back and Ctrl+Q quits.
    general->newPliroRecorder()->clearButton()->setFocus();
    EXPECT_FALSE(desktop::GlobalHotKeys::shared()->isSuspended());
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(app->terminates, 1);
    EXPECT_EQ(defaults.stringForKey("PMGlobalShortcutKeyNewPliro"), "Ctrl+Q");
    // The defaults are shared by the whole process, so a recorded Ctrl+Q is not left behind for
    // later tests.
    defaults.removeObject("PMGlobalShortcutKeyNewPliro");
}

// The token sheet opens with the focus on Refresh, its default button; Tab walks its three
// buttons left to right, each showing its focus, and Return presses the focused one;
// Escape presses nothing (the sheet has no Cancel, and Remove is never guessed).
TEST_F(PreferencesTest, TheTokenSheetsButtonsTakeTheKeysInTurn) {
    auto account = named(uid, "pliro_demo");
    delegate->root = PMRootViewController::create<TestRoot>();
    delegate->showMainWindow();
    auto panel = KQTokenRefreshPanel::create();
    panel->setAccount(account);
    int code = -1;
    delegate->window()->beginSheet(panel, [&](int c) { code = c; });
    EXPECT_TRUE(panel->refreshButton()->isDefault());
    QWidget *top = panel->widget();
    EXPECT_EQ(top->focusWidget(), panel->refreshButton());
    // Help is found by its text; the other two buttons have accessors.
    QWidget *help = nullptr;
    for (auto *b : top->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Help")) help = b;
    ASSERT_TRUE(help);
    // The focus starts on Refresh, the last of the three, so the first Tab has to wrap round to
    // Help. Three Tabs end on Refresh again, which the Return further down relies on.
    const std::vector<QWidget *> order = {help, panel->removeButton(), panel->refreshButton()};
    for (QWidget *stop : order) {
        windowinput::keyInto(*panel, Qt::Key_Tab);
        EXPECT_EQ(top->focusWidget(), stop) << stop->metaObject()->className();
        // Asks for the visible mark and not just for the focus. The cast is unchecked, so whatever
        // is put in the list above has to be a QPushButton.
        EXPECT_TRUE(toolkit::QuestionFocus::isMarked(*static_cast<QPushButton *>(stop)));
    }
    uitest::saveTestPicture(top->grab().toImage());
    const size_t opened = catcher->urls.size();
    windowinput::keyInto(*panel, Qt::Key_Escape);
    EXPECT_EQ(catcher->urls.size(), opened);
    windowinput::keyInto(*panel, Qt::Key_Return); // Refresh, focused
    EXPECT_EQ(catcher->urls.size(), opened + 1);
    EXPECT_EQ(code, -1);
    // Ends the sign-in that Return has just begun, so none is waiting while the test goes on to
    // Remove.
    delegate->endOAuthSession();
    // Shift+Tab to Remove: Return removes, the focused button, not the default.
    windowinput::keyInto(*panel, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(top->focusWidget(), panel->removeButton());
    // The keypad's Enter has to press the focused button just as Return did. The unchanged number
    // of opened pages shows that the default button was not pressed along with it.
    windowinput::keyInto(*panel, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(catcher->urls.size(), opened + 1);
    EXPECT_TRUE(Pliro::sharedPliro()->accounts().empty());
}

// Completion gives the first name in the list that begins with the typed text, whatever the case,
// in the name's own spelling. So "AB" gives "abc" and not "abd", "x" gives "Xavier", and "abcd",
// which is longer than the name it starts like, gives nothing.
TEST(GoToUserSheet, CompletionAndTheGoButton) {
    const QStringList names = {"abc", "abd", "Xavier"};
    struct Case {
        const char *typed;
        const char *completed;
    };
    for (const Case &c : {Case{"AB", "abc"}, {"abd", "abd"}, {"x", "Xavier"}, {"q", ""}, {"abcd", ""}})
        EXPECT_EQ(PMGoToUserSheet::completedString(names, c.typed), QString::fromUtf8(c.completed))
            << c.typed;
    EXPECT_EQ(PMGoToUserSheet::completedString({"abc", "abd"}, "x"), QString());

    PMGoToUserSheet sheet;
    sheet.reset(names);
    EXPECT_FALSE(sheet.gotoUserButton()->isEnabled());
    QLineEdit *edit = sheet.gotoUserField()->lineEdit();
    QTest::keyClicks(edit, "AB");
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    // Only the completed part is selected, so the next letter typed replaces it. The typed "AB"
    // has taken the spelling of the name.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("c"));
    EXPECT_TRUE(sheet.gotoUserButton()->isEnabled());
    QTest::keyClick(edit, Qt::Key_Backspace); // drops the completed part, completes nothing
    // Completing again at this point would bring the "c" straight back, and Backspace could not
    // shorten the text.
    EXPECT_EQ(edit->text(), QStringLiteral("ab"));
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_FALSE(sheet.gotoUserButton()->isEnabled());
}

TEST(FeedbackMail, SubjectAndBodyRoundTrip) {
    const QUrl url = PliroForMacAppDelegate::feedbackMailURL();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    const QString query = url.query(QUrl::FullyEncoded);
    // In a mailto address a plus sign means a plus sign and not a space, so spaces have to be
    // written as %20.
    EXPECT_FALSE(query.contains('+'));
    EXPECT_TRUE(query.contains(QStringLiteral("%20")));
    // Exactly two parts also means that neither the subject nor the body contains an unencoded
    // ampersand, which would cut it short.
    const QStringList parts = query.split('&');
    ASSERT_EQ(parts.size(), 2);
    ASSERT_TRUE(parts[0].startsWith("subject=") && parts[1].startsWith("body="));
    // Eight characters are dropped for "subject=" and five for "body=" below. Text that cannot be
    // decoded becomes an empty string and fails the comparison.
    EXPECT_EQ(foundation::percentDecode(parts[0].mid(8)).value_or(QString()),
              QStringLiteral("Pliro Bug Report"));
    const QString body = foundation::percentDecode(parts[1].mid(5)).value_or(QString());
    EXPECT_TRUE(body.startsWith(QStringLiteral("Hi, I'm using Pliro ")));
    // The product name depends on the machine running the test, so the body is checked piece by
    // piece and not as one string.
    EXPECT_TRUE(body.contains(QSysInfo::prettyProductName()));
    EXPECT_FALSE(body.contains(QStringLiteral("OSX")));
    EXPECT_TRUE(body.endsWith(QStringLiteral("The problem is:\n")));
}

// Toolbar items and panes are matched by position, so the two lists have to keep the same order.
// Each click is checked against the index, the identifier and the view's object name.
TEST_F(PreferencesTest, EveryPaneOpensFromTheToolbarOfTheWindowTheShortcutOpened) {
    auto prefs = openPreferencesByShortcut();
    ASSERT_TRUE(prefs->isVisible());
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Saving an image does not create its folder, so the folder is made first.
    QDir().mkpath(QStringLiteral("test-output"));
    for (int i = 0; i < int(prefs->viewControllers().size()); ++i) {
        QAction *item = prefs->toolbar()->actions().at(i);
        QTest::mouseClick(prefs->toolbar()->widgetForAction(item), Qt::LeftButton);
        ASSERT_EQ(prefs->selectedIndex(), i);
        const QString id = prefs->viewControllers()[size_t(i)]->identifier();
        EXPECT_EQ(prefs->viewControllers()[size_t(i)]->view()->objectName(), id);
        prefs->window()->grab().toImage().save(
            QStringLiteral("test-output/%1.%2-%3.png")
                .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()), id));
    }
}

// An account's screen name is the service's: one line of 64 KB shows as a bounded
// line in the account list and the notification pane's chooser, each pane opened
// by its toolbar item.
TEST_F(PreferencesTest, AHugeScreenNameIsABoundedLineInEveryPane) {
    // 65536 letters without a space, so there is nowhere to break the line and a layout that
    // follows its text would grow without limit.
    named(uid, QString(65536, u'w'));
    delegate->root = PMRootViewController::create<TestRoot>();
    delegate->showMainWindow();
    windowinput::keyInto(*delegate->window(), Qt::Key_Comma, Qt::ControlModifier);
    auto prefs = delegate->preferencesWindow();
    ASSERT_TRUE(prefs && prefs->isVisible());
    // Returns whether the click selected the pane and leaves the ASSERT to the caller, since
    // ASSERT cannot be used in a function that returns a value.
    const auto openPane = [&](int index) {
        QAction *item = prefs->toolbar()->actions().at(index);
        QTest::mouseClick(prefs->toolbar()->widgetForAction(item), Qt::LeftButton);
        return prefs->selectedIndex() == index;
    };
    ASSERT_TRUE(openPane(1));
    // The pointer to the pane is a temporary, but the model stays valid because the preferences
    // window holds the pane.
    auto *model = accountPane()->model();
    const QString listed =
        model->data(model->index(0, PMAccountTableModel::NameColumn), Qt::DisplayRole).toString();
    // Rules out a name dropped altogether, which would also meet the length limit below. That
    // limit allows one character more than kMaximumLineLength.
    EXPECT_FALSE(listed.isEmpty());
    EXPECT_LE(listed.size(), foundation::kMaximumLineLength + 1);
    uitest::saveTestPicture(prefs->window()->grab().toImage());

    ASSERT_TRUE(openPane(3));
    auto notifications =
        std::dynamic_pointer_cast<PMNotificationPreferencesController>(prefs->viewControllers()[3]);
    ASSERT_TRUE(notifications);
    QComboBox *chooser = notifications->accountChooser();
    ASSERT_TRUE(chooser && chooser->count() == 1);
    EXPECT_LE(chooser->itemText(0).size(), foundation::kMaximumLineLength + 1);
    // A chooser as wide as the whole name would push the window past the edge of the screen, even
    // if the text were cut when drawn.
    EXPECT_LE(prefs->window()->frameGeometry().width(), QGuiApplication::primaryScreen()->availableGeometry().width());
    uitest::saveTestPicture(prefs->window()->grab().toImage());
}

// Draws each toolbar icon at 32 by 32 and judges it by its pixels, so a missing picture, a
// coloured tile or the same picture used twice is found without a stored reference image.
TEST_F(PreferencesTest, EachPanesToolbarItemShowsAPictureOfItsOwnInTheSideBarsSlate) {
    auto prefs = openPreferencesByShortcut();
    ASSERT_TRUE(prefs->isVisible());
    const auto actions = prefs->toolbar()->actions();
    ASSERT_EQ(actions.size(), 5);
    std::vector<QImage> pictures;
    for (QAction *item : actions) {
        SCOPED_TRACE(item->objectName().toStdString());
        // The ratio of 1.0 asks for 32 real pixels a side on any screen. This format does not
        // multiply colours by their opacity, so the channels can be read as they are.
        const QImage picture =
            item->icon().pixmap(QSize(32, 32), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(picture.size(), QSize(32, 32));
        // A shape on a clear ground, not a filled tile: the corners are clear.
        for (const QPoint corner : {QPoint(0, 0), QPoint(31, 0), QPoint(0, 31), QPoint(31, 31)})
            EXPECT_EQ(qAlpha(picture.pixel(corner)), 0);
        // Its solid pixels are the side bar's dark neutral greys (a letter would be white on blue).
        int solid = 0, offColour = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb c = picture.pixel(x, y);
                // Half-clear pixels on smoothed edges are left out; only fully opaque ones are
                // judged.
                if (qAlpha(c) < 255) continue;
                ++solid;
                // In a neutral grey the highest and lowest channels are close together. A pixel of
                // (70, 75, 80) passes with a high of 80 and a spread of 10; (40, 80, 120) fails on
                // its spread of 80, and white fails on its high of 255.
                const int hi = std::max({qRed(c), qGreen(c), qBlue(c)});
                const int lo = std::min({qRed(c), qGreen(c), qBlue(c)});
                if (hi > 130 || hi - lo > 12) ++offColour;
            }
        // More than 120 of the 1024 pixels have to be solid. Without this an empty picture would
        // pass the colour check for want of pixels.
        EXPECT_GT(solid, 120);
        EXPECT_EQ(offColour, 0);
        pictures.push_back(picture);
    }
    // Five different pictures.
    for (size_t i = 0; i < pictures.size(); ++i)
        for (size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j;
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QDir().mkpath(QStringLiteral("test-output"));
    prefs->toolbar()->grab().toImage().save(
        QStringLiteral("test-output/%1.%2.png")
            .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name())));
}

// Follows the tray icon through the chooser with a recording backend in place of the desktop's
// tray. The manager and the defaults outlive the test, so it sets its own starting state and puts
// things back at the end.
TEST_F(PreferencesTest, TheGeneralPanesNoTrayIconRemovesTheIconAndTheFirstItemBringsItBack) {
    std::shared_ptr<desktop::RecordingTrayIconBackend> backend;
    // The factory refills the local each time an icon is made, so after the icon returns the local
    // refers to the new backend. As it captures the local by reference, it has to be taken out
    // again before the test ends.
    desktop::TrayIcon::setBackendFactory([&backend] {
        backend = std::make_shared<desktop::RecordingTrayIconBackend>();
        return backend;
    });
    auto &defaults = foundation::UserDefaults::standard();
    // Without a stored value the manager uses its default, which shows an icon and matches the
    // chooser's first entry.
    defaults.removeObject(KQNotificationManager::kMenuItemBehaviorKey);
    auto &manager = KQNotificationManager::sharedNotificationManager();
    manager.updateBehavior();
    ASSERT_TRUE(manager.statusItem());
    named(uid, "pliro_demo");
    delegate->showPreferenceWindow();
    auto general = std::dynamic_pointer_cast<PMGeneralPreferencesController>(
        delegate->preferencesWindow()->viewControllers()[0]);
    ASSERT_TRUE(general);
    QComboBox *chooser = general->menuBehaviorChooser();
    EXPECT_EQ(chooser->currentIndex(), 0);
    QTest::keyClick(chooser, Qt::Key_End); // "No tray icon"
    // The stored number is the position of the entry, 2 for the last. The icon goes without the
    // test calling updateBehavior, so the chooser's own change has to do it.
    EXPECT_EQ(defaults.integerForKey(KQNotificationManager::kMenuItemBehaviorKey), 2);
    EXPECT_FALSE(manager.statusItem());
    QTest::keyClick(chooser, Qt::Key_Home);
    EXPECT_EQ(defaults.integerForKey(KQNotificationManager::kMenuItemBehaviorKey), 0);
    ASSERT_TRUE(manager.statusItem());
    EXPECT_TRUE(backend->visible());
    EXPECT_TRUE(manager.statusItemHasMenu());
    // The order matters: the value 2 makes updateBehavior drop the icon, and only then is the key
    // removed. Removing the key first would bring back the default, which keeps the icon.
    defaults.setInteger(2, KQNotificationManager::kMenuItemBehaviorKey);
    manager.updateBehavior(); // no icon left for the next test
    defaults.removeObject(KQNotificationManager::kMenuItemBehaviorKey);
    desktop::TrayIcon::setBackendFactory({});
}

TEST_F(PreferencesTest, TheAboutWindowShowsTheBuildsVersion) {
    delegate->openAboutWindow();
    auto about = delegate->aboutWindowController();
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->window()->isVisible());
    // Built from the controller's own version functions, so the test holds when the version
    // changes.
    EXPECT_EQ(about->versionLabel()->text(),
              QStringLiteral("%1 (%2)").arg(PMAboutWindowController::shortVersionString(),
                                            PMAboutWindowController::buildVersionString()));
    uitest::saveTestPicture(about->window()->grab().toImage());
    const QRect screen = about->window()->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(about->window()->frameGeometry())) << "opens inside the screen";
    // Left partly below the screen's bottom edge and closed: it opens inside again.
    about->window()->move(about->window()->x(), screen.bottom() - 100);
    about->window()->hide();
    delegate->openAboutWindow();
    EXPECT_TRUE(screen.contains(about->window()->frameGeometry()));
    about->window()->hide();

    // On a 1000 by 768 screen the margins leave 992 by 732 starting at (4, 32). Centring 400 by
    // 300 gives x = 4 + (992 - 400) / 2 = 300 and y = 32 + (732 - 300) / 2 = 248. A window at y =
    // 700 is pulled up to 32 + 732 - 300 = 464, and one of 1200 by 900 is cut to the whole area.
    struct Case {
        const char *name;
        QSize size;
        // No value means no earlier position, and the window is centred. A given one is corrected
        // on each axis by itself: (-50, 40) becomes (4, 40), with y left alone.
        std::optional<QPoint> previous;
        QRect placed;
    } cases[] = {
        {"centred the first time", {400, 300}, std::nullopt, {300, 248, 400, 300}},
        {"kept where it fits", {400, 300}, QPoint(20, 40), {20, 40, 400, 300}},
        {"pulled up from the bottom", {400, 300}, QPoint(20, 700), {20, 464, 400, 300}},
        {"pulled in from the left", {400, 300}, QPoint(-50, 40), {4, 40, 400, 300}},
        {"made smaller than a small screen", {1200, 900}, std::nullopt, {4, 32, 992, 732}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PMAboutWindowController::placeInside(QRect(0, 0, 1000, 768), c.size, QMargins(4, 32, 4, 4),
                                                       c.previous),
                  c.placed)
            << c.name;
}

// Gathers the object names found under each shortcut and requires just one name for each. The same
// command may appear in both menus, because a set keeps a name once.
TEST_F(PreferencesTest, EachShortcutRunsOneCommandAndCtrlUBeginsGoToUser) {
    auto account = named(uid, "pliro_demo");
    auto root = PMRootViewController::create<TestRoot>();
    root->selected = account;
    delegate->root = root;
    delegate->showMainWindow();
    // The main menu and the side-bar pop-up: a shortcut names one command wherever it shows.
    std::map<QString, std::set<QString>> commands;
    // The lambda calls itself for submenus, which is why it is a std::function and not auto. An
    // item that opens a submenu is entered, and a shortcut of its own would not be collected.
    std::function<void(QMenu &)> visit = [&](QMenu &menu) {
        for (QAction *item : menu.actions()) {
            if (QMenu *sub = item->menu())
                visit(*sub);
            else if (!item->shortcut().isEmpty())
                commands[item->shortcut().toString()].insert(item->objectName());
        }
    };
    for (QMenu *menu : PMMainMenu::shared().menus())
        visit(*menu);
    // Held in a local so that the menu and its items live while they are visited.
    auto sideBar = root->makeSideBarMenu();
    visit(*sideBar);
    for (const auto &[shortcut, names] : commands)
        EXPECT_EQ(names.size(), 1u)
            << shortcut.toStdString() << ": "
            << QStringList(names.begin(), names.end()).join(QLatin1Char(' ')).toStdString();
    // A shortcut missing from the map would give an empty set here and fail the comparison.
    EXPECT_EQ(commands[QStringLiteral("Ctrl+U")], std::set<QString>{QStringLiteral("beginGoToUserSheet")});

    // The collected names tell what Ctrl+U is bound to; the key itself then shows that it gets
    // there from the main window.
    QTest::keyClick(delegate->window()->hostView(), Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(delegate->gotoUserPanel());
    EXPECT_TRUE(delegate->gotoUserPanel()->isVisible());
    delegate->gotoUserPanel()->hide();
}

TEST_F(PreferencesTest, WithoutAGlobalMenuTheSideBarMenuCarriesTheMainMenus) {
    named(uid, "pliro_demo");
    auto root = PMRootViewController::create<TestRoot>();
    PMMainMenu &main = PMMainMenu::shared();
    // The answer depends on the desktop the test runs on. With a global menu the side-bar menu is
    // not required to carry these commands, so the test is skipped and not failed.
    if (main.usesGlobalMenu()) GTEST_SKIP() << "the desktop shows a global menu";
    auto menu = root->makeSideBarMenu();
    QAction *about = main.itemForAction("openAboutWindow");
    ASSERT_TRUE(about);
    bool found = false;
    // Looks for the very same action object in a direct submenu, so an item that merely has the
    // same text would not count.
    for (QAction *item : menu->actions())
        if (item->menu() && item->menu()->actions().contains(about)) found = true;
    EXPECT_TRUE(found);
    // The side bar's own commands keep their place: the main menu's submenus must not come before
    // the first of them.
    EXPECT_EQ(menu->actions().first()->objectName(), QStringLiteral("compose"));
}

} // namespace
