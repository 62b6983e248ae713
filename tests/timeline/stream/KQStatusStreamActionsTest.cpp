// The status actions of a stream screen: which row items are enabled, the copy
// text, clicks on topics, mentions and links, and, in a real window, the reply
// composer beside its row, the delete and authorization sheets hung from the
// row, the right arrow, and a reply chosen from a row's menu by input.

#include "Alert.h"
#include "Animator.h"
#include "CatalogueTestSupport.h"
#include "DocumentController.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "KQStatusMenuItems.h"
#include "Label.h"
#include "PMComposition.h"
#include "PMRepliesPreviewViewController.h"
#include "PMStatusAvatarView.h"
#include "PMStatusViewController.h"
#include "PUIActionDispatcher.h"
#include "PUIAttributedText.h"
#include "PUIAttributedTextRenderer.h"
#include "PUITableViewPinchPreviewController.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroCommentConversationStream.h"
#include "PliroLikeStatus.h"
#include "PliroTimelineStream.h"
#include "PopupMenus.h"
#include "StatusFixtures.h"
#include "StreamScreenHost.h"
#include "UserDefaults.h"
#include "WindowInput.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using foundation::Point;
using foundation::Rect;
using servicetest::waitFor;
using toolkit::IndexPath;

namespace {

// Catches URLs that would otherwise go to the desktop browser. QDesktopServices::setUrlHandler
// finds its target by slot name on a QObject, which is why the class needs Q_OBJECT and a public
// slot. Since it is declared in a .cpp file, its moc output has to be included at the end of that
// file.
class LinkRecorder : public QObject {
    Q_OBJECT
public:
    // Keeps the URLs in the order they were opened. Tests compare the whole list, so a link that
    // should have been refused shows up as an extra entry.
    QStringList opened;
public slots:
    // The name must stay equal to the string "open" given to setUrlHandler in SetUp. The match is
    // made at run time, so a rename would still compile and the list would then stay empty.
    void open(const QUrl &url) { opened << url.toString(); }
};

// A column that records what the screen pushes through it.
class ActionColumn : public streamtest::TestColumn {
public:
    // Keeps the controller without passing the call on to the base class, so the screen under test
    // stays on the column. The test's own screen goes in through push(), which is not recorded
    // here.
    void pushViewController(const std::shared_ptr<PUIViewController> &c, bool) override {
        pushed.push_back(c);
    }
    // Answers from a field so that a test can switch it. The screen asks it when placing the reply
    // composer: with false, composerPointForCell gives the zero point.
    bool isInMainStyleWindow() const override { return mainStyle; }
    // Records the kind of screen together with the name, so one comparison of `opened` covers
    // target, name and order. The name arrives without its marks: "#news#" is recorded as
    // "topic:news".
    bool pushTrendViewControllerWithTrendName(const QString &name,
                                              const std::shared_ptr<PliroAccount> &) override {
        opened << QStringLiteral("topic:") + name;
        return true;
    }
    // The mention's "@" is already gone here: "@alice" is recorded as "user:alice".
    bool pushUserViewControllerWithUsername(const QString &name,
                                            const std::shared_ptr<PliroAccount> &) override {
        opened << QStringLiteral("user:") + name;
        return true;
    }
    // Takes a user object where the mention's method takes a name. Its own prefix tells a click on
    // an avatar from a click on a mention, even if both lead to the same screen name.
    bool pushUserViewControllerWithUser(const std::shared_ptr<PliroUser> &user,
                                        const std::shared_ptr<PliroAccount> &) override {
        opened << QStringLiteral("author:") + user->screenName();
        return true;
    }
    // True by default, so that composers are placed beside their row. A test that needs false must
    // set it before asking for the composer's point.
    bool mainStyle = true;
    // Holds strong references, so a pushed screen can still be inspected after the key press that
    // created it has returned.
    std::vector<std::shared_ptr<PUIViewController>> pushed;
    QStringList opened;
};

// Notes the accounts for which authorization was requested and starts nothing. The sheet tests
// read the size of `authorized` to tell a confirmed sheet from a cancelled one.
class AuthorizingShell : public streamtest::RecordingShell {
public:
    void startSuperpowerAuthorizationForAccount(const std::shared_ptr<PliroAccount> &a) override {
        authorized.push_back(a);
    }
    std::vector<std::shared_ptr<PliroAccount>> authorized;
};

// A key window at a place on the screen with one recording column.
class ActionWindow {
public:
    // Makes the window key and reports the activation by hand before the column's view is added.
    // The column gets the window's size with its origin at zero, because its frame is relative to
    // the root view and not to the screen.
    ActionWindow(Rect frame) : height_(frame.height()) {
        window = toolkit::Window::create(frame);
        window->makeKeyAndOrderFront();
        window->widgetActivationChanged(true);
        column = std::make_shared<ActionColumn>();
        const Rect bounds(0, 0, frame.width(), frame.height());
        column->setInitialBounds(bounds);
        column->view()->setFrame(bounds);
        window->rootView()->addSubview(column->view());
    }
    // Takes the controllers off the column while their window still exists, and only then drops
    // the window. The loop relies on removeTop() shortening the stack by each call.
    ~ActionWindow() {
        while (!column->stack.empty())
            column->removeTop();
        window.reset();
    }
    // `screen` is set before the push, because cell() goes through it. On return the layout rounds
    // of settle() have run, so rows given to the screen directly can be fetched at once.
    void show(const std::shared_ptr<KQStatusStreamViewController> &s) {
        screen = s;
        column->push(s);
        settle();
    }
    // Alternates layout and queued work three times, since a block that runs in one round can ask
    // for a layout that only the next round does. It moves no virtual clock and waits for no
    // reply: tests use advance() and waitFor() for those.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            window->hostView()->prepareForComposition();
            foundation::dispatch::drainForTests(5);
        }
    }
    toolkit::HostView *host() const { return window->hostView(); }
    // Gives null when the table has no cell for the row, or one of another class, as the cast of a
    // null pointer is null too. A row far from the visible part has to be scrolled to first.
    std::shared_ptr<KQStatusCell> cell(qint64 row) const {
        return std::dynamic_pointer_cast<KQStatusCell>(screen->tableView()->cellForRow(IndexPath(0, row)));
    }
    QPoint centre(const toolkit::View &view) const {
        return pointIn(view, Point(view.bounds().width() / 2, view.bounds().height() / 2));
    }
    // Turns a view's point into the widget point that QTest expects. The toolkit counts y upwards
    // from the window's bottom, Qt downwards from its top: in a window 500 high, y 470 becomes 30.
    // The result is cut to whole pixels.
    QPoint pointIn(const toolkit::View &view, Point local) const {
        const Point w = view.convertPointToView(local, nullptr);
        return QPoint(int(w.x), int(height_ - w.y));
    }

    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<ActionColumn> column;
    std::shared_ptr<KQStatusStreamViewController> screen;

private:
    // The height at construction, used to flip y. If a test resized the window, points from
    // pointIn() would be off by the difference.
    double height_;
};

// Windows drawn where they stand on the screen (y up), saved as test-output/<suite>.<test>-<name>.png.
void saveWindows(const QString &name, const std::vector<std::shared_ptr<toolkit::Window>> &windows) {
    // Starts empty and takes the first window's frame as it is, so that the screen's zero point
    // does not count as part of the picture. Later frames only widen it.
    Rect all;
    for (const auto &w : windows)
        all = all.isEmpty() ? w->frame() : all.united(w->frame());
    QImage canvas(int(all.width()), int(all.height()), QImage::Format_ARGB32);
    canvas.fill(Qt::darkGray);
    QPainter painter(&canvas);
    for (const auto &w : windows) {
        // Lays the window out first, so that the picture shows the current state and not that of
        // the last pass.
        w->hostView()->prepareForComposition();
        const Rect f = w->frame();
        // Moves each frame into the canvas and flips y. With the canvas top at 560, a window
        // reaching up to 540 is drawn 20 below the upper edge. Later windows cover earlier ones,
        // so callers list them from back to front.
        painter.drawImage(QPointF(f.minX() - all.minX(), all.maxY() - f.maxY()),
                          w->hostView()->renderImage(1.0));
    }
    painter.end();
    // The file name comes from the running test, so this can only be called from inside one. Two
    // pictures of the same test need different names, or the second replaces the first.
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QDir().mkpath(QStringLiteral("test-output"));
    canvas.save(QStringLiteral("test-output/%1.%2-%3.png")
                    .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()), name));
}

