/*
 * Tests the profile tab of a user screen: its rows and texts, its header with the action button,
 * what the count rows do, and the editing of a remark. The fixture builds a user, shows the
 * matching screen in the column, switches to the profile tab and hands back the controller found
 * there. The tests then call that controller's table methods directly, or read pixels from a
 * picture of the screen. What varies is mainly whether the user is the account's own, which
 * decides the sections, the button and the action of each count row. The remark test runs the
 * sheet through unchanged, refused, accepted and cleared input in one sequence, where each step
 * starts from the state left by the last.
 */
#include "../PeopleScreenSupport.h"

#include "KQAccountUserViewController.h"
#include "KQUITabBar.h"
#include "KQUserProfileViewController.h"
#include "KQUserViewController.h"
#include "NotificationCenter.h"
#include "PMGroupedTableView.h"
#include "PMPromptPanel.h"
#include "PMUserProfileActionButton.h"
#include "PMUserProfileTableHeaderView.h"
#include "PliroAccountStream.h"
#include "TextRenderer.h"

#include <QLineEdit>

using namespace peopletest;
using toolkit::IndexPath;

namespace {

class KQUserProfileViewControllerTest : public PeopleScreenTest {
protected:
    std::shared_ptr<PliroUser> makeUser(bool verified, bool mine) {
        auto u = std::make_shared<PliroUser>();
        // The id decides which kind of screen profileOf() builds: demo gives the account's own
        // screen, any other id that of another user.
        u->setUserID(mine ? demo : 4242);
        u->setScreenName(mine ? QStringLiteral("pliro_demo") : QStringLiteral("someone"));
        // Type 0 counts as verified here and -1 as not verified, so 0 must not be read as "none".
        u->setVerifiedType(verified ? 0 : -1);
        // The four counts all differ, so a row that showed the wrong one would be noticed.
        u->setFriendsCount(3);
        u->setFollowersCount(7);
        u->setStatusesCount(11);
        u->setFavouritesCount(2);
        u->setGender(2);
        return u;
    }
    // A user screen shown in the column with its profile tab.
    std::shared_ptr<KQUserProfileViewController> profileOf(const std::shared_ptr<PliroUser> &user) {
        if (user->userID() == demo) {
            // The own screen is made from the account alone, so the user has to be set on the
            // account first.
            account->setUser(user);
            screen = KQAccountUserViewController::initWithAccount(account);
        } else {
            screen = KQUserViewController::initWithUser(user);
            screen->setAccount(account);
        }
        // Tests call this several times; clearing the stack makes each new screen the only one in
        // the column.
        column->stack.clear();
        column->show(screen);
        // The profile is tab 3. Only after the switch is it the sub view controller, and the cast
        // below gives null if another controller is there.
        screen->goTabIndex(3);
        compose();
        return std::dynamic_pointer_cast<KQUserProfileViewController>(screen->subViewController());
    }
    QStringList titles(KQUserProfileViewController &p) {
        QStringList out;
        auto &t = *p.tableView();
        for (qint64 s = 0; s < p.numberOfSectionsInTableView(t); ++s) {
            QStringList row;
            for (qint64 r = 0; r < p.numberOfRowsInSection(t, s); ++r)
                row << p.titleAtIndexPath(IndexPath(s, r));
            // Each section becomes one string, such as "Bio,Location,Gender", so a test compares
            // sections and rows in one step.
            out << row.join(',');
        }
        return out;
    }
    // Kept for tests that also look at the tab bar of the screen around the profile.
    std::shared_ptr<KQUserViewController> screen;
};

} // namespace

