/*
 * Drives the avatar view, the plain head view, the action picture and the profile button on a test
 * host, and checks which picture they take, where mouse events end up and how the button's menu is
 * placed. Pictures arrive asynchronously, so a test looks at the state right after setUser and
 * then waits for loaded(). The button's menu opens and closes while mouse events are being
 * delivered, so its checks are registered through whenMenuOpens beforehand and hand their findings
 * back in locals.
 */
#include "PMUserAvatarView.h"

#include "KQActionWebImageView.h"
#include "KQHeadImageView.h"
#include "PMUserOptionsMenuController.h"
#include "PMUserProfileActionButton.h"
#include "PeopleTestSupport.h"

#include "Event.h"
#include "PUIImageStyles.h"

using namespace peopletest;
using foundation::Rect;

namespace {

// A row that counts the presses and releases it is handed.
class CountingRow : public toolkit::View {
public:
    using View::View;
    // Counting comes before the base call, and the event is still passed on, so the row behaves
    // like a plain view apart from the counters.
    void mouseDown(const toolkit::Event &e) override {
        ++downs;
        View::mouseDown(e);
    }
    void mouseUp(const toolkit::Event &e) override {
        ++ups;
        View::mouseUp(e);
    }
    int downs = 0, ups = 0;
};

class PMUserAvatarViewTest : public PeopleTest {};

} // namespace

TEST_F(PMUserAvatarViewTest, AvatarsLoadInTheAvatarStyleAndTheLargePictureAtScaleTwo) {
    auto user = seededUser(true);
    ASSERT_FALSE(user->profileImageUrl().isEmpty());
    // The two addresses have to differ, or the scale check below would pass whichever one was
    // picked.
    ASSERT_NE(user->profileImageUrl(), user->profileLargeImageUrl());
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto view = std::make_shared<PMUserAvatarView>(Rect(100, 15, 50, 50));
        // The scale is set before setUser, because the address chosen by that call is checked
        // straight after it.
        view->layer().setContentsScale(scale);
        row->addSubview(view);
        view->setUser(user);
        EXPECT_EQ(view->imageURL(), QUrl(scale > 1 ? user->profileLargeImageUrl() : user->profileImageUrl()));
        EXPECT_EQ(view->image(), view->defalutPlaceholder()); // until the picture is there
        ASSERT_TRUE(servicetest::waitFor([&] { return view->loaded(); }));
        ASSERT_TRUE(view->image());
        // The size is in pixels, not points: the 50 by 50 frame gives 50 by 50 at scale 1 and 100
        // by 100 at scale 2.
        EXPECT_EQ(view->image()->qimage().size(), QSize(int(50 * scale), int(50 * scale)));
        // The same user object again starts nothing.
        view->setUser(user);
        EXPECT_FALSE(view->loading());
        EXPECT_TRUE(view->loaded());
        if (scale == 1.0) uitest::saveTestPicture(windowPicture());
        view->removeFromSuperview();
    }
}

TEST_F(PMUserAvatarViewTest, WithoutAPictureTheSharedPlaceholderShows) {
    auto nameless = std::make_shared<PliroUser>();
    nameless->setUserID(7);
    avatar->setUser(nameless);
    EXPECT_TRUE(avatar->imageURL().isEmpty());
    ASSERT_TRUE(avatar->image());
    EXPECT_EQ(avatar->image(), avatar->defalutPlaceholder());
    // One placeholder for every head view of the process.
    auto other = std::make_shared<KQHeadImageView>(Rect(0, 0, 30, 30));
    EXPECT_EQ(other->defalutPlaceholder(), avatar->defalutPlaceholder());
    EXPECT_EQ(avatar->image()->qimage().size(), QSize(50, 50));
    EXPECT_TRUE(avatar->clipsToBounds());
    EXPECT_EQ(avatar->backgroundColor().alpha(), 0);

    // A user with a picture, then none again.
    auto user = seededUser(true);
    avatar->setUser(user);
    ASSERT_TRUE(servicetest::waitFor([&] { return avatar->loaded(); }));
    // A null user has to clear the loaded picture as well as the user, so the view falls back to
    // the placeholder.
    avatar->setUser(nullptr);
    EXPECT_EQ(avatar->image(), avatar->defalutPlaceholder());
    EXPECT_FALSE(avatar->user());
}