// Filters the shared controller's documents, which outlive a single test. A composer left open
// would be counted by whoever asks next, so tests that count close theirs and the fixture's
// TearDown closes the rest. The order is the controller's, and back() is used as the newest.
std::vector<std::shared_ptr<PMComposition>> compositions() {
    std::vector<std::shared_ptr<PMComposition>> out;
    for (const auto &d : toolkit::DocumentController::sharedDocumentController().documents())
        if (auto c = std::dynamic_pointer_cast<PMComposition>(d)) out.push_back(c);
    return out;
}

// Builds an account by hand, without a server. The user ID decides which rows count as its own,
// and the superpower token is set only when `privileged`, so both conditions of the menu items can
// be varied separately.
std::shared_ptr<PliroAccount> plainAccount(uint64_t userID, bool privileged) {
    auto a = std::make_shared<PliroAccount>();
    a->setUser(statustest::user(QStringLiteral("me"), userID));
    a->setOAuth2Token(QStringLiteral("token"));
    if (privileged) a->setSuperpowerToken(QStringLiteral("privileged"));
    return a;
}

// Hands the rows to the screen directly, so nothing has to be loaded. Tests that create their own
// cell pass an empty list, because validation and copying read the status from the cell.
std::shared_ptr<KQStatusStreamViewController> screenWith(const std::shared_ptr<PliroAccount> &a,
                                                         PliroStatusList statuses) {
    auto screen = std::make_shared<KQStatusStreamViewController>();
    screen->setAccount(a);
    screen->setStatuses(std::make_shared<PliroStatusList>(std::move(statuses)));
    return screen;
}

// The action is carried in a dynamic property, which is where the screen looks for it; the item's
// text plays no part in that. The item has no parent, so the caller owns it.
std::unique_ptr<QAction> itemFor(const QString &action) {
    auto item = std::make_unique<QAction>();
    item->setProperty(KQStatusListViewController::kStatusActionProperty, action);
    return item;
}

// --- validation -----------------------------------------------------------------------------

struct ValidationCase {
    const char *name;
    const char *action;
    const char *row; // "status", "favourited", "comment", "reply" (a comment answering a comment), "like"
    // Decides the author's ID in rowOf: 42, the ID of the account in the validation test, or else
    // 9.
    bool own;
    // Whether the account has a superpower token, which the like and message items need.
    bool privileged;
    bool middlePicture;
    bool enabled;
    // Null leaves the text unchecked. The disabled FavoriteOfComment case expects "before", the
    // text set in advance, and so proves that a refused item keeps its title.
    const char *title = nullptr; // the favourite item's title when enabled
};

// Builds the row a case describes. "favourited" has no branch of its own: it falls through to an
// ordinary status and gets its flag afterwards, and so would a misspelt row name, only without the
// flag.
std::shared_ptr<PliroBaseStatus> rowOf(const ValidationCase &c) {
    const QString row = QString::fromLatin1(c.row);
    std::shared_ptr<PliroBaseStatus> s;
    if (row == QLatin1String("comment") || row == QLatin1String("reply"))
        s = statustest::comment(QStringLiteral("a comment"), row == QLatin1String("reply"));
    else if (row == QLatin1String("like"))
        s = std::make_shared<PliroLikeStatus>();
    else
        s = statustest::status(QStringLiteral("a status"));
    if (auto plain = std::dynamic_pointer_cast<PliroStatus>(s))
        plain->setFavorited(row == QLatin1String("favourited"));
    // 42 has to match the ID that the validation test gives to plainAccount, otherwise the "own"
    // cases would turn into cases of somebody else's row.
    s->setUser(statustest::user(QStringLiteral("author"), c.own ? 42 : 9));
    if (c.middlePicture) s->setMiddlePic(QStringLiteral("http://127.0.0.1:1/middle/1.jpg"));
    return s;
}

class StatusActionValidation : public ::testing::TestWithParam<ValidationCase> {};

// The screen has no rows at all: the verdict must come from the cell handed in, the item's action
// and the account. The text is set beforehand so that a title the screen leaves alone can be
// recognised.
TEST_P(StatusActionValidation, EnablesTheItemByStatusKindOwnerAndAuthorization) {
    const auto &c = GetParam();
    auto screen = screenWith(plainAccount(42, c.privileged), {});
    auto cell = KQStatusCell::create();
    cell->setStatus(rowOf(c));
    auto item = itemFor(QString::fromLatin1(c.action));
    item->setText(QStringLiteral("before"));
    EXPECT_EQ(screen->validateMenuItem(*item, *cell), c.enabled);
    if (c.title) {
        EXPECT_EQ(item->text(), QString::fromUtf8(c.title));
    }
}