TEST_F(KQUserProfileViewControllerTest, SectionsAndRowsForOwnAndOtherUsers) {
    struct Case {
        const char *name;
        bool verified, mine;
        QStringList rows;
        // INT64_MAX means there is no remark section, a value no real section index reaches.
        // Without that section the counts move up from section 2 to section 1.
        qint64 remarkSection, tabsSection;
    };
    // The row titles read as English, not as their keys.
    const QString counts = "Following,Followers,Pliros,Favorites";
    const std::vector<Case> cases = {
        {"other, verified", true, false, {"Bio,Location,Gender,Verified", "Remark", counts}, 1, 2},
        {"other, not verified", false, false, {"Bio,Location,Gender", "Remark", counts}, 1, 2},
        {"own, verified", true, true, {"Bio,Location,Gender,Verified", counts}, INT64_MAX, 1},
        {"own, not verified", false, true, {"Bio,Location,Gender", counts}, INT64_MAX, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = profileOf(makeUser(c.verified, c.mine));
        ASSERT_TRUE(p);
        EXPECT_EQ(titles(*p), c.rows);
        EXPECT_EQ(p->remarkSection(), c.remarkSection);
        EXPECT_EQ(p->tabsSection(), c.tabsSection);
        // Gender is row 2 in all four cases, because the optional "Verified" row comes after it.
        EXPECT_EQ(p->textAtIndexPath(IndexPath(0, 2)), "Female");
        // Row 1 of the counts is "Followers", which makeUser() set to 7.
        EXPECT_EQ(p->textAtIndexPath(IndexPath(c.tabsSection, 1)), "7");
        if (c.verified) {
            EXPECT_EQ(p->textAtIndexPath(IndexPath(0, 3)), "");
        }
        // A section that does not exist gives an empty text.
        EXPECT_EQ(p->textAtIndexPath(IndexPath(9, 0)), "");
        // The action button only for another user; "favorites" acts only for the own user.
        bool hasButton = false;
        for (const auto &v : p->headerView()->subviews())
            hasButton |= bool(std::dynamic_pointer_cast<PMUserProfileActionButton>(v));
        // The button is searched for among the header's subviews, so for the own user it must be
        // absent, not merely disabled.
        EXPECT_EQ(hasButton, !c.mine);
        EXPECT_EQ(p->canPerformActionByRowAtIndexPath(IndexPath(c.tabsSection, 3)), c.mine);
        EXPECT_TRUE(p->canPerformActionByRowAtIndexPath(IndexPath(c.tabsSection, 0)));
        EXPECT_FALSE(p->canPerformActionByRowAtIndexPath(IndexPath(0, 0)));
    }
    auto unknown = makeUser(false, false);
    unknown->setGender(0);
    EXPECT_EQ(profileOf(unknown)->textAtIndexPath(IndexPath(0, 2)), "Unknow");
}

TEST_F(KQUserProfileViewControllerTest, TheActionButtonHasALightGreyBorderAndAWhiteLineBeneath) {
    auto p = profileOf(makeUser(false, false));
    ASSERT_TRUE(p);
    std::shared_ptr<PMUserProfileActionButton> button;
    for (const auto &v : p->headerView()->subviews())
        if (auto b = std::dynamic_pointer_cast<PMUserProfileActionButton>(v)) button = b;
    ASSERT_TRUE(button);
    const QImage picture = screenPicture();
    savePicture(picture, QStringLiteral("action-button"));
    const auto grey = [&](QPoint at) { return qGray(picture.pixel(at)); };
    // The picture's pixel under a point of the button.
    const auto pixelAt = [&](foundation::Point local) {
        // View coordinates grow upward and picture rows downward, so y is flipped: in a picture
        // 600 pixels high, a window y of 0.5 falls in row 599. One point is taken as one pixel.
        const auto w = button->convertPointToView(local, nullptr);
        return QPoint(int(std::floor(w.x)), picture.height() - 1 - int(std::floor(w.y)));
    };
    // Its left edge and its bottom edge, clear of the corners and the picture, and its inside.
    const auto b = button->bounds();
    // Half a point in is the middle of the first pixel column, the border itself; 2.5 points in is
    // already past it.
    const QPoint leftEdge = pixelAt(foundation::Point(0.5, b.midY()));
    const QPoint inside = pixelAt(foundation::Point(2.5, b.midY()));
    const QPoint bottomEdge = pixelAt(foundation::Point(b.midX() + 9, 0.5));
    // Adding to y moves down in the picture, so this pixel lies just outside the button.
    const QPoint under = bottomEdge + QPoint(0, 1);
    const QPoint farUnder = bottomEdge + QPoint(0, 3);
    // 0.97 * 255 is about 247 and 0.82 * 255 about 209; the tolerance of 2 leaves room for
    // rounding while drawing.
    EXPECT_NEAR(grey(inside), 247, 2);   // white 0.97
    EXPECT_NEAR(grey(leftEdge), 209, 2); // white 0.82, one point wide
    EXPECT_NEAR(grey(bottomEdge), 209, 2);
    EXPECT_EQ(grey(under), 255);    // the shadow: white, one point down, sharp
    EXPECT_LT(grey(farUnder), 255); // the header's own background below it
}

TEST_F(KQUserProfileViewControllerTest, EarthOnlyInTheHeaderAndATrimmedBioThatGrowsItsRow) {
    auto u = makeUser(true, false);
    u->setDescription(QStringLiteral("  \tshort bio \t "));
    auto p = profileOf(u);
    // No location was set: the header fills in "Earth" while the location row stays empty.
    EXPECT_EQ(p->headerView()->locationRenderer()->attributedString()->string(), "Earth");
    EXPECT_EQ(p->textAtIndexPath(IndexPath(0, 1)), "");
    EXPECT_EQ(p->headerView()->userIDRenderer()->attributedString()->string(), "#4242");
    EXPECT_EQ(p->headerView()->verifiedIconName(), "verified.png");
    EXPECT_EQ(p->textAtIndexPath(IndexPath(0, 0)), "short bio");
    auto &t = *p->tableView();
    // One line of text lands between the minimum of 40 and 60.
    const double one = p->heightForRow(t, IndexPath(0, 0));
    EXPECT_GE(one, 40);
    EXPECT_LT(one, 60);
    // The user is changed behind the controller's back. The heights below have to follow the new
    // text without a reload, so they are worked out from the user on each call.
    u->setDescription(QStringLiteral("x"));
    EXPECT_EQ(p->heightForRow(t, IndexPath(0, 3)), 40); // an empty value keeps the minimum
    // 40 leading blanks, then 600 characters of words that have to wrap over many lines.
    u->setDescription(QString(40, QLatin1Char(' ')) + QStringLiteral("word ").repeated(120));
    const double tall = p->heightForRow(t, IndexPath(0, 0));
    EXPECT_GT(tall, 80);
    // The text's share has to be whole points: a row of 96.5 would leave 0.5 here and fail.
    EXPECT_EQ(std::fmod(tall - 28, 1.0), 0.0); // measured height + 28
    uitest::saveTestPicture(screenPicture());
}

TEST_F(KQUserProfileViewControllerTest, CountRowsPushListsForTheOwnUserAndSwitchTabsForOthers) {
    struct Case {
        bool mine;
        int row;
        QString push;
        int64_t tab;
    };
    // The last value is the tab selected afterwards; 3 is the profile itself, so it means no
    // switch. Own rows 0 and 1 push a list and stay, while rows 2 and 3 switch tabs. For another
    // user rows 0 to 2 switch tabs and "Favorites" does nothing.
    const std::vector<Case> cases = {
        {true, 0, "following:pliro_demo", 3},
        {true, 1, "followers:pliro_demo", 3},
        {true, 2, "", 0},
        {true, 3, "", 2},
        {false, 0, "", 2},
        {false, 1, "", 1},
        {false, 2, "", 0},
        {false, 3, "", 3},
    };
    // A plain screen of the own user has no favourites tab: that row does not react.
    auto plain = KQUserViewController::initWithUser(account->user());
    plain->setAccount(account);
    column->stack.clear();
    column->show(plain);
    plain->goTabIndex(3);
    auto plainProfile = std::dynamic_pointer_cast<KQUserProfileViewController>(plain->subViewController());
    ASSERT_TRUE(plainProfile);
    EXPECT_TRUE(plainProfile->isOwnUser());
    // Section 1 holds the counts, as an own profile has no remark section; row 3 is "Favorites".
    EXPECT_FALSE(plainProfile->canPerformActionByRowAtIndexPath(IndexPath(1, 3)));
    // Performed even though it is not offered: the call has to be harmless and leave the profile
    // tab selected.
    plainProfile->performActionForRowAtIndexPath(IndexPath(1, 3));
    EXPECT_EQ(plain->tabBar()->selectedIndex(), 3);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mine) + " row " + std::to_string(c.row));
        auto p = profileOf(makeUser(false, c.mine));
        // Cleared once the screen is up, so only what the row's action pushes is compared.
        column->pushes.clear();
        p->performActionForRowAtIndexPath(IndexPath(p->tabsSection(), c.row));
        EXPECT_EQ(column->pushes, c.push.isEmpty() ? QStringList() : QStringList{c.push});
        EXPECT_EQ(screen->tabBar()->selectedIndex(), c.tab);
    }
}

