// The shell's own places that show an account's or a met user's screen name, a
// trend or a typed keyword, with the stand-in serving a screen name of one 64 KB
// line and a trend of a megabyte: each place is reached as a person reaches it, in
// the real main window and its columns, what it shows is one bounded line, and no
// sheet grows past the screen.

#include "root/RootTestSupport.h"

#include "HostileTexts.h"

#include "Alert.h"
#include "HostView.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "KQSearchesViewController.h"
#include "KQTokenRefreshPanel.h"
#include "KQTrendStatusStreamViewController.h"
#include "LocalAutocompleteDB.h"
#include "LocalizedStrings.h"
#include "PMAccountPreferencesController.h"
#include "PMAccountTableModel.h"
#include "PMGoToUserSheet.h"
#include "PMMainMenu.h"
#include "PMPreferencesWindowController.h"
#include "PMSearchStatusesStreamViewController.h"
#include "PMSideBarItemView.h"
#include "PMSideBarView.h"
#include "PMTrendTitleCell.h"
#include "PMUserPickerSheet.h"
#include "PUIToolbarLabel.h"
#include "PUIToolbarView.h"
#include "PliroMac2Window.h"
#include "Spinner.h"
#include "TextUtils.h"
#include "WindowInput.h"

#include <QAbstractItemView>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QModelIndex>
#include <QPoint>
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
using foundation::localized;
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
        waitUntilTheHostileUserIsMet();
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

    // The Search row of the side bar, the trends in: the hostile trend's row clicked
    // pushes its topic screen onto the first column, titled by the topic.
    void topicScreen() {
        auto search = showSearches();
        ASSERT_TRUE(search);
        ASSERT_FALSE(search->trends().empty());
        ASSERT_EQ(search->trends().front().size(), qsizetype(HostileTexts::kLength));
        auto row = search->tableView()->cellForRow(toolkit::IndexPath(search->trendsSection(), 0));
        ASSERT_TRUE(row);
        windowinput::click(*row);
        settle();
        auto column = delegate->root->firstColumn();
        auto topic =
            std::dynamic_pointer_cast<KQTrendStatusStreamViewController>(column->topViewController());
        ASSERT_TRUE(topic);
        expectOneLine(topic->title(), kMaximumLineLength, "the topic's title");
        EXPECT_TRUE(topic->title().startsWith(QStringLiteral("#qqqqqqq")));
        expectOneLine(toolbarTitle(*topic), kMaximumLineLength, "the column's header");
        savePicture(delegate->window()->widget()->grab().toImage(), QString());
    }

    // A keyword of one 64 KB line pasted into the Search screen's field (which keeps its
    // first 32,767 characters) and searched with Return, then saved and opened again from
    // its saved row: the search screen is titled by the keyword both times.
    void searchScreen() {
        auto search = showSearches();
        ASSERT_TRUE(search);
        const QString keyword = QString::fromStdString(HostileTexts::line("keyword"));
        QGuiApplication::clipboard()->setText(keyword);
        auto main = delegate->window();
        windowinput::keyInto(*main, Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(search->searchField()->text().startsWith(QStringLiteral("keyword_hostile")));
        windowinput::keyInto(*main, Qt::Key_Return);
        settle();
        auto column = delegate->root->firstColumn();
        auto found =
            std::dynamic_pointer_cast<PMSearchStatusesStreamViewController>(column->topViewController());
        ASSERT_TRUE(found);
        expectOneLine(found->title(), kMaximumLineLength, "the search's title");
        expectOneLine(toolbarTitle(*found), kMaximumLineLength, "the column's header");
        savePicture(main->widget()->grab().toImage(), QStringLiteral("-typed"));

        windowinput::click(*found->toolbar()->rightView()); // saves it
        windowinput::click(*found->toolbar()->leftView());  // back
        settle();
        ASSERT_EQ(column->topViewController(), search);
        ASSERT_TRUE(search->hasSavedSearchesSection());
        auto saved = std::dynamic_pointer_cast<PMTrendTitleCell>(
            search->tableView()->cellForRow(toolkit::IndexPath(0, 0)));
        ASSERT_TRUE(saved);
        ASSERT_TRUE(saved->text().startsWith(QStringLiteral("keyword_hostile")));
        windowinput::click(*saved);
        settle();
        auto again =
            std::dynamic_pointer_cast<PMSearchStatusesStreamViewController>(column->topViewController());
        ASSERT_TRUE(again);
        ASSERT_NE(again, found);
        expectOneLine(again->title(), kMaximumLineLength, "the saved search's title");
        expectOneLine(toolbarTitle(*again), kMaximumLineLength, "the column's header");
    }

    // File > New Direct Message: the recipient picker lists the met users, the hostile
    // one among them, and once they no longer follow the account, choosing them from the
    // list and pressing Continue tells that they cannot be written to, quoting the name.
    void messagePicker() {
        // The look-up carries the name in its address, which the stand-in takes up to
        // 8 KB: a name of 4,000 characters still is far past every bound.
        const uint64_t demo = uid;
        const uint64_t user = hostile.user;
        screenName = screenName.left(4000);
        server.modify([&](sandbox::Store &st) {
            st.users[user].screenName = screenName.toStdString();
            std::erase_if(st.followList, [&](const sandbox::Store::Follow &f) {
                return f.follower == user && f.followed == demo;
            });
        });
        first = addNamedAccount(uid, "pliro_demo");
        waitUntilTheHostileUserIsMet();
        showMainWindow();
        QAction *item = PMMainMenu::shared().itemForAction(QStringLiteral("newDirectMessage"));
        ASSERT_TRUE(item);
        item->trigger();
        ASSERT_EQ(KQComposeWindow::composeWindows().size(), 1u);
        auto controller = KQComposeWindow::composeWindows().front()->controller();
        ASSERT_TRUE(controller);
        settle(); // the picker comes a moment after the window
        auto sheet = controller->userPickerSheet();
        ASSERT_TRUE(sheet && sheet->isVisible());
        QComboBox *names = sheet->comboBox();
        int entry = -1;
        for (int i = 0; i < names->count(); ++i) {
            const QString name = names->itemText(i);
            if (!name.startsWith(QStringLiteral("hostile_"))) continue;
            entry = i;
            expectOneLine(name, kMaximumLineLength, "the picker's name");
        }
        ASSERT_GE(entry, 0) << "the hostile user is offered";
        expectWithinTheScreen(*sheet->widget(), "the picker");

        windowinput::keyInto(*sheet, Qt::Key_F4);
        QAbstractItemView *list = names->view();
        ASSERT_TRUE(list && list->isVisible());
        expectWithinTheScreen(*list->window(), "the picker's list");
        const QModelIndex index = names->model()->index(entry, 0);
        list->scrollTo(index);
        // Within the list's window: the entry is wider than it.
        windowinput::clickHostAt(list->viewport(),
                                 QPoint(list->viewport()->width() / 2, list->visualRect(index).center().y()));
        ASSERT_EQ(names->currentIndex(), entry);
        ASSERT_EQ(sheet->selectedUsername(), screenName);
        windowinput::keyInto(*sheet, Qt::Key_Return); // Continue, the default button
        ASSERT_TRUE(servicetest::waitFor([&] {
            foundation::dispatch::drainForTests(0.01);
            return !sheet->spinner()->isAnimating() && controller->pickerAlert();
        }));
        auto alert = controller->pickerAlert();
        const QString message = localized("Can not send message to %@");
        const QString informative =
            localized("You can only send message to user following you, %@ is not following you");
        // The name is quoted inside sentences of their own: cut to the quoted bound.
        EXPECT_TRUE(alert->messageText().startsWith(message.left(message.indexOf(u'%')) + "hostile_"));
        EXPECT_LE(alert->messageText().size(), message.size() - 2 + kMaximumQuotedLength + 1);
        EXPECT_TRUE(alert->informativeText().endsWith(QStringLiteral(" is not following you")));
        EXPECT_LE(alert->informativeText().size(), informative.size() - 2 + kMaximumQuotedLength + 1);
        EXPECT_FALSE(alert->informativeText().contains(u'\n'));
        ASSERT_TRUE(alert->window());
        expectWithinTheScreen(*alert->window()->widget(), "the alert");
        savePicture(alert->window()->widget()->grab().toImage(), QStringLiteral("-alert"));
        ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), toolkit::Alert::DefaultReturn));
        windowinput::keyInto(*sheet, Qt::Key_Escape); // Cancel closes the compose window
        settle();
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
    // The account's friends, the hostile user among them, are in the local autocomplete database.
    void waitUntilTheHostileUserIsMet() {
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
    }
    // The demo account, authorized for searches, its main window on the Search row with
    // the trends in.
    std::shared_ptr<KQSearchesViewController> showSearches() {
        PMScreenMakers::resetForTests(); // the real Search screen
        first = addNamedAccount(uid, "pliro_demo");
        first->setSuperpowerToken(q(server.issueToken(uid, true)));
        auto root = showMainWindow();
        windowinput::click(*root->sideBar()->itemViews().at(6));
        settle();
        auto search =
            std::dynamic_pointer_cast<KQSearchesViewController>(root->firstColumn()->rootViewController());
        if (!search) return nullptr;
        settle(); // the trends are asked for a moment after the screen has slid in
        EXPECT_TRUE(servicetest::waitFor([&] {
            foundation::dispatch::drainForTests(0.01);
            return search->trendsLoaded();
        }));
        settle();
        return search;
    }
    // What the toolbar over a pushed screen shows as its title.
    static QString toolbarTitle(PMSearchableTableViewController &screen) {
        auto bar = screen.toolbar();
        auto label = bar ? std::dynamic_pointer_cast<PUIToolbarLabel>(bar->centerView()) : nullptr;
        return label ? label->text() : QString();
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
                                           Road{"AccountPane", &HostileTextInShell::accountPane},
                                           Road{"TopicScreen", &HostileTextInShell::topicScreen},
                                           Road{"SearchScreen", &HostileTextInShell::searchScreen},
                                           Road{"MessagePicker", &HostileTextInShell::messagePicker}),
                         [](const ::testing::TestParamInfo<Road> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
