// The shell's own places that show an account's or a met user's screen name, with
// the stand-in serving a screen name of one 64 KB line: each place is reached as a
// person reaches it, what it shows is one bounded line, and no sheet grows past the
// screen.

#include "root/RootTestSupport.h"

#include "HostileTexts.h"

#include "HostView.h"
#include "KQTokenRefreshPanel.h"
#include "LocalAutocompleteDB.h"
#include "PMAccountPreferencesController.h"
#include "PMAccountTableModel.h"
#include "PMGoToUserSheet.h"
#include "PMPreferencesWindowController.h"
#include "PMSideBarItemView.h"
#include "PMSideBarView.h"
#include "PliroMac2Window.h"
#include "TextUtils.h"
#include "WindowInput.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace roottest;
using foundation::kMaximumLineLength;
using foundation::kMaximumQuotedLength;
using servicetest::q;
using testsupport::HostileTexts;

void savePicture(const QImage &image, const QString &suffix) {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QDir().mkpath(QStringLiteral("test-output"));
    const QString name =
        QStringLiteral("%1.%2%3")
            .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()), suffix)
            .replace(QLatin1Char('/'), QLatin1Char('_'));
    image.save(QStringLiteral("test-output/%1.png").arg(name));
}

struct Road;

class HostileTextInShell : public RootLive, public ::testing::WithParamInterface<Road> {
public:
    // Ctrl+U in the main window: the sheet lists the users met so far (here the demo
    // account's friends, the hostile user among them), its list opened by F4; the sheet
    // keeps its width.
    void goToUserSheet() {
        addNamedAccount(uid, "pliro_demo");
        const auto met = [] {
            auto db = LocalAutocompleteDB::sharedAutocompleteDB();
            const auto results = db ? db->defaultResultsForType(1) : std::nullopt;
            if (!results) return false;
            for (const auto &item : *results)
                if (item && item->autocompleteText().startsWith(QStringLiteral("hostile_"))) return true;
            return false;
        };
        ASSERT_TRUE(servicetest::waitFor([&] {
            foundation::dispatch::drainForTests(0.01);
            return met();
        }));
        showMainWindow();
        windowinput::keyInto(*delegate->window(), Qt::Key_U, Qt::ControlModifier);
        PMGoToUserSheet *sheet = delegate->gotoUserPanel();
        ASSERT_TRUE(sheet && sheet->isVisible());
        QComboBox *field = sheet->gotoUserField();
        bool listed = false;
        for (int i = 0; i < field->count(); ++i) {
            const QString entry = field->itemText(i);
            if (!entry.startsWith(QStringLiteral("hostile_"))) continue;
            listed = true;
            expectOneLine(entry, kMaximumLineLength, "the sheet's entry");
        }
        EXPECT_TRUE(listed);
        expectWithinTheScreen(*sheet, "the sheet");
        windowinput::keyInto(*sheet, Qt::Key_F4);
        QAbstractItemView *list = field->view();
        ASSERT_TRUE(list && list->isVisible());
        expectWithinTheScreen(*list->window(), "the sheet's list");
        savePicture(list->window()->grab().toImage(), QStringLiteral("-list"));
        windowinput::keyInto(*list->window(), Qt::Key_Escape);
        savePicture(sheet->grab().toImage(), QString());
        windowinput::keyInto(*sheet, Qt::Key_Escape);
        EXPECT_FALSE(sheet->isVisible());
    }