// Fields are given by position, in the order of ValidationCase. Refused cases often switch the
// other conditions on, so that only the tested one can explain the result: ReplyToLike has the
// token, and UnknownAction has everything and is still off. The names become test names, so they
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusActionValidation,
    ::testing::Values(
        ValidationCase{"RepostOfStatus", "repost:", "status", false, false, false, true},
        ValidationCase{"RepostOfComment", "repost:", "comment", false, false, false, false},
        ValidationCase{"CopyOfComment", "copy:", "comment", false, false, false, false},
        ValidationCase{"WebPageOfLike", "viewOnWebPage:", "like", false, false, false, false},
        ValidationCase{"FavoriteTitle", "favoritePliro:", "status", false, false, false, true, "Favorite"},
        ValidationCase{"UnfavoriteTitle", "favoritePliro:", "favourited", false, false, false, true,
                       "Unfavorite"},
        ValidationCase{"FavoriteOfComment", "favoritePliro:", "comment", false, true, false, false, "before"},
        ValidationCase{"RepliesOfStatus", "viewReplies:", "status", false, false, false, true},
        ValidationCase{"RepliesOfLoneComment", "viewReplies:", "comment", false, false, false, false},
        ValidationCase{"RepliesOfCommentChain", "viewReplies:", "reply", false, false, false, true},
        ValidationCase{"ReplyToLike", "reply:", "like", false, true, false, false},
        ValidationCase{"ReplyToComment", "reply:", "comment", false, false, false, true},
        ValidationCase{"AuthorOfLike", "viewUserDetails:", "like", false, false, false, true},
        ValidationCase{"DeleteOwnStatus", "deletePliro:", "status", true, false, false, true},
        ValidationCase{"DeleteOwnComment", "deletePliro:", "comment", true, false, false, true},
        ValidationCase{"DeleteOthersStatus", "deletePliro:", "status", false, true, false, false},
        ValidationCase{"PhotoWithMiddlePicture", "viewPhoto:", "status", false, false, true, true},
        ValidationCase{"PhotoWithout", "viewPhoto:", "status", false, false, false, false},
        ValidationCase{"MessageWithAuthorization", "directMessageTo:", "comment", false, true, false, true},
        ValidationCase{"MessageWithout", "directMessageTo:", "status", false, false, false, false},
        ValidationCase{"LikeWithAuthorization", "like:", "status", false, true, false, true},
        ValidationCase{"LikeWithout", "like:", "status", false, false, false, false},
        ValidationCase{"LikeOfComment", "like:", "comment", false, true, false, false},
        ValidationCase{"UnknownAction", "viewPliroHelp:", "status", true, true, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StatusActions, TheFavoriteItemOfTheQuotedPictureAndAnEmptyRowCount) {
    auto screen = screenWith(plainAccount(42, true), {});
    auto cell = KQStatusCell::create();
    // This action is enabled even for a like in the table above, so its refusal here can only come
    // from the missing status.
    auto item = itemFor(QStringLiteral("viewUserDetails:"));
    EXPECT_FALSE(screen->validateMenuItem(*item, *cell)); // a cell without a status
    auto quoted = statustest::status(QStringLiteral("quoted"), 0, 5);
    quoted->setMiddlePic(QStringLiteral("http://127.0.0.1:1/middle/q.jpg"));
    // Only the quoted status was given a middle picture. The photo item being on shows that the
    // screen looks through a repost to the status it quotes.
    cell->setStatus(statustest::repost(QStringLiteral("look"), quoted));
    auto photo = itemFor(QStringLiteral("viewPhoto:"));
    EXPECT_TRUE(screen->validateMenuItem(*photo, *cell));
}

// --- copy ---------------------------------------------------------------------------------------

TEST(StatusActions, CopyPutsTheAuthorsLinesAndTheRepostedPicturesOnTheClipboard) {
    // Both statuses get pictures and different authors, so the copied text shows whose are used.
    // The two original image addresses belong to the reposted status.
    auto reposted = statustest::status(QStringLiteral("two pictures"), 2, 5);
    reposted->setUser(statustest::user(QStringLiteral("origin"), 11));
    reposted->pics()[0]->setOriginalImage(QStringLiteral("http://127.0.0.1:1/large/a.jpg"));
    reposted->pics()[1]->setOriginalImage(QStringLiteral("http://127.0.0.1:1/large/b.jpg"));
    auto repost = statustest::repost(QStringLiteral("look at this"), reposted, 6);
    // The repost's own picture must not turn up in the copied text, which lists just the two of
    // the reposted status.
    statustest::setPictures(*repost, statustest::makePictures(1, QStringLiteral("own")));
    auto comment = statustest::comment(QStringLiteral("no pictures"), false);

    auto screen = screenWith(plainAccount(42, false), {});
    auto cell = KQStatusCell::create();
    cell->setStatus(repost);
    screen->copyStatus(*cell);
    // The parts are joined by line breaks: author and text, a heading, the original author and
    // text, a second heading, then one picture address to a line. There is no break after the last
    // address.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("@writer: look at this\n转发：\n@origin: two pictures\n配图：\n"
                             "http://127.0.0.1:1/large/a.jpg\nhttp://127.0.0.1:1/large/b.jpg"));
    // The same cell is given another status, so the copy has to read the current one. The direct
    // call also skips validation: the "copy:" item is refused for a comment, yet copyStatus still
    // writes its text.
    cell->setStatus(comment);
    screen->copyStatus(*cell);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("@commenter: no pictures"));
    // The cell holds this same comment object, so removing its user takes effect without setting
    // the status again. The name becomes empty while "@" and the colon stay.
    comment->setUser(nullptr); // a row without author
    screen->copyStatus(*cell);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("@: no pictures"));
}

// --- links, mentions, topics ----------------------------------------------------------------------

