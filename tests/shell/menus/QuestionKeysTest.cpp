// One rule for the keys of every question, whoever makes it and however it is built (the
// program's own alerts, Qt dialogs hung as sheets, toolkit sheets of Qt controls): Return
// and keypad Enter press the focused button, else the default one; Escape presses Cancel;
// every showing opens at its first field or its default button. Each row opens a question
// through its maker, types what it needs, sends keys to the question's own QWindow and
// reads what the answer did.

#include "ShellTestSupport.h"

#include "PMAccountPreferencesController.h"
#include "PMFiltersPreferencesController.h"
#include "PMGoToUserSheet.h"
#include "PMPreferencesWindowController.h"
#include "PMPromptPanel.h"
#include "PliroStatusFilter.h"
#include "UITestSupport.h"
#include "WindowInput.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace shelltest;

// Crosses seven questions with five key sequences, giving 35 tests. A question is a bundle of
// callbacks, and a sequence is one callback plus the outcome it must end in. The test body opens
// the question, checks that it is showing and still undecided, runs the keys and then asks the
// bundle what happened. The callbacks work through the fixture handed to them, which owns the
// accounts, the prompt and the counters. Opening has to come first, because the other callbacks
// read panels, alerts or a baseline that it sets up.
class QuestionKeys;

// What the answer did: none yet, the default button's work, or Cancel's.
enum Outcome { Open = -1, Cancelled = 0, Defaulted = 1 };

// The tables are built before any fixture exists, so the callbacks take the fixture as an argument
// instead of capturing it.
struct Question {
    const char *name;
    // Shows the question through its maker and types what its default button needs.
    std::function<void(QuestionKeys &)> open;
    // The question's own top-level widget while it shows.
    std::function<QWidget *(QuestionKeys &)> window;
    // Its Cancel button (null for the program's own alerts, whose Cancel is one Tab away).
    std::function<QWidget *(QuestionKeys &)> cancel;
    // Judged from program state, not from what the key press returned: Cancelled generally means
    // that the question has gone and the default button's effect is absent.
    std::function<Outcome(QuestionKeys &)> outcome;
};

// The keys callback also receives the question, so that a sequence can read its outcome midway and
// open it again.
struct KeyRow {
    const char *name;
    std::function<void(QuestionKeys &, const Question &)> keys;
    Outcome expected;
};

// Compares the whole text, so a button whose title carries a mnemonic or other wording is not
// found. Callers that pass the result on as a Cancel button should know that tabToCancel reads
// null as one of the program's own alerts.
QPushButton *buttonTitled(QWidget *top, const QString &title) {
    if (!top) return nullptr;
    for (auto *b : top->findChildren<QPushButton *>())
        if (b->text() == title) return b;
    return nullptr;
}

class QuestionKeys : public ShellLive, public ::testing::WithParamInterface<std::tuple<Question, KeyRow>> {
public:
    using ShellLive::catcher;
    using ShellLive::delegate;
    using ShellLive::server;
    std::shared_ptr<PliroAccount> account, second;
    // Kept between showings, so a second opening reuses the same panel and tests that it resets
    // its focus.
    std::shared_ptr<PMPromptPanel> prompt;
    int confirmed = 0;
    // Number of URLs caught before the sheet opened; a larger count later means that sign-in was
    // started.
    size_t urlsBefore = 0;