TEST_F(KQUserProfileViewControllerTest, RemarkEdits) {
    auto other = seededUser(true);
    // The first step depends on an empty remark to start from.
    other->setRemark(QString());
    auto p = profileOf(other);
    ASSERT_TRUE(p);
    std::vector<QVariantMap> posted;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        PliroUserRemarkDidUpdateNotification, nullptr, [&](const foundation::Notification &n) {
            // The notification is posted for the account; which user changed is told in its user
            // info.
            EXPECT_EQ(n.object, account);
            posted.push_back(n.userInfo);
        });
    // Opens the sheet, types the text and confirms, then returns the panel so that a step can
    // watch it afterwards.
    auto confirm = [&](const QString &text) {
        p->editRemark();
        auto panel = p->remarkPanel();
        // EXPECT with an explicit return, because ASSERT returns without a value and this lambda
        // has to return the panel.
        EXPECT_TRUE(panel);
        if (!panel) return panel;
        EXPECT_EQ(panel->prompt(), "Please enter the remark for @" + other->screenName());
        panel->setPromptValue(text);
        panel->confirmButtonPressed();
        return panel;
    };
    const char *path = "friendships/remark/update.json";
    // Unchanged after trimming (only blanks over an empty remark): nothing is sent.
    auto panel = confirm(QStringLiteral(" \t\n "));
    servicetest::spin();
    EXPECT_TRUE(server->requestsTo(path).empty());
    // The sheet closes all the same, although there was nothing to save.
    EXPECT_FALSE(window->attachedSheet());
    // Refused: the alert says why; the sheet stays with the text.
    auto refused = refusal(path, 20003);
    refused.body = R"({"error": "refused", "error_code": 20003, "error_CN": "备注失败", "request": "/2/x"})";
    server->setNextAnswers(refused);
    panel = confirm(QStringLiteral("  old friend \n"));
    // Both conditions are needed: a panel that is not loading could also be one whose request has
    // not gone out yet.
    ASSERT_TRUE(servicetest::waitFor([&] { return !panel->loading() && !server->requestsTo(path).empty(); }));
    servicetest::spin();
    // The request carries the trimmed text, while the field further down still holds it as typed,
    // blanks and line break included.
    EXPECT_EQ(server->requestsTo(path)[0].formValue("remark"), std::string("old friend"));
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(window->attachedSheet(), panel);
    EXPECT_EQ(panel->promptValue(), "  old friend \n");
    EXPECT_TRUE(other->remark().isEmpty());
    // The alert's "OK", clicked, ends only the alert; nobody else holds it.
    std::shared_ptr<toolkit::Alert> failed;
    for (const auto &a : windowinput::shownAlerts())
        if (a->messageText() == "Update Failed") failed = a;
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->defaultButtonTitle(), "OK");
    EXPECT_TRUE(failed->alternateButtonTitle().isEmpty());
    std::weak_ptr<toolkit::Alert> weakFailed = failed;
    // The strong pointer is moved into the call, so the test keeps only the weak one; if that has
    // expired afterwards, nothing else was holding the alert.
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(failed), toolkit::Alert::DefaultReturn));
    servicetest::spin();
    EXPECT_TRUE(weakFailed.expired());
    EXPECT_TRUE(windowinput::shownAlerts().empty());
    EXPECT_EQ(window->attachedSheet(), panel);
    // Accepted: the remark, the table and the notification.
    server->clearRequests();
    // The retry uses the sheet that stayed open; editRemark() is not called again.
    panel->setPromptValue(QStringLiteral("old friend"));
    panel->confirmButtonPressed();
    ASSERT_TRUE(servicetest::waitFor([&] { return !posted.empty(); }));
    EXPECT_EQ(other->remark(), "old friend");
    // Section 1 is the remark section for another user, and its one row now shows the new text.
    EXPECT_EQ(p->textAtIndexPath(IndexPath(1, 0)), "old friend");
    EXPECT_EQ(posted[0].value("userID").toULongLong(), other->userID());
    EXPECT_EQ(posted[0].value("remark").toString(), "old friend");
    EXPECT_FALSE(window->attachedSheet());
    // Only blanks over a remark: sent as an empty remark.
    server->clearRequests();
    confirm(QStringLiteral("   "));
    // The second notification; the first came from the accepted save, and the refused one posted
    // none.
    ASSERT_TRUE(servicetest::waitFor([&] { return posted.size() == 2; }));
    // Blanks trim to an empty text, which now differs from "old friend" and is therefore sent,
    // unlike in the first step.
    EXPECT_EQ(server->requestsTo(path)[0].formValue("remark"), std::string(""));
    EXPECT_TRUE(other->remark().isEmpty());
}
