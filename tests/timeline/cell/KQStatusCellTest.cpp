/*
 * Exercises the status cell at three levels: alone, to see which buttons it offers; in a real
 * window, with mouse and wheel events, to see hover, clicks, drags, drawing and reuse; and through
 * the data it gives to drags and copies. The window tests share a fixture with a virtual clock, so
 * animations advance when a test says so. They follow one pattern: show statuses, move the
 * pointer, let time pass, then read the cell's state or its drawn pixels. Alphas and pictures are
 * meaningful once animations and drawings have been run.
 */
#include "KQStatusCell.h"

#include "Animator.h"
#include "DragRunner.h"
#include "DrawingContext.h"
#include "KQStatusQuoteButton.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "PMStatusAvatarView.h"
#include "PMStatusImageContentView.h"
#include "PMThumbnailImageView.h"
#include "PUITableViewAdditions.h"
#include "PliroFavoritesStream.h"
#include "PliroLayoutCache.h"
#include "PliroLikeStatus.h"
#include "StatusFixtures.h"
#include "StatusRowsHost.h"
#include "WindowInput.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;
using namespace statustest;

namespace {

// --- controls ---------------------------------------------------------------------------

struct ControlsCase {
    const char *name;
    bool showThumb;
    // A function, so that the status is built inside the test once the preferences are in place,
    // not when the cases are listed.
    std::function<std::shared_ptr<PliroBaseStatus>()> make;
    bool repliesHidden;
    std::vector<const char *> visible; // left to right
};

// Gives names to the buttons by comparing pointers, which makes a failed case readable. A button
// that is none of the first four counts as the like button.
std::vector<const char *> visibleNames(KQStatusCell &cell) {
    std::vector<const char *> names;
    for (const auto &b : cell.visibleControls())
        names.push_back(b == cell.viewPicButton()       ? "photo"
                        : b == cell.viewCommentButton() ? "details"
                        : b == cell.retweetButton()     ? "repost"
                        : b == cell.replyButton()       ? "reply"
                                                        : "like");
    return names;
}

class StatusCellControls : public ::testing::TestWithParam<ControlsCase> {};

TEST_P(StatusCellControls, VisibleButtonsFromTheRight) {
    const auto &c = GetParam();
    preferences(c.showThumb, false);
    auto cell = KQStatusCell::create();
    cell->setViewRepliesButtonHidden(c.repliesHidden);
    cell->setStatus(c.make());
    const auto names = visibleNames(*cell);
    // Must stop the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(names.size(), c.visible.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_STREQ(names[i], c.visible[i]);
    const double width = 25.0 * double(names.size());
    EXPECT_EQ(cell->controls()->frame().width(), width);
    const auto visible = cell->visibleControls();
    // Slots are 25 wide and buttons 20, counted from the right edge. With four buttons the width
    // is 100: the first stands at 100 - 25 * 4 = 0 and the last at 100 - 25 = 75. Fewer buttons
    // leave no holes.
    for (size_t i = 0; i < visible.size(); ++i)
        EXPECT_EQ(visible[i]->frame(), Rect(width - 25.0 * double(visible.size() - i), 0, 20, 20));
}

// The two thumbnail cases use the same kind of status and differ in the preference alone, which
// pins the photo button to it. In the repost case the picture belongs to the quoted status, yet
// the button appears. The last argument supplies the test names, which GoogleTest requires to be
// unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusCellControls,
    ::testing::Values(
        ControlsCase{
            "Status", true, [] { return status(kShort); }, false, {"details", "repost", "reply", "like"}},
        ControlsCase{"HiddenThumbnailGetsThePhotoButton",
                     false,
                     [] { return status(kShort, 1); },
                     false,
                     {"photo", "details", "repost", "reply", "like"}},
        ControlsCase{"ShownThumbnailNeedsNoPhotoButton",
                     true,
                     [] { return status(kShort, 1); },
                     false,
                     {"details", "repost", "reply", "like"}},
        ControlsCase{"RepostOfAPicture",
                     false,
                     [] { return repost(kShort, status(kShort, 1, 9)); },
                     false,
                     {"photo", "details", "repost", "reply", "like"}},
        ControlsCase{
            "RepliesHiddenByTheList", true, [] { return status(kShort); }, true, {"repost", "reply", "like"}},
        ControlsCase{
            "RowThatCannotBeRepliedTo", true, [] { return std::make_shared<PliroLikeStatus>(); }, false, {}},
        ControlsCase{"Comment", false, [] { return comment(kShort, false); }, false, {"reply"}},
        ControlsCase{
            "CommentToAComment", false, [] { return comment(kShort, true); }, false, {"details", "reply"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A cell without a window is enough here: the like state is read when the status is set, and the
// control positions follow from a layout asked for by hand.
TEST(StatusCellControlsState, LikeShowsTheStatusAndControlsFollowTheLayout) {
    preferences(true, false);
    auto cell = KQStatusCell::create();
    auto s = status(kShort);
    s->setLiked(true);
    cell->setViewRepliesButtonHidden(false); // as the list does for every row
    cell->setStatus(s);
    EXPECT_TRUE(cell->likeButton()->isSelected());
    cell->setFrame(Rect(0, 0, 400, 90));
    cell->layoutIfNeeded();
    // Four buttons make 100, held 20 from the right edge, so x is 280. With y up, 62 plus the
    // height of 20 leaves 8 above the controls.
    EXPECT_EQ(cell->controls()->frame(), Rect(400 - 100 - 20, 90 - 28, 100, 20));
    EXPECT_EQ(cell->replyButton()->alpha(), 0.3);
    EXPECT_EQ(cell->likeButton()->alpha(), 1.0);
}

// --- rows in a window ---------------------------------------------------------------------

class StatusCellScreen : public ::testing::Test {
protected:
    // The preferences and the clock come before the window, so everything built inside it already
    // finds them.
    void SetUp() override {
        preferences(true, false);
        clock = foundation::VirtualClock::installNew();
        clock->advance(1'700'000'000 - clock->now());
        rows = std::make_unique<StatusRowsWindow>(420, 400);
    }
    void TearDown() override {
        // The window goes first. Work it left queued is then drained and the animator ticks once
        // more, all while the virtual clock is still installed; removing the clock earlier would
        // run these leftovers on another time.
        rows.reset();
        foundation::dispatch::drainForTests(5);
        toolkit::Animator::shared().tick();
        foundation::Clock::install(nullptr);
    }
    // Runs animation frames on the virtual clock and then settles the drawing. The default lasts
    // long enough for the hover fades to finish, so tests can compare an alpha with its end value.
    void animate(double seconds = 0.31) {
        uitest::runAnimationFrames(*clock, seconds);
        rows->settle();
    }
    void move(const QPoint &p) {
        QTest::mouseMove(rows->host(), p);
        rows->settle();
    }
    std::shared_ptr<PliroStatus> timed(const QString &text, int pics, uint64_t sid) {
        auto s = status(text, pics, sid);
        // 125 seconds back gives a text of whole minutes, 2 mins, which the seconds spent on
        // animations in a test do not easily change.
        s->setCreatedAt(int64_t(clock->now()) - 125);
        return s;
    }
    // Whether a rectangle of the row (cell coordinates, y up) holds any dark pixel.
    static bool inked(const QImage &image, const Rect &r) {
        // Dark means a lightness below 200 on Qt's scale of 0 to 255. The search ends at the first
        // such pixel.
        for (int y = int(r.minY()); y < int(r.maxY()); ++y)
            for (int x = int(r.minX()); x < int(r.maxX()); ++x)
                if (uitest::pixelUp(image, x, y).lightness() < 200) return true;
        return false;
    }
    // Reads the picture held by the row's layer. It is a null image as long as nothing has been
    // drawn.
    static QImage rowImage(KQStatusCell &cell) {
        auto contents = cell.contentView()->layer().contents();
        return contents ? contents->qimage() : QImage();
    }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::unique_ptr<StatusRowsWindow> rows;
};

// The time and the controls take turns. The time is part of the drawn picture, so it is checked
// through pixels, while the controls are views with an alpha.
TEST_F(StatusCellScreen, HoverShowsControlsAndDimsTheOtherButtons) {
    rows->show({timed(kLong, 0, 1), timed(kShort, 0, 2)});
    auto cell = rows->cell(0);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->controls()->alpha(), 0);
    const double h = cell->bounds().height();
    // A box of 50 by 20 at the top right, ending 20 from the right edge and 10 below the top.
    const Rect timeRect(cell->bounds().width() - 70, h - 30, 50, 20);
    EXPECT_TRUE(inked(rowImage(*cell), timeRect)) << "the time shows while the controls do not";

    move(rows->at(*cell, Point(200, 20)));
    EXPECT_TRUE(cell->isMouseInside());
    animate();
    EXPECT_EQ(cell->controls()->alpha(), 1);
    EXPECT_FALSE(inked(rowImage(*cell), timeRect)) << "no time while the controls show";

    move(rows->centre(*cell->replyButton()));
    animate();
    EXPECT_TRUE(cell->isMouseInSubView());
    // The button under the pointer keeps its alpha and the others drop to 0.4 of theirs: 0.3
    // becomes 0.12, and the like button's 1.0 becomes 0.4.
    EXPECT_DOUBLE_EQ(cell->replyButton()->alpha(), 0.3);
    EXPECT_DOUBLE_EQ(cell->retweetButton()->alpha(), 0.12);
    EXPECT_DOUBLE_EQ(cell->viewCommentButton()->alpha(), 0.12);
    EXPECT_DOUBLE_EQ(cell->likeButton()->alpha(), 0.4);
    uitest::saveTestPicture(rows->host()->renderImage());

    // Back on the row but off the buttons: the row's hover goes on and the dimming is undone.
    move(rows->at(*cell, Point(200, 20)));
    animate();
    EXPECT_TRUE(cell->isMouseInside());
    EXPECT_DOUBLE_EQ(cell->retweetButton()->alpha(), 0.3);
    EXPECT_DOUBLE_EQ(cell->likeButton()->alpha(), 1.0);

    // Below the table: the row lets go.
    move(QPoint(200, 390));
    animate();
    EXPECT_FALSE(cell->isMouseInside());
    EXPECT_EQ(cell->controls()->alpha(), 0);
}

// Each hover button shows its help text once the pointer rests on it; moving to the
// next button shows the next one.
TEST_F(StatusCellScreen, HoverButtonsShowTheirToolTips) {
    preferences(false, false); // a picture row gets the photo button
    rows->show({timed(kShort, 1, 1)});
    auto cell = rows->cell(0);
    ASSERT_TRUE(cell);
    move(rows->at(*cell, Point(200, 20)));
    animate();
    const std::pair<std::shared_ptr<toolkit::Button>, QString> cases[] = {
        {cell->viewPicButton(), QStringLiteral("View Photo")},
        {cell->viewCommentButton(), QStringLiteral("Show Details")},
        {cell->replyButton(), QStringLiteral("Reply")},
        {cell->retweetButton(), QStringLiteral("Retweet")},
        {cell->likeButton(), QStringLiteral("Like")},
    };
    for (const auto &[button, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        // A hidden button would make the pointer move below meaningless.
        ASSERT_FALSE(button->isHidden());
        move(rows->centre(*button));
        animate(0.1);
        // The text is compared too, because the tip of the previous button may still be on screen.
        EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text() == text) << "not before the delay";
        // Waits for the button's own delay on top of the 0.1 seconds already spent, so the total
        // is past it.
        animate(button->toolTipDelay());
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), text);
    }
    uitest::saveTestPicture(rows->host()->grab().toImage());
    // Tool tips are global in Qt; one left open could show up in the next test.
    windowinput::hideToolTips();
}

// A click on the like button leaves the row hovered, in contrast to the reply button in the next
// test. The pointer enters over the row's body first and then goes to the button, as a user's
// would.
TEST_F(StatusCellScreen, TheLikeReleaseKeepsTheHover) {
    rows->show({timed(kLong, 0, 1), timed(kShort, 0, 2)});
    auto cell = rows->cell(0);
    const QPoint inside = rows->at(*cell, Point(200, 20));
    move(inside);
    ASSERT_TRUE(cell->isMouseInside());
    move(rows->centre(*cell->likeButton()));
    animate();
    ASSERT_TRUE(cell->isMouseInside());
    QTest::mouseClick(rows->host(), Qt::LeftButton, {}, rows->centre(*cell->likeButton()));
    EXPECT_EQ(rows->list->likes, 1);
    EXPECT_TRUE(cell->isMouseInside());

    QTest::mouseClick(rows->host(), Qt::LeftButton, {}, rows->centre(*cell->replyButton()));
    EXPECT_EQ(rows->list->replies, 1);
}

// After a reply the row drops its hover and ignores moves within itself. The pointer has to leave
// the row before entering counts again; otherwise the controls would return at the slightest
// movement.
TEST_F(StatusCellScreen, AReplyClickEndsTheHoverUntilThePointerComesBack) {
    rows->show({timed(kLong, 0, 1), timed(kShort, 0, 2)});
    auto cell = rows->cell(0);
    // Taken before any hover: the button has its place even while its controls are transparent.
    const QPoint reply = rows->centre(*cell->replyButton());
    move(rows->at(*cell, Point(200, 20)));
    move(reply);
    animate();
    ASSERT_TRUE(cell->isMouseInside());
    QTest::mouseClick(rows->host(), Qt::LeftButton, {}, reply);
    EXPECT_EQ(rows->list->replies, 1);
    EXPECT_FALSE(cell->isMouseInside());
    // The pointer rests on the button: the controls stay away.
    move(reply + QPoint(1, 0));
    move(reply + QPoint(-1, 1));
    animate();
    EXPECT_FALSE(cell->isMouseInside());
    EXPECT_EQ(cell->controls()->alpha(), 0);
    // Out of the row and back: the hover returns.
    move(QPoint(200, 390));
    // Comes straight back to the button, and this alone brings the hover back.
    move(reply);
    animate();
    EXPECT_TRUE(cell->isMouseInside());
    EXPECT_EQ(cell->controls()->alpha(), 1);
}

// The status cell under a point of the host, if any.
std::shared_ptr<KQStatusCell> cellAt(toolkit::HostView &host, const QPoint &p) {
    const foundation::Point w(p.x(), host.height() - p.y());
    // The hit test may return a view nested in the row, so the search climbs through the
    // superviews until it meets a status cell. It ends with null outside the rows.
    for (auto v = host.rootView()->hitTest(w); v; v = v->superview())
        if (auto cell = std::dynamic_pointer_cast<KQStatusCell>(v)) return cell;
    return nullptr;
}

// Scrolling moves the rows while the pointer rests, so the hover would stay with a row that is no
// longer there. The test checks that a wheel event ends it at once and that the next pointer move
// gives it to whichever row is then underneath.
TEST_F(StatusCellScreen, TheWheelEndsTheHoverAndThePointerBringsItToTheRowNowUnderIt) {
    std::vector<std::shared_ptr<PliroBaseStatus>> list;
    // Long and short texts alternate, and twelve rows give the table something to scroll.
    for (int i = 0; i < 12; ++i)
        list.push_back(timed(i % 2 ? kLong : kShort, 0, uint64_t(i + 1)));
    rows->show(list);
    auto first = rows->cell(0);
    ASSERT_TRUE(first);
    const QPoint at = rows->at(*first, Point(200, first->bounds().height() - 30));
    move(at);
    animate();
    ASSERT_TRUE(first->isMouseInside());
    ASSERT_EQ(first->controls()->alpha(), 1);

    // A few notches towards the user: the list moves on, the hover ends at the first one.
    const auto offsetBefore = rows->table->contentOffset();
    for (int i = 0; i < 3; ++i) {
        // An empty pixel delta and an angle delta of 120 are what Qt reports for one notch of an
        // ordinary wheel.
        QWheelEvent notch(at, rows->host()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(rows->host(), &notch);
        // Checked before any animation runs: the flag falls with the event itself, and the fade
        // comes after.
        EXPECT_FALSE(first->isMouseInside()) << "notch " << i;
    }
    animate();
    ASSERT_NE(rows->table->contentOffset(), offsetBefore) << "the wheel scrolls the list";
    auto under = cellAt(*rows->host(), at);
    ASSERT_TRUE(under);
    ASSERT_NE(under, first) << "another row is under the pointer now";
    // Covers the row now under the pointer as well; scrolling alone must not give it the hover.
    for (const auto &cell : rows->table->visibleCells()) {
        auto c = std::static_pointer_cast<KQStatusCell>(cell);
        EXPECT_FALSE(c->isMouseInside());
        EXPECT_EQ(c->controls()->alpha(), 0);
    }

    // The pointer moves a little: the row under it takes the hover.
    move(at + QPoint(1, 0));
    animate();
    EXPECT_TRUE(under->isMouseInside());
    EXPECT_EQ(under->controls()->alpha(), 1);
    EXPECT_FALSE(first->isMouseInside());
    uitest::saveTestPicture(rows->host()->renderImage());

    // A small precise scroll that leaves the pointer on the same row ends its
    // hover too; it is back with the next move, without leaving the row first.
    const QPoint still = at + QPoint(1, 0);
    // Carries a pixel delta, as precise devices send, and is small enough to stay within the row.
    QWheelEvent nudge(still, rows->host()->mapToGlobal(still), QPoint(0, -8), QPoint(0, -24), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rows->host(), &nudge);
    EXPECT_FALSE(under->isMouseInside());
    animate();
    // Confirms the premise: if another row had come under the pointer, the checks that follow
    // would prove something else.
    ASSERT_EQ(cellAt(*rows->host(), still), under);
    EXPECT_EQ(under->controls()->alpha(), 0);
    move(still + QPoint(1, 0));
    animate();
    EXPECT_TRUE(under->isMouseInside());
    EXPECT_EQ(under->controls()->alpha(), 1);
}

// One press may start one drag, and not before the pointer has gone Qt's drag distance. Row 0 is a
// status with a web link; row 1 is a comment, which is dragged as text.
TEST_F(StatusCellScreen, PressAndMovePastTheThresholdDragsTheRowWithItsLinkAndPicture) {
    auto linked = timed(kShort, 0, 3800000594066630);
    auto replied = comment(QStringLiteral("a reply"), false);
    replied->setCreatedAt(linked->createdAt());
    rows->show({linked, replied});
    struct Drag {
        QList<QUrl> urls;
        QString text;
        QSize picture;
        QPoint hotSpot;
        Qt::DropActions actions;
    };
    std::vector<Drag> drags;
    // Takes the place of the real drag, which would wait for a drop. The values are copied out
    // during the call because the mime data belongs to the drag object.
    toolkit::DragRunner::setRunnerForTests([&](QDrag &drag, Qt::DropActions actions) {
        drags.push_back({drag.mimeData()->urls(), drag.mimeData()->text(), drag.pixmap().size(),
                         drag.hotSpot(), actions});
        if (drags.size() == 1 && drag.mimeData()->hasUrls()) uitest::saveTestPicture(drag.pixmap().toImage());
        return Qt::CopyAction;
    });
    struct Reset {
        // Runs on every way out, failed assertions included. The runner refers to the local list
        // of drags and must not outlive it; being declared later, this object is destroyed before
        // the list.
        ~Reset() { toolkit::DragRunner::setRunnerForTests({}); }
    } reset;

    const int threshold = QApplication::startDragDistance();
    for (qint64 row : {0, 1}) {
        SCOPED_TRACE(row);
        auto cell = rows->cell(row);
        ASSERT_TRUE(cell);
        // Measured 50 below the row's top, to the right of the avatar.
        const Point local(300, cell->bounds().height() - 50);
        const QPoint at = rows->at(*cell, local);
        drags.clear();
        QTest::mousePress(rows->host(), Qt::LeftButton, {}, at);
        // The distance comes from Qt and not from a constant, so two less and two more fall on
        // either side of it whatever the platform's setting.
        QTest::mouseMove(rows->host(), at + QPoint(threshold - 2, 0));
        EXPECT_TRUE(drags.empty()) << "not yet past the threshold";
        QTest::mouseMove(rows->host(), at + QPoint(threshold + 2, 1));
        // A further move with the button still down must not start a second drag.
        QTest::mouseMove(rows->host(), at + QPoint(threshold + 20, 5));
        QTest::mouseRelease(rows->host(), Qt::LeftButton, {}, at + QPoint(threshold + 20, 5));
        ASSERT_EQ(drags.size(), 1u) << "one drag for one press";
        const Drag &d = drags.front();
        if (row == 0) {
            EXPECT_EQ(d.urls, QList<QUrl>{linked->webLink()});
            EXPECT_EQ(d.text, linked->webLink().toString());
        } else {
            EXPECT_TRUE(d.urls.isEmpty());
            // Without a link the text is the author's screen name, a colon and the comment.
            EXPECT_EQ(d.text, QStringLiteral("commenter:a reply"));
        }
        EXPECT_EQ(d.actions, Qt::CopyAction);
        // The row's own picture, held where it was pressed.
        EXPECT_EQ(d.picture, QSize(int(cell->bounds().width()), int(cell->bounds().height())));
        // The hot spot counts from the top and the cell from the bottom, so the press at height -
        // 50 becomes 50.
        EXPECT_EQ(d.hotSpot, QPoint(300, 50));
        EXPECT_EQ(rows->list->userDetails, 0) << "a drag is no click";
    }
}

TEST_F(StatusCellScreen, AvatarClickOpensTheAuthor) {
    rows->show({timed(kShort, 0, 1)});
    auto cell = rows->cell(0);
    // Sits 10 from the left and, as height - 60 plus 50 is height - 10, also 10 from the top.
    EXPECT_EQ(cell->avatar()->frame(), Rect(10, cell->bounds().height() - 60, 50, 50));
    QTest::mouseClick(rows->host(), Qt::LeftButton, {}, rows->centre(*cell->avatar()));
    EXPECT_EQ(rows->list->userDetails, 1);
}

// The controller decides: like() asks it first, and the button toggles and animates when it
// returns true. The animation is looked up on the button's layer under the key "size".
TEST_F(StatusCellScreen, LikeToggleAndAnimationOnlyWhenTheControllerAgrees) {
    rows->show({timed(kShort, 0, 1)});
    auto cell = rows->cell(0);
    auto &animator = toolkit::Animator::shared();
    rows->list->acceptsLike = false;
    cell->like();
    EXPECT_FALSE(cell->likeButton()->isSelected());
    EXPECT_FALSE(animator.animation(&cell->likeButton()->layer(), QStringLiteral("size")));

    rows->list->acceptsLike = true;
    cell->like();
    EXPECT_TRUE(cell->likeButton()->isSelected());
    EXPECT_TRUE(animator.animation(&cell->likeButton()->layer(), QStringLiteral("size")));
    uitest::runAnimationFrames(*clock, 0.12);
    // The horizontal scale is close to its peak of 1.4 after 0.12 seconds. The tolerance allows
    // for frames that do not land exactly on the end.
    EXPECT_NEAR(cell->likeButton()->layer().transform().a, 1.4, 0.02);
    EXPECT_TRUE(animator.animation(&cell->likeButton()->layer(), QStringLiteral("size")))
        << "the spring follows";
    // Three seconds are ample for the spring to come to rest at the normal size.
    uitest::runAnimationFrames(*clock, 3);
    EXPECT_DOUBLE_EQ(cell->likeButton()->layer().transform().a, 1.0);

    cell->like(); // unliking plays nothing
    EXPECT_FALSE(cell->likeButton()->isSelected());
    EXPECT_FALSE(animator.animation(&cell->likeButton()->layer(), QStringLiteral("size")));
}

TEST_F(StatusCellScreen, BackgroundStylesAndTheFavouriteBadge) {
    auto plain = timed(kShort, 0, 1);
    auto mention = timed(kShort, 0, 2);
    mention->setMentionedMe(true);
    rows->show({plain, mention});
    // Compared near the bottom left corner, clear of the avatar, which starts 10 from the edge.
    const QImage a = rowImage(*rows->cell(0));
    const QImage b = rowImage(*rows->cell(1));
    EXPECT_NE(uitest::pixelUp(a, 5, 5), uitest::pixelUp(b, 5, 5)) << "a mention has its own background";

    // A favourite made elsewhere (another object of the same status) shows without a reload.
    const int w = a.width();
    // Close to the top right corner, where the favourite badge appears; the colour is kept to
    // compare after the change.
    const QColor cornerBefore = uitest::pixelUp(a, w - 3, a.height() - 12);
    // A separate object with the id of the plain status. The notification carries it, and the
    // row's own status has to take over its state by id, as the two are not the same object.
    auto elsewhere = status(kShort, 0, 1);
    elsewhere->setFavorited(true);
    foundation::NotificationCenter::defaultCenter().post(
        PliroStatusFavoriteStateDidChangeNotifiaction, nullptr,
        {{QStringLiteral("status"), foundation::toVariant(elsewhere)}});
    EXPECT_TRUE(plain->favorited());
    // The redraw has to finish before the row's picture is read again.
    rows->settle();
    const QImage after = rowImage(*rows->cell(0));
    EXPECT_NE(uitest::pixelUp(after, w - 3, after.height() - 12), cornerBefore);
}

// Counts the drawings that finished and those that gave up.
class CountingCell : public KQStatusCell {
public:
    using KQStatusCell::KQStatusCell;
    static std::shared_ptr<CountingCell> make() {
        // Constructs the subclass itself and calls setUp() on the finished object, so the cell is
        // complete before it is used.
        auto cell = std::make_shared<CountingCell>(QStringLiteral("counting"));
        cell->setUp();
        return cell;
    }
    void drawingDidFinishAsynchronously(bool asynchornously, bool success) override {
        // The base class is still called afterwards, so counting does not change how the cell
        // behaves.
        ++(success ? succeeded : abandoned);
        KQStatusCell::drawingDidFinishAsynchronously(asynchornously, success);
    }
    // Atomic, so that the counts hold even if a drawing reports from another thread.
    std::atomic<int> succeeded{0}, abandoned{0};
};

// Two redraws are queued while the queue is held, with a change of the status between them. The
// first has been overtaken by the time it runs and has to give up; if it delivered its picture,
// the row could show the old background.
TEST_F(StatusCellScreen, AnOvertakenDrawingNeverReachesTheLayer) {
    // The host's table loads at its first layout, and a reload draws its rows on the
    // main thread for a moment: that comes first.
    rows->settle();
    PUIAsyncDrawingView::setAsyncDrawingEnabled(true);
    auto s = timed(kShort, 0, 1);
    // Stands beside the table's rows, so no reload or reuse adds drawings to its counts.
    auto cell = CountingCell::make();
    cell->setFrame(Rect(0, 200, 420, 80));
    cell->setColumnIdentifier(QStringLiteral("column-test"));
    cell->setStatus(s);
    cell->content()->setAttributedText(PliroBaseStatusStatusListAdditions::attributedText(*s));
    rows->window->rootView()->addSubview(cell);
    rows->settle();
    const QColor plain = uitest::pixelUp(rowImage(*cell), 5, 5);
    // Drawings made up to here count as well, so the later check is for one more than this.
    const int drawnBefore = cell->succeeded;

    auto content = cell->contentView();
    uitest::HeldQueue held;
    content->setDrawingQueue(held.queue);
    content->setContentsChangedAfterLastDrawing(true);
    cell->redraw(); // the old look, overtaken before it runs
    s->setMentionedMe(true);
    content->setContentsChangedAfterLastDrawing(true);
    cell->redraw();
    // Releases both drawings at once, when the second redraw has already been asked for.
    held.open();
    rows->settle();
    EXPECT_EQ(cell->abandoned, 1);
    EXPECT_EQ(cell->succeeded, drawnBefore + 1);
    // The mention's background proves that the later drawing is the one shown.
    EXPECT_NE(uitest::pixelUp(rowImage(*cell), 5, 5), plain);
}

// The pictures belong to the quoted status, and the repost's row shows them in its grid. The
// positions come from the layout cache, so the views must agree with what was drawn.
TEST_F(StatusCellScreen, GridAndQuoteBarArePlacedAfterTheDrawing) {
    auto quoted = timed(kLong, 4, 10);
    auto r = repost(kShort, quoted, 11);
    r->setCreatedAt(quoted->createdAt());
    rows->show({r});
    auto cell = rows->cell(0);
    // The cache is kept by column, so this has to be the identifier that the window gave its
    // table.
    auto cache = r->layoutCacheWithIdentifier(QStringLiteral("column-test"));
    // Needed to convert the cached layout rectangles into cell coordinates.
    const double h = cell->bounds().height();
    EXPECT_FALSE(cell->imageContentView()->isHidden());
    EXPECT_EQ(cell->imageContentView()->frame(),
              KQStatusCell::cellRectFromLayoutRect(cache->imageContentViewFrame(), h));
    EXPECT_EQ(cell->imageContentView()->pictures(), quoted->pics());
    EXPECT_EQ(cell->imageContentView()->imageViews().size(), 4u);
    EXPECT_FALSE(cell->quoteButton()->isHidden());
    EXPECT_EQ(cell->quoteButton()->frame(), KQStatusCell::cellRectFromLayoutRect(cache->quoteLineFrame(), h));
    EXPECT_EQ(cell->content()->frame(), KQStatusCell::cellRectFromLayoutRect(cache->textFrame(), h));
    // The bar takes clicks a little beside itself.
    QTest::mouseClick(rows->host(), Qt::LeftButton, {},
                      rows->at(*cell->quoteButton(), Point(-4, cell->quoteButton()->bounds().height() / 2)));
    EXPECT_EQ(rows->list->quotedReplies, 1);
}

// What the row of a status looks like when drawn afresh.
QImage freshDrawing(const KQStatusCell &cell) {
    // Relies on the copy drawing at once: its picture is read straight after redraw(), with
    // nothing drained in between.
    auto copy = std::static_pointer_cast<KQStatusCell>(cell.copyCell());
    copy->redraw();
    auto contents = copy->contentView()->layer().contents();
    return contents ? contents->qimage() : QImage();
}

// Scrolls to the end so that cells change their status, then compares each visible row with a
// fresh drawing of the same status. Anything left over from the former status would show as a
// difference.
TEST_F(StatusCellScreen, ARowReusedForAnotherStatusShowsItsDrawingAndPictures) {
    // One line each and one row of tiles: every row has the same height.
    std::vector<std::shared_ptr<PliroBaseStatus>> list;
    // Rows 0 to 5 get 2, 3, 0, 3, 2 and 0 pictures, so a reused cell may have to fill, change or
    // hide its grid.
    for (int i = 0; i < 12; ++i)
        list.push_back(timed(QStringLiteral("row %1").arg(i), i % 3 == 2 ? 0 : 2 + i % 2, uint64_t(i + 1)));
    rows->show(list);
    auto first = rows->cell(0);
    ASSERT_TRUE(first);
    rows->table->scrollToRow(toolkit::IndexPath(0, 11), toolkit::TableView::ScrollPosition::ToVisible, false);
    rows->settle();
    const auto visible = rows->table->indexPathsForVisibleRows();
    ASSERT_GE(visible.size(), 2u);
    bool reused = false;
    for (const auto &p : visible) {
        SCOPED_TRACE(p.row);
        auto cell = rows->cell(p.row);
        ASSERT_TRUE(cell);
        reused = reused || cell == first;
        const auto &s = list.at(size_t(p.row));
        ASSERT_EQ(cell->status(), s);
        EXPECT_EQ(cell->imageContentView()->isHidden(), s->pics().empty());
        EXPECT_EQ(cell->imageContentView()->pictures(), s->pics());
        EXPECT_EQ(cell->imageContentView()->imageViews().size(), s->pics().size());
        EXPECT_EQ(rowImage(*cell), freshDrawing(*cell));
    }
    // Without this the test could pass with no cell reused at all.
    EXPECT_TRUE(reused);
}

TEST_F(StatusCellScreen, AfterAPushAndPopInTheColumnTheRowsKeepTheirDrawingAndGrid) {
    rows->show({timed(kShort, 2, 1), timed(kShort, 3, 2)});
    auto cell = rows->cell(1);
    ASSERT_TRUE(cell);
    // Kept to check at the end that the layer still holds this very object, which a new drawing
    // would replace.
    const auto drawn = cell->contentView()->layer().contents();
    // Pushed over: the list leaves the window; popped: it comes back and the
    // list lays its rows out again (its relayout).
    rows->table->removeFromSuperview();
    rows->window->rootView()->addSubview(rows->table);
    PUITableViewAdditions::pushNewRowsWithCount(*rows->table, 0);
    // The same cell must still serve the row, or the comparison with the earlier drawing would say
    // nothing.
    ASSERT_EQ(rows->cell(1), cell);
    // Loads stopped while the row was off the list start again.
    EXPECT_TRUE(cell->avatar()->loading() || cell->avatar()->loaded());
    for (const auto &tile : cell->imageContentView()->imageViews())
        EXPECT_TRUE(tile->loading() || tile->loaded());
    rows->settle();
    EXPECT_FALSE(cell->imageContentView()->isHidden());
    EXPECT_EQ(cell->imageContentView()->imageViews().size(), 3u);
    EXPECT_EQ(cell->contentView()->layer().contents(), drawn); // not drawn again
}

// A cell without a column identifier has no layout to draw from. It reports failure and logs a
// message, and the drawing is called directly to get at its result.
TEST_F(StatusCellScreen, MissingColumnDrawsNothing) {
    auto cell = KQStatusCell::create();
    cell->setFrame(Rect(0, 0, 300, 80));
    cell->setStatus(status(kShort));
    // Has to exist before the drawing, so that the message falls within the capture.
    foundation::LogCapture log;
    auto snapshot = cell->drawingSnapshot();
    QImage image(300, 80, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    toolkit::DrawingContext::setUpYUp(painter, 80, 1);
    toolkit::DrawingContext ctx(painter, 1);
    EXPECT_FALSE(cell->drawInContext(ctx, false, snapshot));
    EXPECT_TRUE(log.joined().contains(QStringLiteral("window identifier should NOT be nil")));
}

// Both forms of a row's drag data, without a mouse or a window: a status gives its link as URL and
// as text, and a comment gives the name and text with no URL.
TEST(StatusCellPasteboard, WebLinkOrNameAndText) {
    preferences(true, false);
    auto cell = KQStatusCell::create();
    auto s = status(QStringLiteral("hello"), 0, 3800000594066630);
    cell->setStatus(s);
    auto data = cell->dragMimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls(), QList<QUrl>{s->webLink()});
    EXPECT_EQ(data->text(), s->webLink().toString());
    // The same cell is given another status, so the data must follow the current one.
    cell->setStatus(comment(QStringLiteral("a reply"), false));
    EXPECT_EQ(cell->representedPasteboardObject(), QStringLiteral("commenter:a reply"));
    EXPECT_TRUE(cell->dragMimeData()->urls().isEmpty());
}

// A copy carries over the status, the time text, the column and the text content.
TEST(StatusCellCopy, TheCopyShowsTheSameRowAndDrawsAtOnce) {
    preferences(true, false);
    auto cell = KQStatusCell::create();
    cell->setFrame(Rect(0, 0, 300, 80));
    cell->setColumnIdentifier(QStringLiteral("c"));
    auto s = status(kShort);
    cell->setStatus(s);
    cell->setTimeText(QStringLiteral("5 mins"));
    cell->content()->setAttributedText(PliroBaseStatusStatusListAdditions::attributedText(*s));
    auto copy = std::dynamic_pointer_cast<KQStatusCell>(cell->copyCell());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->status(), s);
    EXPECT_EQ(copy->timeText(), QStringLiteral("5 mins"));
    EXPECT_EQ(copy->columnIdentifier(), QStringLiteral("c"));
    EXPECT_EQ(copy->content()->attributedText(), cell->content()->attributedText());
    // Drawing at once is what lets the picture of a copy be read right after a redraw, as
    // freshDrawing() does.
    EXPECT_FALSE(copy->contentView()->drawsAsynchornously());
}

} // namespace