class StatusActionsInColumn : public ::testing::Test {
protected:
    void SetUp() override {
        // URL handlers apply to the whole process. "javascript" is registered as well, not to
        // allow it, but so that an attempt to open such a link would land in `links` and fail the
        // comparison.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &links, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &links, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("javascript"), &links, "open");
    }
    void TearDown() override {
        // The handlers must go before `links` is destroyed with the fixture, or a URL opened by a
        // later test would be sent to a dead object.
        for (const char *scheme : {"http", "https", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        foundation::dispatch::drainForTests(5);
    }
    LinkRecorder links;
};

TEST_F(StatusActionsInColumn, TopicsMentionsAndLinksOpenTheirScreensOrTheBrowser) {
    ActionWindow w(Rect(100, 100, 400, 500));
    auto s =
        statustest::status(QStringLiteral("#A&B# by @bob see http://example.com/x and javascript:alert(1)"));
    w.show(screenWith(plainAccount(42, false), {s}));
    auto screen = w.screen;
    // The second argument picks the kind of range: 5 a topic, 3 a mention, 1 a link. The
    // javascript link comes with 1 and is still refused for its scheme, and the value with 2 opens
    // nothing, so five calls leave two screens and one URL.
    screen->openActiveRangeWithValue(QStringLiteral("#news#"), 5);
    screen->openActiveRangeWithValue(QStringLiteral("@alice"), 3);
    screen->openActiveRangeWithValue(QStringLiteral("http://example.com/a"), 1);
    screen->openActiveRangeWithValue(QStringLiteral("javascript:alert(1)"), 1);
    screen->openActiveRangeWithValue(QStringLiteral("whatever"), 2);
    EXPECT_EQ(w.column->opened, QStringList({"topic:news", "user:alice"}));
    EXPECT_EQ(links.opened, QStringList({"http://example.com/a"}));

    // The row's menu keeps each range's raw text: "&" is doubled only in the title.
    QMenu menu;
    screen->addMenuItemsForStatus(s, menu);
    QAction *topic = nullptr;
    // The item is looked up by its data, which holds the raw text. Its title would not match,
    // because a single "&" in a QAction's text marks a shortcut letter and is doubled to be shown.
    for (QAction *a : menu.actions())
        if (a->data().toString() == QStringLiteral("#A&B#")) topic = a;
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(topic->text(), QStringLiteral("#A&&B#"));
    auto cell = w.cell(0);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(screen->validateMenuItem(*topic, *cell));
    w.column->opened.clear();
    // Sent through the cell, as a chosen menu item is. The raw "#A&B#" must reach the column as
    // "A&B", with neither the marks nor the doubled character.
    cell->performMenuAction(*topic);
    EXPECT_EQ(w.column->opened, QStringList({"topic:A&B"}));

    // A click on the mention in the row's text, through the host.
    w.column->opened.clear();
    auto content = cell->content();
    const auto ranges = content->attributedText()->activeRanges();
    ASSERT_TRUE(ranges);
    // Clicks the middle of the first rectangle of the mention's range; flavor 3 is the mention, as
    // above. If no such range existed, no click would be made and the comparison with "user:bob"
    // below would fail.
    for (const auto &r : *ranges)
        if (r->rangeFlavor() == 3) {
            const auto rects = content->rectsForCharacterRange(r->rangeValue());
            ASSERT_FALSE(rects.empty());
            const Point local(rects.front().midX(), rects.front().midY());
            const Point inWindow = cell->convertPointToView(local, nullptr);
            // The same flip of y as in pointIn(), with 500 being the height of the window created
            // at the top of this test.
            const QPoint at(int(inWindow.x), int(500 - inWindow.y));
            QTest::mouseClick(w.host(), Qt::LeftButton, {}, at);
        }
    w.settle();
    EXPECT_EQ(w.column->opened, QStringList({"user:bob"}));

    // The avatar opens the author's screen.
    w.column->opened.clear();
    QTest::mouseClick(w.host(), Qt::LeftButton, {}, w.centre(*cell->avatar()));
    w.settle();
    EXPECT_EQ(w.column->opened, QStringList({"author:writer"}));

    // The avatar alone does: the name line, its text or its empty end, opens nothing.
    w.column->opened.clear();
    const Rect name = cell->name()->frame();
    // Two clicks on the same line: 4 points in from its left end, where the text begins, and 2
    // points before its right end, beyond a short name.
    windowinput::click(*cell, {}, Point(name.minX() + 4, name.midY()));
    windowinput::click(*cell, {}, Point(name.maxX() - 2, name.midY()));
    w.settle();
    EXPECT_TRUE(w.column->opened.isEmpty()) << w.column->opened.join(u',').toStdString();
}

TEST_F(StatusActionsInColumn, TheRightArrowOpensAStatusesRepliesAndACommentsChain) {
    ActionWindow w(Rect(100, 100, 400, 500));
    auto status = statustest::status(QStringLiteral("a status"), 0, 1);
    auto comment = statustest::comment(QStringLiteral("a reply"), true, 3);
    w.show(screenWith(plainAccount(42, false), {status, comment}));
    auto table = w.screen->tableView();
    // The arrows up and down stay the table's.
    table->selectRow(IndexPath(0, 1), false, toolkit::TableView::ScrollPosition::None);
    // Row 1 was selected, so Up has to land on row 0. The empty `pushed` afterwards shows that the
    // screen's own key handling did not react.
    QTest::keyClick(w.host(), Qt::Key_Up);
    EXPECT_EQ(*table->indexPathForSelectedRow(), IndexPath(0, 0));
    EXPECT_TRUE(w.column->pushed.empty());

    // With a status selected, Right pushes exactly one screen, and that screen must carry the same
    // status object and the same account as the row it came from.
    QTest::keyClick(w.host(), Qt::Key_Right);
    ASSERT_EQ(w.column->pushed.size(), 1u);
    auto replies = std::dynamic_pointer_cast<PMStatusViewController>(w.column->pushed[0]);
    ASSERT_TRUE(replies);
    EXPECT_EQ(replies->title(), QStringLiteral("Replies"));
    EXPECT_EQ(replies->status(), status);
    EXPECT_EQ(replies->account(), w.screen->account());

    table->selectRow(IndexPath(0, 1), false, toolkit::TableView::ScrollPosition::None);
    // For a comment the replies open in place: the count of pushed screens stays at 1 and the
    // pinch preview goes into expanded mode instead.
    QTest::keyClick(w.host(), Qt::Key_Right);
    EXPECT_EQ(w.column->pushed.size(), 1u);
    EXPECT_TRUE(w.screen->pinchPreviewController()->expandedMode());
    auto &pinch = *w.screen->pinchPreviewController();
    // A status previews its replies under a separator.
    auto statusPreview = std::dynamic_pointer_cast<PMRepliesPreviewViewController>(
        w.screen->pinchPreviewControllerViewControllerForCell(pinch, w.cell(0)));
    ASSERT_TRUE(statusPreview);
    EXPECT_EQ(statusPreview->title(), QStringLiteral("Replies"));
    EXPECT_EQ(statusPreview->status(), status);
    EXPECT_TRUE(statusPreview->needsSeparator());
    EXPECT_TRUE(w.screen->pinchPreviewControllerWillStartPreviewForCell(pinch, w.cell(0)));
    // The identifier is the row's status object itself, so a preview stays tied to its status and
    // not to a row number.
    EXPECT_EQ(w.screen->pinchPreviewControllerUniqueIdentifierForCell(pinch, w.cell(1)), comment);
    auto preview = w.screen->pinchPreviewControllerViewControllerForCell(pinch, w.cell(1));
    ASSERT_TRUE(preview);
    // A comment's preview is another stream screen, fed by the conversation stream, where a status
    // gets the replies preview checked above. The comment was created as an answer to another
    // comment, so it has a chain to show.
    auto chain = std::dynamic_pointer_cast<KQStatusStreamViewController>(preview);
    ASSERT_TRUE(chain);
    EXPECT_TRUE(std::dynamic_pointer_cast<PliroCommentConversationStream>(chain->statusStream()));
}

TEST_F(StatusActionsInColumn, TheStatusMenuActsOnTheSelectedRowThroughTheResponderChain) {
    ActionWindow w(Rect(100, 100, 400, 500));
    auto favourite = statustest::status(QStringLiteral("liked a lot"), 0, 1);
    favourite->setFavorited(true);
    auto comment = statustest::comment(QStringLiteral("a comment"), false, 3);
    w.show(screenWith(plainAccount(42, false), {favourite, comment}));
    // The dispatcher finds its target through the responder chain, so the screen has to be first
    // responder before the items are validated or sent.
    ASSERT_TRUE(w.screen->becomeFirstResponder());
    QMenu menu;
    std::map<QString, QAction *> items;
    // Builds the items from the shared table, keyed by action. Looking up an action that the table
    // lacks would insert a null pointer into the map, so the names used below must exist there.
    for (const auto &entry : KQStatusMenuItems::items()) {
        QAction *item = KQStatusMenuItems::makeAction(entry, &menu);
        item->setObjectName(entry.action);
        items[entry.action] = item;
    }
    // Nothing selected: every item is off.
    EXPECT_FALSE(PUIActionDispatcher::validate(*items["copy:"]));

    w.screen->tableView()->selectRow(IndexPath(0, 0), false, toolkit::TableView::ScrollPosition::None);
    EXPECT_TRUE(PUIActionDispatcher::validate(*items["favoritePliro:"]));
    EXPECT_EQ(items["favoritePliro:"]->text(), QStringLiteral("Unfavorite"));
    // The account was made without a superpower token, which is enough to switch the like item off
    // even on an ordinary status.
    EXPECT_FALSE(PUIActionDispatcher::validate(*items["like:"]));
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(PUIActionDispatcher::sendAction(QStringLiteral("copy:"), items["copy:"]));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("@writer: liked a lot"));

    // A comment cannot be copied: the item is checked again before it runs.
    w.screen->tableView()->selectRow(IndexPath(0, 1), false, toolkit::TableView::ScrollPosition::None);
    EXPECT_FALSE(PUIActionDispatcher::validate(*items["copy:"]));
    // Sent although validation has just refused it. The clipboard still holding the first row's
    // text shows that nothing ran.
    PUIActionDispatcher::sendAction(QStringLiteral("copy:"), items["copy:"]);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("@writer: liked a lot"));
    PUIActionDispatcher::sendAction(QStringLiteral("viewUserDetails:"), items["viewUserDetails:"]);
    EXPECT_EQ(w.column->opened, QStringList({"author:commenter"}));
}

// --- in a real window against the stand-in -------------------------------------------------------