    // Two accounts are needed so that removing one leaves the other, which is the count the
    // RemoveAccount row looks for.
    void SetUp() override {
        ShellLive::SetUp();
        account = addAccount(uid);
        account->user()->setScreenName(QStringLiteral("pliro_demo"));
        second = addAccount(server.userId("Alice_Chen"));
        second->user()->setScreenName(QStringLiteral("Alice_Chen"));
        delegate->root = PMRootViewController::create<TestRoot>();
        delegate->showMainWindow();
    }
    // Rows end with different things still open, for example the sign-in sheet waiting for its
    // browser, so each kind of leftover is closed here before the base fixture is torn down.
    void TearDown() override {
        if (prompt && prompt->sheetParent()) prompt->endSheet();
        if (auto pane = accountPane(); pane && pane->shownAlert())
            windowinput::clickAlertButton(pane->shownAlert(), toolkit::Alert::AlternateReturn);
        // Return on the authorization sheet can leave a request running; it has to finish while
        // the account and the server are still there.
        servicetest::waitFor([&] { return !account->isSuperpowerAuthorizing(); });
        // The list is a copy, so dialogs can be rejected while looping over it.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible()) dialog->reject();
        delegate->endOAuthSession();
        if (auto prefs = delegate->preferencesWindow()) prefs->window()->hide();
        ShellLive::TearDown();
    }

    // Relies on the pane's position in the preferences window: if the order of panes changes, the
    // cast gives null. The same index goes to showPane.
    std::shared_ptr<PMAccountPreferencesController> accountPane() {
        return std::dynamic_pointer_cast<PMAccountPreferencesController>(
            delegate->preferencesWindow()->viewControllers()[1]);
    }
    std::shared_ptr<PMFiltersPreferencesController> filtersPane() {
        return std::dynamic_pointer_cast<PMFiltersPreferencesController>(
            delegate->preferencesWindow()->viewControllers()[2]);
    }
    void showPane(int index) {
        auto prefs = delegate->preferencesWindow();
        prefs->selectPaneAtIndex(index);
        prefs->showWindow();
        QCoreApplication::processEvents();
    }
    // Null when no alert is up, which key() then reports as a question that is not shown.
    QWidget *alertWindow() {
        auto alert = accountPane()->shownAlert();
        return alert ? alert->window()->widget() : nullptr;
    }
    // Looks the window up on every press, because a second showing may use another widget. A
    // failed assertion leaves only this function, so the caller carries on with its next step.
    void key(const Question &q, Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QWidget *top = q.window(*this);
        ASSERT_TRUE(top && top->isVisible()) << "the question is not shown";
        windowinput::keyInto(*top, k, m);
    }
    // Tabs until Cancel has the focus (one Tab in the program's own alerts).
    void tabToCancel(const Question &q) {
        QWidget *cancel = q.cancel(*this);
        // With no Cancel widget to compare against, a single Tab is sent and the focus is not
        // checked.
        if (!cancel) return key(q, Qt::Key_Tab);
        // Sends no Tab if Cancel already has the focus, and gives up after eight so that a broken
        // tab order fails instead of looping forever.
        for (int i = 0; i < 8 && q.window(*this)->focusWidget() != cancel; ++i)
            key(q, Qt::Key_Tab);
        ASSERT_EQ(q.window(*this)->focusWidget(), cancel) << "Tab never reaches Cancel";
    }
};

