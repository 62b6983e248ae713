// Every screen, cell, menu, tool tip and notification that shows a service text,
// opened as a person opens it, with the stand-in serving texts of a megabyte
// and a screen name of one 64 KB line: what is laid out stays within the
// bounds, no window grows past the screen, and the desktop gets a few hundred
// characters.

#include "messages/MessagesTestSupport.h"

#include "HostileTexts.h"

#include "HostView.h"
#include "KQSearchesViewController.h"
#include "KQStatusCell.h"
#include "KQStatusStreamViewController.h"
#include "KQUITabBar.h"
#include "KQUITabBarItemView.h"
#include "KQUserProfileViewController.h"
#include "KQUserToolbarView.h"
#include "KQUserViewController.h"
#include "PMConversationCell.h"
#include "PMFollowButton.h"
#include "PMFollowUserCell.h"
#include "PMListCell.h"
#include "PMListViewController.h"
#include "PMListsViewController.h"
#include "PMMessageCell.h"
#include "PMPromptPanel.h"
#include "PMTrendTitleCell.h"
#include "PMUserCell.h"
#include "PMUserFollowersViewController.h"
#include "PMUserListFollowButton.h"
#include "PMUserProfileActionButton.h"
#include "PMUserProfileTableHeaderView.h"
#include "PliroBaseStatus.h"
#include "PliroCommentsToMeStream.h"
#include "PliroList.h"
#include "PliroMentionsStream.h"
#include "PliroUserNotificationCenter.h"
#include "RecordingNotificationBackend.h"
#include "TextRenderer.h"
#include "TextUtils.h"
#include "UserNotificationCenter.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QToolTip>

using namespace messagestest;
using foundation::kMaximumDisplayedLength;
using foundation::kMaximumLineLength;
using foundation::Rect;
using testsupport::HostileTexts;
using toolkit::IndexPath;

namespace {

class HostileTextScreensTest : public MessagesTest {
protected:
    void SetUp() override {
        MessagesTest::SetUp();
        hostile = HostileTexts::addTo(*server);
    }

    // What a case saw: texts that were laid out, as one line or wrapped.
    struct Seen {
        QStringList lines, texts;
    };

    // Every shown top-level window of the application fits the screen.
    void expectWindowsWithinTheScreen(const char *when) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            EXPECT_LE(w->width(), screen.width()) << when << ": " << w->metaObject()->className();
            EXPECT_LE(w->height(), std::max(screen.height(), 4000)) << when;
        }
    }
    static void expectBounded(const Seen &seen) {
        for (const QString &line : seen.lines) {
            EXPECT_LE(line.size(), kMaximumLineLength + 1) << line.left(40).toStdString();
            EXPECT_FALSE(line.contains(u'\n')) << line.left(40).toStdString();
        }
        for (const QString &text : seen.texts)
            EXPECT_LE(text.size(), kMaximumDisplayedLength + 1) << text.left(40).toStdString();
    }

    std::shared_ptr<PliroUser> hostileUser() { return userWithID(hostile.user); }
    std::shared_ptr<KQUserViewController> openUserScreen() {
        auto s = KQUserViewController::initWithUser(hostileUser());
        s->setAccount(account);
        column->show(s);
        compose();
        return s;
    }
    // The user screen's profile tab, chosen by a click on its tab.
    std::shared_ptr<KQUserProfileViewController> openProfileTab(KQUserViewController &s) {
        click(*s.tabBar()->tabViews()[3]);
        settle();
        return std::dynamic_pointer_cast<KQUserProfileViewController>(s.subViewController());
    }
    static std::shared_ptr<PMUserProfileActionButton> actionButton(KQUserProfileViewController &profile) {
        std::shared_ptr<PMUserProfileActionButton> button;
        for (const auto &v : profile.headerView()->subviews())
            if (auto b = std::dynamic_pointer_cast<PMUserProfileActionButton>(v)) button = b;
        return button;
    }
    QWidget *shownToolTip() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible()) return w;
        return nullptr;
    }
    template <class Cell> std::vector<std::shared_ptr<Cell>> visibleCells(toolkit::TableView &table) {
        compose();
        std::vector<std::shared_ptr<Cell>> out;
        for (const auto &cell : table.visibleCells())
            if (auto c = std::dynamic_pointer_cast<Cell>(cell)) out.push_back(c);
        return out;
    }
    void settle() {
        servicetest::spin();
        foundation::dispatch::drainForTests();
        advance(0.5);
        compose();
    }

    HostileTexts hostile;
};

} // namespace