class StatusActionsWindow : public servicetest::CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function. Without this check
        // the lines below would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        // Time stands still from here unless a test moves it. advance() takes a difference, so the
        // current value is subtracted to arrive at the same fixed time however the new clock
        // started.
        clock = foundation::VirtualClock::installNew();
        clock->advance(1424700000 - clock->now());
        Pliro::sharedPliro()->addAccountPostsNotification(account, false);
    }
    void TearDown() override {
        // Walks over a copy of the list, because closing a document can remove it from the
        // controller's own list during the loop.
        for (const auto &d : std::vector(toolkit::DocumentController::sharedDocumentController().documents()))
            d->close();
        foundation::dispatch::drainForTests(5);
        // What the closed screen saved (reading position, last status seen) stays out
        // of later tests, whose stand-in hands out the same status IDs again.
        if (account) {
            // The keys are asked of the account's stream, so this has to come before the shared
            // Pliro instance is reset. The account can be null when SetUp stopped early.
            auto stream = account->timelineStream();
            foundation::UserDefaults::standard().removeObject(stream->autosaveName());
            foundation::UserDefaults::standard().removeObject(stream->viewedMostRecentIDKey());
        }
        Pliro::resetSharedForTests();
        // Takes the virtual clock off again, after the objects that used it and before the base
        // class cleans up, in the reverse order of SetUp.
        foundation::Clock::install(nullptr);
        CatalogueTest::TearDown();
    }
    // Plays the animation frames of the given span on the virtual clock, so an animation of 0.4
    // seconds costs no such wait.
    void advance(double seconds) { uitest::runAnimationFrames(*clock, seconds); }
    // The demo timeline, its newest row being `ownText` of the demo user.
    void open(ActionWindow &w, const std::string &ownText = "my own words") {
        // Added before the stream is attached, so that the first load already brings it as the
        // newest row. Callers rely on row 0 being the demo user's own.
        server.addStatus(server.demoUserId(), ownText);
        auto screen = std::make_shared<KQStatusStreamViewController>();
        screen->setAccount(account);
        screen->setStatusStream(account->timelineStream());
        // Opened at the top, whatever an earlier test left as the reading position.
        foundation::UserDefaults::standard().removeObject(screen->statusStream()->autosaveName());
        w.show(screen);
        auto stream = screen->concreteStatusStream();
        // The load is real traffic to the test server and is waited for. A failed assertion here
        // leaves only open(), not the test that called it, which is why callers go on to check the
        // cell they fetch.
        ASSERT_TRUE(waitFor([&] { return stream->hasData() && !stream->isLoadingNewer(); }));
        advance(0.1);
        w.settle();
        // Guarantees rows 0 to 2. A test that uses a later row has to check for its cell itself.
        ASSERT_GT(w.screen->tableView()->numberOfRowsInSection(0), 2);
    }
    // Counts the requests recorded so far whose path contains the fragment. The count grows over
    // the whole test, so a second request of the same kind is awaited as 2, not as 1.
    size_t requestsTo(const std::string &fragment) {
        size_t n = 0;
        for (const auto &r : server.requests())
            if (r.path.find(fragment) != std::string::npos) ++n;
        return n;
    }
    // Gives null when the window has no sheet. The caller shares ownership of the alert, and the
    // tests hand it on or drop it before the sheet is answered.
    std::shared_ptr<toolkit::Alert> sheetOf(ActionWindow &w) {
        auto sheet = w.window->attachedSheet();
        return sheet ? toolkit::Alert::alertOfWindow(*sheet) : nullptr;
    }

    std::shared_ptr<foundation::VirtualClock> clock;
    AuthorizingShell shell;
};

TEST_F(StatusActionsWindow, AReplyOpensBesideItsRowOnEitherHalfOfTheScreen) {
    // A small window made only to learn the screen's frame; it is gone at the end of the
    // statement.
    const Rect screenFrame = toolkit::Window::create(Rect(0, 0, 10, 10))->screenFrame();
    for (const bool left : {true, false}) {
        SCOPED_TRACE(left ? "left half" : "right half");
        // 420 is the window's width of 400 plus a margin of 20, so both passes keep the same
        // distance from their edge of the screen.
        const double x = left ? screenFrame.minX() + 20 : screenFrame.maxX() - 420;
        ActionWindow w(Rect(x, 40, 400, 500));
        open(w);
        auto cell = w.cell(1);
        ASSERT_TRUE(cell);
        const Rect row = cell->frameOnScreen();
        cell->reply();
        w.settle();
        auto all = compositions();
        ASSERT_EQ(all.size(), 1u);
        auto composition = all.front();
        EXPECT_EQ(composition->type(), 1);
        EXPECT_EQ(composition->replyToStatus(), cell->status());
        auto window = composition->controller()->composeWindow();
        EXPECT_TRUE(window->shouldShowNipple());
        // Direction 0 goes with a composer to the right of its row, 1 with one to the left.
        EXPECT_EQ(window->nippleDirection(), left ? 0 : 1);
        const Rect f = window->frame();
        EXPECT_DOUBLE_EQ(f.maxY(), row.maxY());
        // On the left half the composer begins 30 after the row's right end. On the right half its
        // left edge lies 325 + 30 = 355 before the row's left end: its width and the same gap.
        EXPECT_DOUBLE_EQ(f.minX(), left ? row.maxX() + 30 : row.minX() - 325 - 30);
        EXPECT_EQ(composition->controller()->account(), account);
        // Closed within the pass, because the next one expects to find exactly one composition
        // again.
        composition->close();
        foundation::dispatch::drainForTests(5);
    }
    // Outside the program's column windows the composer opens at the zero point.
    ActionWindow w(Rect(100, 40, 400, 500));
    // Set before the screen is shown. Compare the loop above, where the same kind of row gives a
    // place beside it.
    w.column->mainStyle = false;
    open(w);
    EXPECT_EQ(w.screen->composerPointForCell(*w.cell(0)), Point());
}

// A right click on the row through the host, then the enabled item of that title chosen
// by the keyboard; false when the menu had no such item.
bool chooseFromRowMenu(ActionWindow &w, KQStatusCell &cell, const QString &title,
                       std::optional<QPoint> at = std::nullopt) {
    // Written from inside the menu's callback, which runs while the click below is being handled,
    // and read once the window has settled.
    bool chosen = false;
    // The watch has to exist before the click, since the menu opens as part of it. Making the item
    // active and pressing Return takes the path of a real choice; a disabled item of the same
    // title is passed over and leaves the result false.
    popupmenus::NextMenu watch([&](QMenu &menu) {
        for (QAction *a : menu.actions())
            if (a->text() == title && a->isEnabled()) {
                menu.setActiveAction(a);
                QTest::keyClick(&menu, Qt::Key_Return);
                chosen = true;
                return;
            }
    });
    // `at` is for rows taller than the window, whose centre would fall outside it.
    QTest::mouseClick(w.host(), Qt::RightButton, {}, at ? *at : w.centre(cell));
    w.settle();
    return chosen;
}

TEST_F(StatusActionsWindow, ARightClickedRowsReplyOpensTheComposerBesideItWithItsPointer) {
    ActionWindow w(Rect(40, 40, 400, 500));
    open(w);
    auto cell = w.cell(1);
    ASSERT_TRUE(cell);
    ASSERT_TRUE(chooseFromRowMenu(w, *cell, QStringLiteral("Reply")));
    auto all = compositions();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front()->replyToStatus(), cell->status());
    auto window = all.front()->controller()->composeWindow();
    // Lets the composer's opening run on the virtual clock before its place is compared with the
    // row's.
    advance(0.5);
    w.settle();
    EXPECT_DOUBLE_EQ(window->frame().maxY(), cell->frameOnScreen().maxY());
    EXPECT_DOUBLE_EQ(window->frame().minX(), cell->frameOnScreen().maxX() + 30);
    ASSERT_TRUE(window->nipple());
    EXPECT_TRUE(window->nipple()->isVisible());
    // The pointer is a window of its own, so it is listed separately, and last, to be drawn on top
    // of the composer.
    saveWindows(QStringLiteral("composer"), {w.window, window, window->nipple()});
}