std::vector<Question> questions() {
    return {
        {"RemoveAccount",
         [](QuestionKeys &t) {
             t.showPane(1);
             t.accountPane()->selectAccount(t.second);
             t.accountPane()->removeAccount();
         },
         [](QuestionKeys &t) { return t.alertWindow(); }, [](QuestionKeys &) { return nullptr; },
         [](QuestionKeys &t) {
             if (t.accountPane()->shownAlert()) return Open;
             // SetUp makes two accounts: one left means that the removal went through, two left
             // means that it was cancelled.
             return Pliro::sharedPliro()->accounts().size() == 1 ? Defaulted : Cancelled;
         }},
        {"DeauthorizeSuperpower",
         [](QuestionKeys &t) {
             // One the stand-in grants: the direct-message requests carry it, and a refused
             // one is marked expired, which makes the button open the authorization sheet
             // in place of the question.
             t.account->setSuperpowerToken(
                 servicetest::q(t.server.issueToken(t.account->user()->userID(), true)));
             t.account->setSuperpowerTokenExpired(false);
             t.showPane(1);
             t.accountPane()->selectAccount(t.account);
             t.accountPane()->superpowerButtonPressed();
         },
         [](QuestionKeys &t) { return t.alertWindow(); }, [](QuestionKeys &) { return nullptr; },
         [](QuestionKeys &t) {
             if (t.accountPane()->shownAlert()) return Open;
             // Deauthorizing drops the token.
             return t.account->superpowerToken().isNull() ? Defaulted : Cancelled;
         }},
        {"AddAccount",
         [](QuestionKeys &t) {
             t.showPane(1);
             // Taken again at each opening, so URLs caught earlier do not count as this showing's
             // sign-in.
             t.urlsBefore = t.catcher->urls.size();
             t.accountPane()->addAccount();
         },
         [](QuestionKeys &t) -> QWidget * { return t.accountPane()->addAccountPanel(); },
         [](QuestionKeys &t) -> QWidget * { return t.accountPane()->cancelAccountAddButton(); },
         [](QuestionKeys &t) {
             // Sign In starts the browser sign-in and the sheet waits for it.
             if (t.catcher->urls.size() > t.urlsBefore) return Defaulted;
             // The sheet stays visible after Sign In, so this test of visibility comes second;
             // asked first, it would report Open for a sign-in already under way.
             return t.accountPane()->addAccountPanel()->isVisible() ? Open : Cancelled;
         }},
        {"AuthorizeSuperpower",
         [](QuestionKeys &t) {
             t.showPane(1);
             t.accountPane()->selectAccount(t.account);
             // SetUp gives the account no token, so the button that asks about deauthorizing in
             // the row above opens the authorization sheet here.
             t.accountPane()->superpowerButtonPressed();
             QDialog *sheet = t.accountPane()->superpowerPanel();
             // Text goes to whatever has the focus, so this depends on the sheet opening at its
             // first field, with one Tab leading to the next.
             windowinput::typeInto(*sheet, QStringLiteral("pliro_demo"));
             windowinput::keyInto(*sheet, Qt::Key_Tab);
             windowinput::typeInto(*sheet, QStringLiteral("wrong"));
         },
         [](QuestionKeys &t) -> QWidget * { return t.accountPane()->superpowerPanel(); },
         [](QuestionKeys &t) -> QWidget * { return t.accountPane()->superpowerCancelButton(); },
         [](QuestionKeys &t) {
             // The request may still be running or may already have ended in an alert when this is
             // read; either shows that the default button did its work.
             if (t.account->isSuperpowerAuthorizing() || t.accountPane()->shownAlert()) return Defaulted;
             return t.accountPane()->superpowerPanel()->isVisible() ? Open : Cancelled;
         }},
        {"KeywordFilter",
         [](QuestionKeys &t) {
             t.showPane(2);
             QTest::mouseClick(t.filtersPane()->addButton(QStringLiteral("keyword")), Qt::LeftButton);
             windowinput::typeInto(*t.filtersPane()->keywordAddingPanel(), QStringLiteral("spoiler"));
         },
         [](QuestionKeys &t) -> QWidget * { return t.filtersPane()->keywordAddingPanel(); },
         [](QuestionKeys &t) -> QWidget * {
             return buttonTitled(t.filtersPane()->keywordAddingPanel(), QStringLiteral("Cancel"));
         },
         [](QuestionKeys &t) {
             if (t.filtersPane()->keywordAddingPanel()->isVisible()) return Open;
             // The account starts without keyword filters, so "spoiler" being added is what tells
             // the default button from Cancel.
             return t.account->keywordFilters().empty() ? Cancelled : Defaulted;
         }},
        {"GoToUser",
         [](QuestionKeys &t) {
             windowinput::keyInto(*t.delegate->window(), Qt::Key_U, Qt::ControlModifier);
             // Leaves only this callback when it fails; the test body checks for that before going
             // on.
             ASSERT_TRUE(t.delegate->gotoUserPanel());
             windowinput::typeInto(*t.delegate->gotoUserPanel(), QStringLiteral("Bob_Li"));
         },
         [](QuestionKeys &t) -> QWidget * { return t.delegate->gotoUserPanel(); },
         [](QuestionKeys &t) -> QWidget * {
             return buttonTitled(t.delegate->gotoUserPanel(), QStringLiteral("Cancel"));
         },
         [](QuestionKeys &t) {
             QDialog *sheet = t.delegate->gotoUserPanel();
             if (sheet->isVisible()) return Open;
             // A hidden dialog keeps its result, and 1 is QDialog::Accepted.
             return sheet->result() == 1 ? Defaulted : Cancelled;
         }},
        {"RemarkPrompt",
         [](QuestionKeys &t) {
             // Only the first opening builds the panel and sets its block; later ones just show it
             // again.
             if (!t.prompt) {
                 t.prompt = PMPromptPanel::create();
                 t.prompt->setPrompt(QStringLiteral("Please enter the remark for @Alice_Chen"));
                 t.prompt->setConfirmBlock([&t](PMPromptPanel &p) {
                     ++t.confirmed;
                     // The outcome stays Open for as long as the panel has a sheet parent, so the
                     // block has to end the sheet.
                     p.endSheet();
                 });
             }
             t.prompt->beginSheetInWindow(t.delegate->window(), foundation::Rect(0, 300, 380, 0));
         },
         [](QuestionKeys &t) -> QWidget * { return t.prompt->widget(); },
         [](QuestionKeys &t) -> QWidget * { return t.prompt->cancelButton(); },
         [](QuestionKeys &t) {
             if (t.prompt->sheetParent()) return Open;
             return t.confirmed > 0 ? Defaulted : Cancelled;
         }},
    };
}