TEST_F(HostileTextScreensTest, EveryPlaceAServiceTextShowsIsBounded) {
    const QString screenName = QString::fromStdString(hostile.screenName);
    struct Case {
        const char *name;
        std::function<void(Seen &)> road;
    };
    const std::vector<Case> cases = {
        {"user screen: header and profile tab",
         [&](Seen &seen) {
             auto s = openUserScreen();
             ASSERT_FALSE(s->tabBar()->isHidden());
             seen.lines << s->toolBar()->name() << s->title();
             auto profile = openProfileTab(*s);
             ASSERT_TRUE(profile);
             auto header = profile->headerView();
             ASSERT_TRUE(header);
             for (const auto &r : {header->nameRenderer(), header->locationRenderer()})
                 if (auto str = r->attributedString()) seen.lines << str->string();
             auto &table = *profile->tableView();
             for (qint64 section = 0; section < 2; ++section)
                 for (qint64 row = 0; row < table.numberOfRowsInSection(section); ++row) {
                     const IndexPath ip(section, row);
                     seen.texts << profile->textAtIndexPath(ip);
                     // A row tens of thousands of lines tall was the fault.
                     EXPECT_LT(profile->heightForRow(table, ip), 3000) << section << "/" << row;
                 }
             EXPECT_EQ(seen.texts.value(0).left(10), QStringLiteral("ddddddd dd"));
             // The model keeps the whole text.
             EXPECT_EQ(s->user()->description().size(), qsizetype(HostileTexts::kLength));
         }},
        {"user screen opened by the name, before the user is in",
         [&](Seen &seen) {
             // As a link opens it: the name is all the screen has until the answer comes.
             auto s = KQUserViewController::initWithUsername(screenName);
             s->setAccount(account);
             column->show(s);
             compose();
             seen.lines << s->title();
             // A name of that length is no user the service finds: the title stays the name.
             settle();
             seen.lines << s->title();
         }},
        {"user screen's unfollow sheet",
         [&](Seen &seen) {
             auto s = openUserScreen();
             ASSERT_TRUE(servicetest::waitFor([&] { return s->didLoadFollowStatus(); }));
             compose();
             click(*s->followButton());
             auto alert = sheetAlert();
             ASSERT_TRUE(alert);
             seen.lines << alert->messageText();
             // The name is quoted inside a sentence of its own: cut to the quoted bound.
             EXPECT_LE(alert->informativeText().size(), foundation::kMaximumQuotedLength + 40)
                 << alert->informativeText().left(60).toStdString();
             ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), toolkit::Alert::AlternateReturn));
         }},
        {"remark prompt from the profile's remark row",
         [&](Seen &seen) {
             auto s = openUserScreen();
             auto profile = openProfileTab(*s);
             ASSERT_TRUE(profile);
             auto &table = *profile->tableView();
             const IndexPath remark(profile->remarkSection(), 0);
             table.scrollToRow(remark, toolkit::TableView::ScrollPosition::ToVisible, false);
             compose();
             auto cell = table.cellForRow(remark);
             ASSERT_TRUE(cell);
             // Inside the part of the row the window shows: the row may be taller than it.
             const Rect shown =
                 cell->convertRectToView(cell->bounds(), nullptr).intersection(window->rootView()->bounds());
             ASSERT_GT(shown.height(), 10);
             windowinput::clickHostAt(window->hostView(),
                                      QPoint(int(shown.midX()), windowHost().height() - int(shown.midY())));
             settle();
             auto panel = profile->remarkPanel();
             ASSERT_TRUE(panel) << "the remark prompt is shown";
             const QString prompt = panel->prompt();
             seen.lines << prompt;
             EXPECT_LE(prompt.size(), foundation::kMaximumQuotedLength + 40) << prompt.left(60).toStdString();
             savePicture(screenPicture(), "remark");
             windowinput::keyInto(*panel, Qt::Key_Escape);
             settle();
         }},
        {"follow button tool tip",
         [&](Seen &seen) {
             auto s = openUserScreen();
             ASSERT_TRUE(servicetest::waitFor([&] { return s->didLoadFollowStatus(); }));
             compose();
             windowinput::hover(*s->followButton());
             advance(0.5);
             QWidget *tip = shownToolTip();
             ASSERT_TRUE(tip);
             seen.lines << s->followButton()->toolTip();
             EXPECT_TRUE(s->followButton()->toolTip().endsWith(QStringLiteral(" is following you")));
             savePicture(tip->grab().toImage(), "tooltip");
             expectWindowsWithinTheScreen("tool tip shown");
             windowinput::hideToolTips();
         }},
        {"user options menu from the profile's action button",
         [&](Seen &seen) {
             auto s = openUserScreen();
             auto profile = openProfileTab(*s);
             ASSERT_TRUE(profile && profile->headerView());
             auto button = actionButton(*profile);
             ASSERT_TRUE(button);
             bool answered = false;
             whenMenuOpens([&](QMenu &menu) {
                 answered = servicetest::waitFor(
                     [&] { return lines(menu).value(0).endsWith(QStringLiteral(" is following you")); });
                 seen.lines << lines(menu);
                 EXPECT_LE(menu.sizeHint().width(),
                           QGuiApplication::primaryScreen()->availableGeometry().width());
                 savePicture(menu.grab().toImage(), "menu");
                 QTest::keyClick(&menu, Qt::Key_Escape);
             });
             compose();
             QTest::mousePress(window->hostView(), Qt::LeftButton, {}, at(*button));
             QTest::mouseRelease(window->hostView(), Qt::LeftButton, {}, at(*button));
             EXPECT_TRUE(answered);
         }},
        {"followers list rows and the unfollow sheet",
         [&](Seen &seen) {
             auto s = std::make_shared<PMUserFollowersViewController>();
             s->setAccount(account);
             s->setUser(account->user());
             column->show(s);
             ASSERT_TRUE(servicetest::waitFor([&] { return s->users().size() >= 2; }));
             settle();
             std::shared_ptr<PMFollowUserCell> row;
             for (const auto &cell : visibleCells<PMFollowUserCell>(*s->tableView()))
                 if (cell->user() && cell->user()->userID() == hostile.user) row = cell;
             ASSERT_TRUE(row) << "the hostile follower's row is on screen";
             EXPECT_EQ(row->frame().height(), 70);
             savePicture(screenPicture(), "followers");
             // Demo follows the hostile user back: the row's button asks before unfollowing.
             click(*row->followButton());
             auto alert = sheetAlert();
             ASSERT_TRUE(alert);
             seen.lines << alert->messageText();
             seen.texts << alert->informativeText();
             EXPECT_TRUE(alert->informativeText().endsWith(QStringLiteral("?")));
             expectWindowsWithinTheScreen("unfollow sheet");
             ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), toolkit::Alert::AlternateReturn));
         }},
        {"conversation row and bubble",
         [&](Seen &seen) {
             authorizeWithPassword();
             auto list = openList();
             waitForConversations();
             std::shared_ptr<PMConversationCell> row;
             for (const auto &cell : visibleCells<PMConversationCell>(*list->tableView()))
                 if (cell->conversation() && cell->conversation()->correspondent()->userID() == hostile.user)
                     row = cell;
             ASSERT_TRUE(row);
             click(*row);
             auto conversation =
                 std::dynamic_pointer_cast<PMConversationViewController>(column->stack.back());
             ASSERT_TRUE(conversation);
             seen.lines << conversation->title();
             settle();
             auto cells = visibleCells<PMMessageCell>(*conversation->tableView());
             ASSERT_FALSE(cells.empty());
             auto cell = cells.back();
             auto text = cell->contentRenderer();
             ASSERT_TRUE(text && text->attributedString());
             seen.texts << text->attributedString()->string();
             // The drawn lines fit the measured frame: none below the bubble, over the time.
             const Rect frame = text->frame();
             EXPECT_LE(frame.height(), PMMessageCell::kMaximumTextHeight);
             EXPECT_LE(text->sizeConstrainedToSize(frame.size).height, frame.height() + 0.5);
             const QImage picture = screenPicture();
             savePicture(picture, "bubble");
             const Rect bubbleBottom =
                 cell->convertRectToView(Rect(frame.minX(), 0, frame.width(), frame.minY() - 12), nullptr);
             const int H = windowHost().height();
             int dark = 0;
             for (int y = std::max(0, int(H - bubbleBottom.maxY()));
                  y < std::min(picture.height(), int(H - bubbleBottom.minY())); ++y)
                 for (int x = std::max(0, int(bubbleBottom.minX()));
                      x < std::min(picture.width(), int(bubbleBottom.maxX())); ++x)
                     dark += qGray(picture.pixel(x, y)) < 60;
             EXPECT_EQ(dark, 0) << "text drawn below the bubble";
         }},
        {"list row and the list's timeline title",
         [&](Seen &seen) {
             auto s = std::make_shared<PMListsViewController>();
             s->setAccount(account);
             column->show(s);
             ASSERT_TRUE(servicetest::waitFor([&] { return !account->isLoadingLists(); }));
             settle();
             std::shared_ptr<PMListCell> row;
             for (const auto &cell : visibleCells<PMListCell>(*s->tableView()))
                 if (cell->list() && cell->list()->listID() == QString::number(hostile.list)) row = cell;
             ASSERT_TRUE(row);
             const QString detail = PMListCell::detailText(*row->list());
             seen.texts << detail;
             EXPECT_FALSE(detail.contains(u'\n'));
             savePicture(screenPicture(), "lists");
             click(*row);
             auto timeline = std::dynamic_pointer_cast<PMListViewController>(column->stack.back());
             ASSERT_TRUE(timeline);
             seen.lines << timeline->title();
         }},
        {"trend row",
         [&](Seen &seen) {
             auto s = std::make_shared<KQSearchesViewController>();
             s->setAccount(account);
             column->show(s);
             // The trends are asked a moment after the screen shows.
             for (int i = 0; i < 40 && !s->trendsLoaded(); ++i) {
                 advance(0.25);
                 servicetest::spin();
             }
             ASSERT_TRUE(servicetest::waitFor([&] { return s->trendsLoaded(); }));
             settle();
             bool found = false;
             for (const auto &cell : visibleCells<PMTrendTitleCell>(*s->tableView())) {
                 if (auto str = cell->textRenderer()->attributedString()) seen.lines << str->string();
                 found |= cell->text().size() >= qsizetype(HostileTexts::kLength);
             }
             EXPECT_TRUE(found) << "the trend's row keeps its whole text";
             savePicture(screenPicture(), "trends");
         }},
        {"mention row and its menu",
         [&](Seen &seen) {
             auto stream = account->statusMentionsStream();
             // The account's own refresh may have read the mentions before the
             // hostile one was added; asked again until it is there.
             ASSERT_TRUE(servicetest::waitFor([&] {
                 const auto &list = *stream->statuses();
                 if (!list.empty() && list.front()->sid() == hostile.status) return true;
                 stream->loadNewer();
                 return false;
             }));
             // Rows are measured per column, as the program's columns name themselves.
             column->setColumnIdentifier(QStringLiteral("hostile-texts"));
             auto s = std::make_shared<KQStatusStreamViewController>();
             s->setAccount(account);
             s->setStatusStream(stream);
             column->show(s);
             settle();
             std::shared_ptr<KQStatusCell> row;
             for (const auto &cell : visibleCells<KQStatusCell>(*s->tableView()))
                 if (cell->status() && cell->status()->sid() == hostile.status) row = cell;
             ASSERT_TRUE(row) << "the hostile mention's row is on screen";
             EXPECT_LT(row->frame().height(), 3000);
             // The name line joins the remark and the screen name, each a bounded line.
             if (auto str = row->name()->attributedString()) {
                 EXPECT_FALSE(str->string().contains(u'\n'));
                 EXPECT_LE(str->string().size(), 2 * (kMaximumLineLength + 1) + 3);
             }
             if (auto str = row->content()->attributedString()) seen.texts << str->string();
             savePicture(screenPicture(), "mention");
             bool opened = false;
             whenMenuOpens([&](QMenu &menu) {
                 opened = true;
                 seen.lines << lines(menu);
                 EXPECT_LE(menu.sizeHint().width(),
                           QGuiApplication::primaryScreen()->availableGeometry().width());
                 QTest::keyClick(&menu, Qt::Key_Escape);
             });
             compose();
             // Inside the part of the row the window shows: the row is taller than it.
             const Rect shown =
                 row->convertRectToView(row->bounds(), nullptr).intersection(window->rootView()->bounds());
             ASSERT_GT(shown.height(), 20);
             QTest::mouseClick(window->hostView(), Qt::RightButton, {},
                               QPoint(int(shown.midX()), windowHost().height() - int(shown.midY())));
             EXPECT_TRUE(opened);
             // The source app's line is there, cut to a line.
             const QStringList from = seen.lines.filter(QStringLiteral("From "));
             ASSERT_EQ(from.size(), 1) << seen.lines.join("|").left(200).toStdString();
             // The app's name is quoted in a line of its own words: cut to the quoted bound.
             EXPECT_LE(from.front().size(), foundation::kMaximumQuotedLength + 10)
                 << from.front().left(60).toStdString();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        c.road(seen);
        EXPECT_FALSE(seen.lines.isEmpty() && seen.texts.isEmpty());
        expectBounded(seen);
        expectWindowsWithinTheScreen(c.name);
        if (auto sheet = window->attachedSheet()) window->endSheet(sheet, 0);
        while (!column->stack.empty()) {
            column->stack.back()->view()->removeFromSuperview();
            column->stack.pop_back();
        }
        advance(1);
    }
    (void)screenName;
}