// The keyboard's context-menu keys on the selected row: its menu opens at the row, as a
// right click on it opens it, and its lines act on that row.
TEST_F(StatusActionsWindow, TheMenuKeyAndShiftF10OpenTheSelectedRowsMenuAtTheRow) {
    ActionWindow w(Rect(40, 40, 400, 500));
    open(w);
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{"Menu", Qt::Key_Menu, Qt::NoModifier}, {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier}};
    // Presses one key and reports what the next menu did. An empty `choose` means that no menu is
    // expected; otherwise the watch demands one and picks the enabled item with that title. The
    // callback fills `seen`, which is returned by value after the events have run.
    const auto popupAfter = [&](const auto &key, const QString &choose) {
        struct Seen {
            bool shown = false;
            QRect geometry;
            bool chosen = false;
        } seen;
        // With no row selected no menu opens: the watch ends with this step.
        popupmenus::NextMenu watch(
            [&](QMenu &menu) {
                seen.shown = true;
                // Read while the menu is open, because choosing an item closes it.
                seen.geometry = menu.geometry();
                for (QAction *a : menu.actions())
                    if (a->text() == choose && a->isEnabled()) {
                        menu.setActiveAction(a);
                        QTest::keyClick(menu.windowHandle(), Qt::Key_Return);
                        seen.chosen = true;
                        return;
                    }
            },
            choose.isEmpty() ? popupmenus::NextMenu::Expect::MayNotOpen
                             : popupmenus::NextMenu::Expect::MustOpen);
        windowinput::keyInto(*w.window, key.key, key.modifiers);
        w.settle();
        QCoreApplication::processEvents();
        return seen;
    };
    // No row selected yet: the keys open nothing.
    for (const auto &key : keys) {
        SCOPED_TRACE(key.name);
        EXPECT_FALSE(popupAfter(key, QString()).shown);
    }
    // With nothing selected the first Down goes to row 0 and the second to row 1.
    windowinput::keyInto(*w.window, Qt::Key_Down);
    windowinput::keyInto(*w.window, Qt::Key_Down);
    ASSERT_EQ(w.screen->tableView()->indexPathForSelectedRow(), IndexPath(0, 1));
    auto cell = w.cell(1);
    ASSERT_TRUE(cell);
    const Rect row = cell->convertRectToView(cell->bounds(), nullptr);
    // Converts the row to global Qt coordinates. Its upper edge is maxY in the toolkit's system,
    // so the widget's height minus maxY is the top of the rectangle.
    const QRect rowOnScreen(
        w.host()->mapToGlobal(QPoint(int(row.minX()), int(w.host()->height() - row.maxY()))),
        QSize(int(row.width()), int(row.height())));
    for (const auto &key : keys) {
        SCOPED_TRACE(key.name);
        // Counted anew for each key, so that the check is for one more composition and not for a
        // fixed total.
        const size_t before = compositions().size();
        const auto seen = popupAfter(key, QStringLiteral("Reply"));
        ASSERT_TRUE(seen.shown);
        // Only the menu's upper left corner has to lie in the row; the menu itself may reach far
        // beyond it.
        EXPECT_TRUE(rowOnScreen.contains(seen.geometry.topLeft()))
            << "menu at " << seen.geometry.x() << "," << seen.geometry.y();
        ASSERT_TRUE(seen.chosen);
        auto all = compositions();
        ASSERT_EQ(all.size(), before + 1);
        EXPECT_EQ(all.back()->replyToStatus(), cell->status());
        all.back()->close();
        foundation::dispatch::drainForTests(5);
    }
}

// Texts far beyond what the service allows: the row draws a bounded prefix, the
// model and "Copy" keep the whole text.
TEST_F(StatusActionsWindow, AHugeStatusShowsABoundedRowAndCopiesWhole) {
    // Repeats the phrase until the text has passed 300,000 characters, so the real length is a
    // little above that. The checks use the string's own size and not the round number.
    std::string linked;
    while (linked.size() < 300000)
        linked += "see http://t.pliro.example/abcDEF1 @pliro_demo #topic# and ";
    const std::string unbroken(1000000, 'x');
    // Newest first: the unbroken text on top, the linked one below it.
    server.addStatus(server.demoUserId(), linked);
    ActionWindow w(Rect(40, 40, 400, 500));
    open(w, unbroken);
    saveWindows(QStringLiteral("huge-rows"), {w.window});
    const struct {
        const char *name;
        qint64 row;
        // A reference, so the large strings are not copied into the table; they must outlive it,
        // as the two locals above do.
        const std::string &text;
    } cases[] = {{"a million characters without a break", 0, unbroken},
                 {"300,000 with links and mentions", 1, linked}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The first row alone is taller than the window, so the second has no visible cell until
        // it is scrolled to.
        w.screen->tableView()->scrollToRow(IndexPath(0, c.row), toolkit::TableView::ScrollPosition::Top,
                                           false);
        w.settle();
        auto cell = w.cell(c.row);
        ASSERT_TRUE(cell);
        const QString full = QString::fromStdString(c.text);
        ASSERT_EQ(cell->status()->text().size(), full.size());
        const auto drawn = cell->content()->attributedText()->attributedString();
        ASSERT_TRUE(drawn);
        // The one extra character is the ellipsis, U+2026, that marks the cut and is checked next.
        EXPECT_LE(drawn->length(), PUIAttributedText::kMaximumDisplayedLength + 1);
        EXPECT_TRUE(drawn->string().endsWith(QChar(0x2026)));
        // The row is a few screens tall at most, not thousands.
        EXPECT_LT(cell->bounds().height(), 5000);

        QGuiApplication::clipboard()->clear();
        // The row is taller than the window: clicked near its top.
        const Point nearTop(cell->bounds().width() / 2, cell->bounds().height() - 30);
        ASSERT_TRUE(chooseFromRowMenu(w, *cell, QStringLiteral("Copy"), w.pointIn(*cell, nearTop)));
        // Compared inside EXPECT_TRUE on purpose of size: EXPECT_EQ would print both texts on a
        // failure, up to a million characters each.
        EXPECT_TRUE(QGuiApplication::clipboard()->text() == QStringLiteral("@pliro_demo: ") + full);
    }
}

TEST_F(StatusActionsWindow, TheMenusLikeDoesNotAnimateTheButtonsDoes) {
    ActionWindow w(Rect(40, 40, 400, 500));
    open(w);
    auto &animator = toolkit::Animator::shared();
    // Three different rows are liked in this test, by menu, by the shell's item and by the button,
    // so no like meets a status that was already liked here.
    auto byMenu = w.cell(1), byButton = w.cell(2);
    ASSERT_TRUE(byMenu && byButton);
    auto menuStatus = std::dynamic_pointer_cast<PliroStatus>(byMenu->status());
    ASSERT_TRUE(menuStatus && !menuStatus->liked());
    ASSERT_TRUE(chooseFromRowMenu(w, *byMenu, QStringLiteral("Like")));
    EXPECT_TRUE(menuStatus->liked());
    EXPECT_TRUE(byMenu->likeButton()->isSelected()); // the button shows the state
    // The animation is looked up on the button's layer under "size", right after the choice and
    // before the clock is moved, so it could not have ended in the meantime.
    EXPECT_FALSE(animator.animation(&byMenu->likeButton()->layer(), QStringLiteral("size")));
    ASSERT_TRUE(waitFor([&] { return requestsTo("attitudes") == 1; }));
    // The shell's item (Ctrl+L) on the selected row: the same.
    auto bySelection = w.cell(3);
    ASSERT_TRUE(bySelection);
    w.screen->tableView()->selectRow(IndexPath(0, 3), false, toolkit::TableView::ScrollPosition::None);
    // With no sender, the action applies to the table's selected row. It must change the button's
    // state without the animation, like the row's menu.
    w.screen->performAction(QStringLiteral("like:"), nullptr);
    EXPECT_TRUE(bySelection->likeButton()->isSelected());
    EXPECT_FALSE(animator.animation(&bySelection->likeButton()->layer(), QStringLiteral("size")));
    ASSERT_TRUE(waitFor([&] { return requestsTo("attitudes") == 2; }));

    // The button is hidden until the pointer is over the row. The clock has to run for it to
    // appear, and a click sent earlier would miss it.
    windowinput::moveOver(w.host(), w.centre(*byButton));
    advance(0.4);
    w.settle();
    ASSERT_FALSE(byButton->likeButton()->isHidden());
    QTest::mouseClick(w.host(), Qt::LeftButton, {}, w.centre(*byButton->likeButton()));
    EXPECT_TRUE(byButton->likeButton()->isSelected());
    EXPECT_TRUE(animator.animation(&byButton->likeButton()->layer(), QStringLiteral("size")));
    ASSERT_TRUE(waitFor([&] { return requestsTo("attitudes") == 3; }));
}