std::vector<KeyRow> keyRows() {
    return {
        {"Return", [](QuestionKeys &t, const Question &q) { t.key(q, Qt::Key_Return); }, Defaulted},
        {"KeypadEnter",
         [](QuestionKeys &t, const Question &q) { t.key(q, Qt::Key_Enter, Qt::KeypadModifier); }, Defaulted},
        {"Escape", [](QuestionKeys &t, const Question &q) { t.key(q, Qt::Key_Escape); }, Cancelled},
        {"TabToCancelThenReturn",
         [](QuestionKeys &t, const Question &q) {
             t.tabToCancel(q);
             t.key(q, Qt::Key_Return);
         },
         Cancelled},
        // A Tab, then Escape; the second showing opens at its default again.
        {"SecondShowingAfterATab",
         [](QuestionKeys &t, const Question &q) {
             t.tabToCancel(q);
             t.key(q, Qt::Key_Escape);
             // Makes sure that the first showing was really cancelled, so the final outcome can
             // only come from the second.
             ASSERT_EQ(q.outcome(t), Cancelled);
             q.open(t);
             // No Tab is sent this time: if the focus had stayed on Cancel from the first showing,
             // Return would press it and the outcome would be Cancelled.
             t.key(q, Qt::Key_Return);
         },
         Defaulted},
    };
}

TEST_P(QuestionKeys, KeysAnswerAsEveryQuestionDoes) {
    const auto &[question, row] = GetParam();
    question.open(*this);
    // An assertion that fails inside a callback returns from the callback alone, so the test has
    // to stop itself here.
    ASSERT_FALSE(HasFatalFailure());
    QWidget *top = question.window(*this);
    ASSERT_TRUE(top && top->isVisible());
    // Catches a question that was already answered by the typing done while opening it.
    ASSERT_EQ(question.outcome(*this), Open);
    // The question's own window takes the keys, not the one behind it.
    QCoreApplication::processEvents();
    // Only an expectation, so the keys are still sent and their outcome reported when another
    // window is active.
    EXPECT_EQ(QApplication::activeWindow(), top)
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    row.keys(*this, question);
    EXPECT_EQ(question.outcome(*this), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Questions, QuestionKeys,
                         ::testing::Combine(::testing::ValuesIn(questions()), ::testing::ValuesIn(keyRows())),
                         [](const auto &info) {
                             // Gives names such as GoToUser_Escape. GoogleTest accepts only
                             // letters, digits and underscores here, and each name must be unique,
                             // so new rows need names that fit.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