// A screen name of one 64 KB line of wide letters: its quoted 64 units alone are wider
// than the screen allows, so what quotes it is cut to the screen's width where it shows,
// the follow button's tip by the window and the user menu's lines by the menu.
TEST_F(HostileTextScreensTest, AWideNameIsCutToTheScreenInTheTipAndTheMenu) {
    server->modify([&](sandbox::Store &st) { st.users[hostile.user].screenName = std::string(65536, 'M'); });
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int widest = std::max(200, screen.width() * 3 / 4);
    auto s = openUserScreen();
    ASSERT_TRUE(servicetest::waitFor([&] { return s->didLoadFollowStatus(); }));
    compose();

    windowinput::hover(*s->followButton());
    advance(s->followButton()->toolTipDelay() + 0.1);
    QWidget *tip = shownToolTip();
    ASSERT_TRUE(tip);
    const QString shown = QToolTip::text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("MMMM"))) << shown.left(40).toStdString();
    EXPECT_LE(QFontMetrics(QToolTip::font()).horizontalAdvance(shown), widest)
        << shown.size() << " characters";
    EXPECT_LE(tip->width(), screen.width());
    savePicture(tip->grab().toImage(), "wide-tooltip");
    windowinput::hideToolTips();

    auto profile = openProfileTab(*s);
    ASSERT_TRUE(profile && profile->headerView());
    auto button = actionButton(*profile);
    ASSERT_TRUE(button);
    const auto expectWithinTheScreen = [&](QMenu &menu, const char *picture) {
        const QFontMetrics metrics(menu.font());
        for (const QString &line : lines(menu))
            EXPECT_LE(metrics.horizontalAdvance(line), widest) << line.left(40).toStdString();
        EXPECT_LE(menu.sizeHint().width(), screen.width());
        savePicture(menu.grab().toImage(), picture);
    };
    bool opened = false, asked = false;
    whenMenuOpens([&](QMenu &menu) {
        // The title line changes once the follow state is in, the menu open.
        opened =
            servicetest::waitFor([&] { return lines(menu).value(0).startsWith(QStringLiteral("@MMMM")); });
        expectWithinTheScreen(menu, "wide-menu");
        // Mute asks for how long, in a menu whose first line quotes the name.
        whenMenuOpens([&](QMenu &durations) {
            asked =
                lines(durations).value(0).startsWith(QStringLiteral("How long would you like to mute @MMMM"));
            expectWithinTheScreen(durations, "wide-duration-menu");
            QTest::keyClick(&durations, Qt::Key_Escape);
        });
        choose(menu, QStringLiteral("Mute"));
    });
    compose();
    windowinput::clickHostAt(window->hostView(), at(*button));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(servicetest::waitFor([&] { return asked; })) << "no duration menu";
}