TEST_F(StatusActionsWindow, DeleteAsksInASheetHungFromTheRowAndDeletesAfterTheDefaultButton) {
    ActionWindow w(Rect(40, 40, 400, 500));
    open(w, "delete me");
    auto table = w.screen->tableView();
    auto own = w.cell(0);
    auto other = w.cell(1);
    ASSERT_TRUE(own && other);
    ASSERT_EQ(own->status()->text(), QStringLiteral("delete me"));
    ASSERT_NE(other->status()->user()->userID(), server.demoUserId());

    // The shell's Delete item is validated before it runs: nothing for another's row.
    table->selectRow(IndexPath(0, 1), false, toolkit::TableView::ScrollPosition::None);
    // Row 1 belongs to another user, as asserted above. The missing sheet shows that performAction
    // validates first and does not rely on the menu having done so.
    w.screen->performAction(QStringLiteral("deletePliro:"), nullptr);
    EXPECT_FALSE(w.window->attachedSheet());

    table->selectRow(IndexPath(0, 0), false, toolkit::TableView::ScrollPosition::None);
    w.screen->performAction(QStringLiteral("deletePliro:"), nullptr);
    auto alert = sheetOf(w);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->messageText(), QStringLiteral("Delete Pliro?"));
    EXPECT_EQ(alert->defaultButtonTitle(), QStringLiteral("Delete"));
    EXPECT_EQ(alert->alternateButtonTitle(), QStringLiteral("Cancel"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("delete me"));
    EXPECT_EQ(alert->icon(), own->avatar()->image());
    // The sheet hangs from a rectangle without height along the row's upper edge, in window
    // coordinates: a row from y 400 to 470 gives a rectangle at y 470 with height 0.
    const Rect rowInWindow = own->convertRectToView(own->bounds(), nullptr);
    EXPECT_EQ(KQStatusStreamViewController::sheetRectForCell(*own),
              Rect(rowInWindow.x(), rowInWindow.maxY(), rowInWindow.width(), 0));
    // The sheet's top edge is the row's top, centred on it.
    const Rect sheet = w.window->attachedSheet()->frame();
    const Rect row = own->frameOnScreen();
    EXPECT_NEAR(sheet.maxY(), row.maxY(), 1);
    EXPECT_NEAR(sheet.midX(), row.midX(), 1);
    saveWindows(QStringLiteral("delete-sheet"), {w.window, w.window->attachedSheet()});

    // Taken before the row's status is exchanged, because afterwards the cell would answer with
    // the other one's ID.
    const uint64_t id = own->status()->sid();
    const size_t before = server.requests().size();
    // The row may show another status by the time the sheet ends: the asked one goes.
    own->setStatus(other->status());
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), toolkit::Alert::DefaultReturn));
    ASSERT_TRUE(waitFor([&] { return requestsTo("statuses/destroy") > 0; }));
    bool sentTheID = false;
    auto requests = server.requests();
    // Only requests made after the sheet opened are searched, so an ID sent while loading cannot
    // satisfy the check.
    for (size_t i = before; i < requests.size(); ++i)
        for (const auto &[key, value] : requests[i].form)
            if (key == "id" && value == std::to_string(id)) sentTheID = true;
    EXPECT_TRUE(sentTheID);
    auto stream = w.screen->concreteStatusStream();
    // The request alone is not enough: the status must also leave the stream, which happens once
    // the reply has been handled.
    ASSERT_TRUE(waitFor([&] { return stream->statuseIndexByID(id) == PliroStream::NotFound; }));
    w.settle();
    EXPECT_NE(w.screen->statusAtIndexPath(IndexPath(0, 0))->sid(), id);
}

TEST_F(StatusActionsWindow, CancellingTheDeleteSheetSendsNothing) {
    ActionWindow w(Rect(40, 40, 400, 500));
    open(w);
    auto own = w.cell(0);
    ASSERT_TRUE(own);
    own->deletePliro();
    auto alert = sheetOf(w);
    ASSERT_TRUE(alert);
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), toolkit::Alert::AlternateReturn));
    // Gives a wrongly queued request the chance to go out before the count is checked; without it,
    // zero would prove little.
    foundation::dispatch::drainForTests(20);
    EXPECT_EQ(requestsTo("destroy"), 0u);
    EXPECT_FALSE(w.window->attachedSheet());
}

TEST_F(StatusActionsWindow, ALikeWithoutAuthorizationAsksForItAndLeavesTheButton) {
    // The token is taken away before the screen opens, so the like button has to ask for
    // authorization instead of sending the like.
    account->setSuperpowerToken(QString());
    ActionWindow w(Rect(40, 40, 400, 500));
    open(w);
    auto cell = w.cell(1);
    ASSERT_TRUE(cell);
    const struct {
        const char *name;
        int button;
        // The total after the case, not the case's own share, because the shell's list keeps
        // growing. The cancelled case expects 0 and therefore has to come first.
        size_t authorized;
    } cases[] = {{"cancelled", toolkit::Alert::AlternateReturn, 0},
                 {"authorized", toolkit::Alert::DefaultReturn, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        windowinput::moveOver(w.host(), w.centre(*cell));
        advance(0.4);
        w.settle();
        ASSERT_FALSE(cell->likeButton()->isHidden());
        // Compared once the sheet is up: the button must not show a like that was never sent.
        const bool before = cell->likeButton()->isSelected();
        QTest::mouseClick(w.host(), Qt::LeftButton, {}, w.centre(*cell->likeButton()));
        w.settle();
        auto alert = sheetOf(w);
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->messageText(), QStringLiteral("Superpower Authorize Required"));
        EXPECT_EQ(alert->defaultButtonTitle(), QStringLiteral("Authorize Superpower"));
        EXPECT_EQ(alert->alternateButtonTitle(), QStringLiteral("Cancel"));
        EXPECT_EQ(
            alert->informativeText(),
            QStringLiteral(
                "You need authorize superpower to use this function, would you like to authorize now?"));
        EXPECT_EQ(cell->likeButton()->isSelected(), before);
        EXPECT_EQ(requestsTo("attitudes"), 0u);
        ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), c.button));
        EXPECT_FALSE(w.window->attachedSheet());
        ASSERT_EQ(shell.authorized.size(), c.authorized);
        EXPECT_EQ(requestsTo("attitudes"), 0u);
        // Leaves the row so that the next case's move enters it again and brings the controls
        // back.
        windowinput::moveOver(w.host(), QPoint(1, 1));
        advance(0.4);
        w.settle();
    }
    EXPECT_EQ(shell.authorized.front(), account);
}

// The row's two sheets answered by keys sent to the sheet's own window, as the window
// system delivers them: Return and keypad Enter press the default button, Escape the
// alternate one, Tab moves the focus from the default button to the other and Space
// presses the focused one.
struct RowSheetKeyCase {
    const char *name;
    bool deleteSheet; // else the authorization sheet of a like
    // Sent one after the other to the sheet's window, each with its modifiers.
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    bool accepted; // the status deleted, or the authorization started
};

// The base fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class StatusActionsSheetKeys : public StatusActionsWindow,
                               public ::testing::WithParamInterface<RowSheetKeyCase> {};