    // After the launch, the stand-in refuses the account's token on the next refresh
    // (Ctrl+Alt+R): the token sheet comes down over the main window with the account's name.
    void tokenSheet() {
        auto account = signInHostile();
        ASSERT_TRUE(account);
        auto panel = KQTokenRefreshPanel::create();
        delegate->panel = panel;
        delegate->root = PMRootViewController::create<RecordingRoot>();
        delegate->applicationDidFinishLaunching(); // the main window, and the delegate's observers
        ASSERT_TRUE(delegate->window() && delegate->window()->isVisible());
        settle();
        server.expireUserTokens(hostile.user);
        windowinput::keyInto(*delegate->window(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_TRUE(servicetest::waitFor([&] { return delegate->showingTokenExpireSheet(); }));
        EXPECT_TRUE(account->tokenExpired());
        EXPECT_EQ(delegate->window()->attachedSheet(), panel);
        expectOneLine(panel->username()->text(), kMaximumLineLength, "the sheet's name");
        savePicture(panel->widget()->grab().toImage(), QString());
    }

    // The pointer on the account's heading: the pill beside it shows the screen name.
    void sideBarTip() {
        ASSERT_TRUE(signInHostile());
        auto root = showMainWindow();
        ASSERT_FALSE(root->sideBar()->sectionViews().empty());
        auto heading = root->sideBar()->sectionViews()[0];
        windowinput::hover(*heading);
        settle();
        ASSERT_TRUE(heading->tooltip());
        ASSERT_TRUE(heading->tooltipString());
        expectOneLine(heading->tooltipString()->string(), kMaximumLineLength, "the tip");
        EXPECT_LE(heading->tooltipRect().width(), 400 + 18);
        savePicture(delegate->window()->hostView()->renderImage(), QString());
    }

    // Preferences by Ctrl+Comma, the Account pane by its toolbar item, the account's row
    // clicked: Remove's question and the authorization sheet quote the screen name.
    void accountPane() {
        ASSERT_TRUE(signInHostile());
        showMainWindow();
        windowinput::keyInto(*delegate->window(), Qt::Key_Comma, Qt::ControlModifier);
        auto prefs = delegate->preferencesWindow();
        ASSERT_TRUE(prefs && prefs->isVisible());
        QToolBar *toolbar = prefs->toolbar();
        QWidget *item = toolbar->widgetForAction(toolbar->actions().at(1));
        windowinput::clickHostAt(item, item->rect().center());
        ASSERT_EQ(prefs->selectedIndex(), 1);
        auto pane = std::dynamic_pointer_cast<PMAccountPreferencesController>(prefs->viewControllers()[1]);
        ASSERT_TRUE(pane);
        QTableView *table = pane->accountsTableView();
        windowinput::clickHostAt(table->viewport(), table->visualRect(pane->model()->index(0, 2)).center());
        ASSERT_TRUE(pane->selectedAccount());

        const QString removeText = QStringLiteral("Are you sure you want to remove \"\"?");
        windowinput::clickHostAt(pane->removeButton(), pane->removeButton()->rect().center());
        auto question = pane->shownAlert();
        ASSERT_TRUE(question);
        const QString asked = question->informativeText();
        EXPECT_TRUE(asked.startsWith(QStringLiteral("Are you sure you want to remove \"hostile_")));
        EXPECT_LE(asked.size(), removeText.size() + kMaximumQuotedLength + 1);
        savePicture(question->window()->widget()->grab().toImage(), QStringLiteral("-remove"));
        ASSERT_TRUE(windowinput::clickAlertButton(std::move(question), toolkit::Alert::AlternateReturn));
        EXPECT_EQ(Pliro::sharedPliro()->accounts().size(), 1u); // Cancel removes nothing

        QPushButton *authorize = pane->superpowerButton();
        windowinput::clickHostAt(authorize, authorize->rect().center());
        QDialog *sheet = pane->superpowerPanel();
        ASSERT_TRUE(sheet && sheet->isVisible());
        expectOneLine(pane->superpowerAccountName()->text(), kMaximumQuotedLength, "the sheet's name");
        expectWithinTheScreen(*sheet, "the authorization sheet");
        savePicture(sheet->grab().toImage(), QString());
        windowinput::keyInto(*sheet, Qt::Key_Escape);
        EXPECT_FALSE(sheet->isVisible());
    }

protected:
    void SetUp() override {
        RootLive::SetUp();
        hostile = HostileTexts::addTo(server);
        screenName = QString::fromStdString(hostile.screenName);
    }
    void TearDown() override {
        if (auto prefs = delegate->preferencesWindow()) prefs->window()->hide();
        if (PMGoToUserSheet *sheet = delegate->gotoUserPanel()) sheet->hide();
        RootLive::TearDown();
    }
    // The hostile user signed in as a person signs in: the stand-in answers the
    // verification with the user, screen name and all.
    std::shared_ptr<PliroAccount> signInHostile() {
        auto account =
            std::dynamic_pointer_cast<PliroAccount>(signIn(q(server.issueToken(hostile.user)), hostile.user));
        EXPECT_TRUE(account && account->user() && account->user()->screenName() == screenName);
        return account;
    }
    static void expectOneLine(const QString &line, qsizetype bound, const char *what) {
        EXPECT_FALSE(line.isEmpty()) << what;
        EXPECT_LE(line.size(), bound + 1) << what; // the bound and its "…"
        EXPECT_FALSE(line.contains(u'\n')) << what;
    }
    static void expectWithinTheScreen(const QWidget &w, const char *what) {
        EXPECT_LE(w.width(), QGuiApplication::primaryScreen()->availableGeometry().width()) << what;
    }

    HostileTexts hostile;
    QString screenName;
};

struct Road {
    const char *name;
    void (HostileTextInShell::*run)();
};

void PrintTo(const Road &road, std::ostream *os) {
    *os << road.name;
}

TEST_P(HostileTextInShell, ShowsAHugeScreenNameAsOneBoundedLine) {
    (this->*GetParam().run)();
}

INSTANTIATE_TEST_SUITE_P(Places, HostileTextInShell,
                         ::testing::Values(Road{"GoToUserSheet", &HostileTextInShell::goToUserSheet},
                                           Road{"TokenSheet", &HostileTextInShell::tokenSheet},
                                           Road{"SideBarTip", &HostileTextInShell::sideBarTip},
                                           Road{"AccountPane", &HostileTextInShell::accountPane}),
                         [](const ::testing::TestParamInfo<Road> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