TEST_F(PMUserAvatarViewTest, ClicksOnAHeadReachItsRowAndAnActionPictureSendsItsAction) {
    auto counting = std::make_shared<CountingRow>(Rect(0, 0, 360, 40));
    host->rootView()->addSubview(counting);
    auto head = std::make_shared<KQHeadImageView>(Rect(10, 5, 30, 30));
    counting->addSubview(head);
    auto picture = std::make_shared<KQActionWebImageView>(Rect(60, 5, 30, 30));
    counting->addSubview(picture);
    auto target = std::make_shared<foundation::Object>();
    std::vector<KQActionWebImageView *> sent;
    picture->setTarget(target);
    picture->setAction([&](foundation::Object &t, KQActionWebImageView &sender) {
        EXPECT_EQ(&t, target.get());
        sent.push_back(&sender);
    });
    host->prepareForComposition();

    // The head takes neither half of the click for itself: the row behind it counts one press and
    // one release.
    QTest::mouseClick(host.get(), Qt::LeftButton, {}, qtPoint(*head));
    EXPECT_EQ(counting->downs, 1);
    EXPECT_EQ(counting->ups, 1);

    // The release is not tested for its place, and the row hears nothing of it.
    QTest::mousePress(host.get(), Qt::LeftButton, {}, qtPoint(*picture));
    // The release is far outside the picture, which spans x 60 to 90 of the row, and the action is
    // still sent.
    QTest::mouseRelease(host.get(), Qt::LeftButton, {}, QPoint(350, 150));
    EXPECT_EQ(sent, std::vector<KQActionWebImageView *>{picture.get()});
    // The 1 is left over from the click on the head.
    EXPECT_EQ(counting->ups, 1);
    // Without its target nothing is sent.
    target.reset();
    QTest::mouseClick(host.get(), Qt::LeftButton, {}, qtPoint(*picture));
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(PMUserAvatarViewTest, TheProfileActionButtonDropsTheMenuDownUnderItself) {
    auto user = seededUser(true);
    auto button = std::make_shared<PMUserProfileActionButton>(Rect(200, 20, 60, 24));
    button->setTitle(QStringLiteral("Actions"));
    button->setAccount(account);
    button->setUser(user);
    row->addSubview(button);
    host->prepareForComposition();
    // Both are filled in while the menu is open, since the handler closes it with Escape before
    // the mouse calls return.
    QPoint menuAt;
    QStringList shown;
    whenMenuOpens([&](QMenu &menu) {
        ASSERT_TRUE(button->userOptionsMenu());
        EXPECT_EQ(&menu, button->userOptionsMenu()->menu().get());
        EXPECT_TRUE(button->isHighlighted());
        menuAt = menu.pos();
        shown = lines(menu);
        QTest::keyClick(&menu, Qt::Key_Escape);
    });
    QTest::mousePress(host.get(), Qt::LeftButton, {}, qtPoint(*button));
    QTest::mouseRelease(host.get(), Qt::LeftButton, {}, qtPoint(*button));
    // Under the button's bottom-left corner.
    const auto corner = button->convertPointToView(foundation::Point(0, 0), nullptr);
    // View coordinates count y from the bottom and Qt counts from the top, so y is subtracted from
    // the height: a corner at y 20 in a host 200 high would be at 180 for Qt.
    EXPECT_EQ(menuAt, host->mapToGlobal(QPoint(int(corner.x), host->height() - int(corner.y))));
    // The user's menu (its first line may already hold the answer).
    ASSERT_EQ(shown.size(), 7);
    EXPECT_EQ(shown.mid(1, 3), (QStringList{"--", "Mute", "Highlight new statuses from this user"}));
    EXPECT_EQ(button->userOptionsMenu()->targetView(), button);
    EXPECT_FALSE(button->isHighlighted());

    // Once the button is gone its menu has no target.
    auto controller = button->userOptionsMenu();
    button->removeFromSuperview();
    // The local controller outlives the button here, so an empty targetView shows that the menu
    // does not keep its button alive.
    button.reset();
    EXPECT_FALSE(controller->targetView());
}