// New mentions and comments become desktop notifications through their streams:
// what reaches the back end is a few hundred characters.
TEST_F(HostileTextScreensTest, NotificationsOfHostileItemsAreBounded) {
    auto backend = std::make_shared<desktop::RecordingNotificationBackend>();
    auto system = desktop::UserNotificationCenter::create(backend);
    system->setApplicationFrontmostOverride(false);
    desktop::UserNotificationCenter::setDefaultCenter(system);
    account->setNotificationOptions(account->notificationOptions() | 0x20 | 0x100);
    auto mentions = account->statusMentionsStream();
    auto comments = account->commentsToMeStream();
    // Only a stream that holds a page tells of what comes after it.
    for (const auto &stream : std::vector<std::shared_ptr<PliroStream>>{mentions, comments}) {
        stream->loadNewer();
        ASSERT_TRUE(servicetest::waitFor([&] { return stream->hasData(); }));
    }
    servicetest::spin();
    backend->clear();
    // Added anew rather than after a reset of the stand-in, which would hand out
    // the IDs of the items already served again: these are newer than all.
    hostile = HostileTexts::addTo(*server);
    // The account, registered as the program registers it, refreshes these
    // streams on its own, and a load asked while one runs is dropped: the one
    // running may have been answered before the items were added, so the
    // streams are asked again until the items are there, as the program polls.
    const auto arrives = [](PliroStream &stream, uint64_t id) {
        const auto &list = *stream.statuses();
        if (!list.empty() && list.front()->sid() == id) return true;
        stream.loadNewer();
        return false;
    };
    ASSERT_TRUE(servicetest::waitFor([&] { return arrives(*mentions, hostile.status); }));
    ASSERT_TRUE(servicetest::waitFor([&] { return arrives(*comments, hostile.comment); }));
    ASSERT_TRUE(servicetest::waitFor([&] { return backend->shown().size() >= 2; }))
        << backend->shown().size();
    for (const auto &n : backend->shown()) {
        SCOPED_TRACE(n->title().left(30).toStdString());
        EXPECT_LE(n->title().size(), kMaximumLineLength + 1);
        EXPECT_LE(n->informativeText().size(), kMaximumLineLength + 1);
        EXPECT_LE(n->subtitle().size(), kMaximumLineLength + 1);
        EXPECT_FALSE(n->title().contains(u'\n'));
    }
    desktop::UserNotificationCenter::setDefaultCenter(nullptr);
}