TEST_P(StatusActionsSheetKeys, TheSheetAnswersTheKeysOfItsOwnWindow) {
    const auto &c = GetParam();
    // Without the token a like raises the authorization sheet. The delete cases keep it, as they
    // do not depend on it.
    if (!c.deleteSheet) account->setSuperpowerToken(QString());
    ActionWindow w(Rect(40, 40, 400, 500));
    open(w, "answered by keys");
    auto own = w.cell(0);
    ASSERT_TRUE(own);
    const uint64_t id = own->status()->sid();
    if (c.deleteSheet) {
        own->deletePliro();
    } else {
        // Another's row: earlier cases may have left the account's own rows above it.
        std::shared_ptr<KQStatusCell> other;
        // Looks through rows 1 to 5 for the first one by another user. The `c` in the condition is
        // the cell and hides the test case of the same name for that statement only.
        for (qint64 row = 1; row < 6 && !other; ++row)
            if (auto c = w.cell(row); c && c->status()->user()->userID() != server.demoUserId()) other = c;
        ASSERT_TRUE(other);
        windowinput::moveOver(w.host(), w.centre(*other));
        advance(0.4);
        w.settle();
        ASSERT_TRUE(other->controlsShown());
        windowinput::click(*other->likeButton());
    }
    auto alert = sheetOf(w);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->messageText(),
              QString::fromLatin1(c.deleteSheet ? "Delete Pliro?" : "Superpower Authorize Required"));
    // The window is kept on its own and the alert let go before the keys are sent, so the sheet
    // must answer without the test holding its alert. The window stays valid for the visibility
    // check afterwards.
    auto sheet = alert->window();
    alert.reset();
    for (const auto &[key, modifiers] : c.keys)
        windowinput::keyInto(*sheet, key, modifiers);
    EXPECT_FALSE(w.window->attachedSheet());
    EXPECT_FALSE(sheet->isVisible());
    if (c.deleteSheet) {
        auto stream = w.screen->concreteStatusStream();
        if (c.accepted) {
            ASSERT_TRUE(waitFor([&] { return stream->statuseIndexByID(id) == PliroStream::NotFound; }));
        } else {
            // A cancelled delete gets time to send something by mistake before the absence of a
            // request and the presence of the status are checked.
            foundation::dispatch::drainForTests(20);
            EXPECT_EQ(requestsTo("statuses/destroy"), 0u);
            EXPECT_NE(stream->statuseIndexByID(id), PliroStream::NotFound);
        }
    } else {
        EXPECT_EQ(shell.authorized.size(), c.accepted ? 1u : 0u);
        EXPECT_EQ(requestsTo("attitudes"), 0u);
    }
    // Qt drops a move to where the pointer already is: the next window here gets its own.
    windowinput::moveOver(w.host(), QPoint(1, 1));
}

// The cases with Tab trace the focus: one Tab puts it on Cancel, where Space cancels; Tab and then
// Shift with Backtab brings it back to Delete, where Space deletes.
INSTANTIATE_TEST_SUITE_P(
    Keys, StatusActionsSheetKeys,
    ::testing::Values(
        RowSheetKeyCase{"DeleteByReturn", true, {{Qt::Key_Return, {}}}, true},
        RowSheetKeyCase{"DeleteByKeypadEnter", true, {{Qt::Key_Enter, Qt::KeypadModifier}}, true},
        RowSheetKeyCase{"DeleteCancelledByEscape", true, {{Qt::Key_Escape, {}}}, false},
        RowSheetKeyCase{
            "DeleteCancelledByTabAndSpace", true, {{Qt::Key_Tab, {}}, {Qt::Key_Space, {}}}, false},
        RowSheetKeyCase{"DeleteByTabTwiceAndSpace",
                        true,
                        {{Qt::Key_Tab, {}}, {Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Space, {}}},
                        true},
        // Return presses the focused button: Tab to Cancel then Return deletes nothing.
        RowSheetKeyCase{
            "DeleteCancelledByTabToCancelAndReturn", true, {{Qt::Key_Tab, {}}, {Qt::Key_Return, {}}}, false},
        RowSheetKeyCase{"AuthorizeByReturn", false, {{Qt::Key_Return, {}}}, true},
        RowSheetKeyCase{"AuthorizationCancelledByEscape", false, {{Qt::Key_Escape, {}}}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The question is read whole: the informative text wraps inside the sheet, which grows to
// hold every line.
TEST_F(StatusActionsWindow, TheAuthorizationSheetShowsItsWholeQuestion) {
    account->setSuperpowerToken(QString());
    ActionWindow w(Rect(40, 40, 400, 500));
    open(w);
    auto cell = w.cell(1);
    ASSERT_TRUE(cell);
    windowinput::hover(*cell);
    advance(0.4);
    w.settle();
    windowinput::click(*cell->likeButton());
    auto alert = sheetOf(w);
    ASSERT_TRUE(alert);
    // Found by its text among the direct subviews of the sheet's root view, since the alert is not
    // asked for its label.
    std::shared_ptr<toolkit::Label> label;
    for (const auto &v : alert->window()->rootView()->subviews())
        if (auto l = std::dynamic_pointer_cast<toolkit::Label>(v); l && l->text() == alert->informativeText())
            label = l;
    ASSERT_TRUE(label);
    saveWindows(QStringLiteral("authorization-sheet"), {w.window, w.window->attachedSheet()});
    // Laid out as the label draws it, at its width.
    QTextLayout layout(alert->informativeText(), label->style().font.qfont());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    double height = 0;
    // createLine() returns an invalid line once the text is used up, which ends the loop. Each
    // line needs its width set before the next is created, as that decides where the next one
    // starts.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine(), ++lines) {
        line.setLineWidth(label->bounds().width());
        height += line.height();
    }
    layout.endLayout();
    // With a single line the height check below would pass without any wrapping, so this secures
    // that the text really is longer than the label is wide.
    EXPECT_GT(lines, 1);
    // One point of tolerance for rounding between the label's height and the sum of the line
    // heights.
    EXPECT_GE(label->bounds().height() + 1, height);
    // Inside the sheet, above its buttons.
    auto sheet = alert->window();
    const Rect inSheet = label->convertRectToView(label->bounds(), nullptr);
    EXPECT_GE(inSheet.minY(), 40);
    EXPECT_LE(inSheet.maxY(), sheet->rootView()->bounds().height());
    auto button = windowinput::findButton(sheet->rootView(), alert->defaultButtonTitle());
    ASSERT_TRUE(button);
    // y grows upwards: the label's lower edge must not reach below the button's upper edge.
    EXPECT_GE(inSheet.minY(), button->frame().maxY());
    alert.reset();
    windowinput::keyInto(*sheet, Qt::Key_Escape);
    EXPECT_FALSE(w.window->attachedSheet());
    windowinput::moveOver(w.host(), QPoint(1, 1));
}

// The pointer moved to another row while the sheet showed: once it ends, the row under the
// pointer shows its controls and the one it left does not.
TEST_F(StatusActionsWindow, AfterASheetTheRowUnderThePointerHasTheHover) {
    ActionWindow w(Rect(40, 40, 400, 500));
    open(w);
    auto own = w.cell(0);
    auto next = w.cell(1);
    ASSERT_TRUE(own && next);
    windowinput::hover(*own);
    advance(0.4);
    w.settle();
    // The starting state: the controls are on the first row and not yet on the next, so the
    // reversed result at the end must come from the pointer's move.
    ASSERT_TRUE(own->controlsShown());
    ASSERT_FALSE(next->controlsShown());
    own->deletePliro();
    auto alert = sheetOf(w);
    ASSERT_TRUE(alert);
    // The moves go to the sheet meanwhile; the pointer rests on the next row.
    QCursor::setPos(w.host()->mapToGlobal(w.centre(*next)));
    windowinput::hover(*next);
    auto sheet = alert->window();
    alert.reset();
    windowinput::keyInto(*sheet, Qt::Key_Escape);
    ASSERT_FALSE(w.window->attachedSheet());
    // The window manager gives the window its activation back.
    w.window->makeKeyAndOrderFront();
    advance(0.4);
    w.settle();
    EXPECT_FALSE(own->controlsShown());
    EXPECT_TRUE(next->controlsShown());
    saveWindows(QStringLiteral("hover-after-sheet"), {w.window});
    // The cursor belongs to the whole session, so it is moved away again for the tests that
    // follow.
    QCursor::setPos(QPoint(0, 0));
    windowinput::moveOver(w.host(), QPoint(1, 1));
}

} // namespace

#include "KQStatusStreamActionsTest.moc"
