// Sending from the compose window against the stand-in over HTTP: keys into
// the editor, clicks through the window's host, the fade on the virtual clock.

#include "../../Model/Accounts/AccountTestSupport.h"
#include "../../timeline/stream/StreamScreenHost.h"
#include "../../ui/UITestSupport.h"

#include "Alert.h"
#include "Animator.h"
#include "DocumentController.h"
#include "HostView.h"
#include "KQComposeAvatarView.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "KQComposerButton.h"
#include "KQScreenCapturer.h"
#include "PMComposition.h"
#include "PMTimelineStatusesUnreadBar.h"
#include "PliroAPI.h"
#include "PliroComment.h"
#include "PliroStatus.h"
#include "PliroTimelineStream.h"
#include "PliroUploadImage.h"
#include "WindowInput.h"

#include "WindowInput.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QWindow>

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;
using servicetest::q;
using servicetest::waitFor;

namespace {

// A tiny picture of one colour. The same colour gives the same bytes in each call, so tests can
// compare imageData() with a fresh png() and tell pictures apart by colour.
QByteArray png(QColor color = Qt::blue) {
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return out;
}

std::string field(const sandbox::RecordedRequest &r, const char *key) {
    return r.formValue(key).value_or("<none>");
}

// Fixture for sending over real HTTP. Two clocks run side by side: answers arrive in real time and
// are awaited with waitFor(), while the fade moves when a test runs animation frames. A test can
// therefore hold the fade still until an answer has come, or finish the fade first. take() puts a
// composition, its controller and its window into the shared members, and the typing, clicking and
// waiting helpers all work on those, so it must come before them.
class ComposeSendTest : public accounttest::AccountsLive {
public:
    void SetUp() override {
        AccountsLive::SetUp();
        // Keeps the open panel a Qt dialog, whose modes, filters and name field the tests can read
        // and type into.
        KQComposeWindowController::setNativeOpenPanelAllowed(false);
        account = addAccount(uid, QStringLiteral("pliro_demo"));
    }
    void TearDown() override {
        // Iterates over a copy, since closing a document may take it out of the controller's own
        // list.
        for (const auto &d : std::vector(toolkit::DocumentController::sharedDocumentController().documents()))
            d->close();
        window.reset();
        controller.reset();
        composition.reset();
        // Queued blocks run while the base fixture's server and accounts still exist;
        // AccountsLive::TearDown() comes last for that reason.
        foundation::dispatch::drainForTests(5);
        AccountsLive::TearDown();
    }
    // The user is set before the account is registered, so it is complete when others see it. The
    // order of the calls is the order in which the account keys later step through the accounts.
    std::shared_ptr<PliroAccount> addAccount(uint64_t id, const QString &name) {
        auto a = accountFor(id);
        auto user = std::make_shared<PliroUser>();
        user->setUserID(id);
        user->setScreenName(name);
        a->setUser(user);
        Pliro::sharedPliro()->addAccountPostsNotification(a, false);
        return a;
    }
    void givePrivilegedToken(const std::shared_ptr<PliroAccount> &a) {
        a->setSuperpowerToken(q(server.issueToken(a->user()->userID(), true)));
    }
    // Takes the composition a creator opened, its window key and settled.
    void take(const std::shared_ptr<PMComposition> &c) {
        // A failed ASSERT returns from take() alone, leaving members of the previous composition
        // in place. On success the old controller and window are released as the new ones are
        // assigned.
        ASSERT_TRUE(c);
        composition = c;
        controller = c->controller();
        ASSERT_TRUE(controller);
        window = controller->composeWindow();
        // The tests do not wait for a window manager to activate the window; commands that need a
        // key window would stay off without this.
        window->widgetActivationChanged(true);
        foundation::dispatch::drainForTests(5); // the post-show fitting
    }
    void openStatus() {
        take(KQComposeWindowController::composeWithType(0, QString(), account, Point(200, 300)));
    }
    QTextEdit *editor() { return window->textView()->textEdit(); }
    void type(const QString &text) { windowinput::typeInto(*window, text); }
    // Clicks the middle of a view through the window's host, so hit testing takes part. Window
    // coordinates grow upwards and Qt's downwards: with a frame 200 high, a centre at y 30 is
    // clicked at 170.
    void click(const toolkit::View &view) {
        const Rect b = view.bounds();
        const Point p = view.convertPointToView(Point(b.midX(), b.midY()), nullptr);
        QTest::mouseClick(window->hostView(), Qt::LeftButton, {},
                          QPoint(int(p.x), int(window->frame().height() - p.y)));
    }
    void clickSend() { click(*window->postButton()); }
    // 0.2 s is the whole length of the fade, so one call brings it to its end.
    void fade() { uitest::runAnimationFrames(*clock, 0.2); }
    // Waits until at least that many requests have come and returns all there are, possibly more;
    // a test that needs an exact number checks the size. On a timeout it records a failure and
    // still returns, as ASSERT cannot be used in a function with a result.
    std::vector<sandbox::RecordedRequest> requests(const std::string &path, size_t atLeast = 1) {
        EXPECT_TRUE(waitFor([&] { return server.requestsTo(path).size() >= atLeast; })) << path;
        return server.requestsTo(path);
    }
    void waitForOutcome() {
        EXPECT_TRUE(waitFor([&] { return !controller->isSending(); }));
        // The sending flag falls before the consequences have run; the extra turns let the alert
        // or the close follow.
        servicetest::spin(3);
    }
    void waitForClose() {
        EXPECT_TRUE(waitFor([&] {
            // The close comes through queued blocks, so each poll has to run them; waiting for the
            // flag alone could time out.
            foundation::dispatch::drainForTests(1);
            return composition->isClosed();
        }));
    }
    // The home timeline as the stand-in serves it now.
    PliroStatusList homeTimeline() {
        auto stream = account->timelineStream();
        stream->loadNewer();
        EXPECT_TRUE(waitFor([&] { return !stream->isLoadingNewer(); }));
        // Returns a copy, so a later refresh of the stream does not change the list a test is
        // walking through.
        return *stream->statuses();
    }
    std::shared_ptr<PliroStatus> statusWhere(const std::function<bool(const PliroStatus &)> &test) {
        // Entries that are not plain statuses or have no user are passed over, so the test
        // function may use user() without checking.
        for (const auto &s : homeTimeline())
            if (auto status = std::dynamic_pointer_cast<PliroStatus>(s);
                status && status->user() && test(*status))
                return status;
        // Records the failure but does not stop the test; the caller asserts on the null pointer.
        ADD_FAILURE() << "no such status in the home timeline";
        return nullptr;
    }

    std::shared_ptr<PliroAccount> account;
    std::shared_ptr<PMComposition> composition;
    std::shared_ptr<KQComposeWindowController> controller;
    std::shared_ptr<KQComposeWindow> window;
};

TEST_F(ComposeSendTest, StatusTypedAndSentFadesOutAndTopsTheTimeline) {
    openStatus();
    // Blanks at the start, a line break in the middle and blanks at the end: "\t Hello", Return
    // and "world \t " must reach the service as "Hello world".
    type(QStringLiteral("\t Hello"));
    windowinput::keyInto(*window, Qt::Key_Return);
    type(QStringLiteral("world \t "));
    const Rect before = window->frame();
    clickSend();
    const auto posted = requests("statuses/update.json");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(field(posted[0], "status"), "Hello world");
    // The fade runs on its own clock; an answer that came meanwhile waits for it.
    EXPECT_TRUE(controller->isFading());
    EXPECT_FALSE(composition->isClosed());
    // Halfway through the 0.2 s: alpha is about 0.5 and the window has risen 15 of its 30 points.
    // The tolerances allow for the frame on which the clock stops.
    uitest::runAnimationFrames(*clock, 0.1);
    EXPECT_NEAR(window->alphaValue(), 0.5, 0.05);
    EXPECT_NEAR(window->frame().origin.y, before.origin.y + 15, 1.0);
    uitest::runAnimationFrames(*clock, 0.1);
    // The end values are exact: 30 points up and fully transparent, however the frames fell.
    EXPECT_EQ(window->frame().origin, Point(before.origin.x, before.origin.y + 30));
    EXPECT_DOUBLE_EQ(window->alphaValue(), 0.0);
    EXPECT_FALSE(window->isKeyWindow());
    waitForClose();
    EXPECT_FALSE(window->isVisible());
    // The account's home timeline is asked at once, and has it on top.
    auto stream = account->timelineStream();
    // The test does not call loadNewer() itself, so the status can be on top only if sending
    // started the refresh.
    EXPECT_TRUE(waitFor([&] {
        return !stream->isLoadingNewer() && !stream->statuses()->empty() &&
               stream->statuses()->front()->text() == QStringLiteral("Hello world");
    }));
}

// The sender's own status comes back with the home timeline's refresh like any new
// status: above the rows being read with the unread bar, or scrolled into view when
// "scroll-to-top-automatically" is on and the reader was at the very top.
class ComposeSendIntoTimeline : public ComposeSendTest, public ::testing::WithParamInterface<bool> {};

// Runs once for each value of the setting. The timeline has to be loaded and settled before the
// send; otherwise the new status would belong to the first load and not count as news.
TEST_P(ComposeSendIntoTimeline, TheSentStatusArrivesAsNewsOfTheOpenTimeline) {
    // Put in place before the setting is written, so the choice made here does not mix with
    // defaults left by other tests.
    streamtest::FreshUserDefaults defaults;
    foundation::UserDefaults::standard().setBool(GetParam(), KQScrollToTopAutomaticallyDefaultsKey);
    streamtest::StreamWindow w(420, 640);
    auto screen = std::make_shared<KQStatusStreamViewController>();
    screen->setAccount(account);
    screen->setStatusStream(account->timelineStream());
    w.show(screen);
    auto stream = account->timelineStream();
    ASSERT_TRUE(waitFor([&] { return stream->hasData() && !stream->isLoadingNewer(); }));
    uitest::runAnimationFrames(*clock, 0.2);
    w.settle();
    // Remembers the row the reader starts on; without automatic scrolling this very object must
    // still be the first one visible afterwards.
    const auto top = screen->statusAtIndexPath(toolkit::IndexPath(0, 0));
    ASSERT_TRUE(top);

    openStatus();
    type(QStringLiteral("my own news"));
    clickSend();
    fade();
    waitForClose();
    ASSERT_TRUE(waitFor([&] {
        return !stream->isLoadingNewer() &&
               stream->statuses()->front()->text() == QStringLiteral("my own news");
    }));
    uitest::runAnimationFrames(*clock, 0.1); // the insertion follows the stream by 0.1 s
    w.settle();
    uitest::runAnimationFrames(*clock, 0.5);
    w.settle();
    // Asks for the first row on screen, not row 0: with the unread bar the new status is in row 0
    // but scrolled out of sight above.
    const auto first = PUITableViewAdditions::indexPathForVisibleRow(*w.table());
    ASSERT_TRUE(first);
    if (GetParam()) {
        EXPECT_EQ(screen->statusAtIndexPath(*first)->text(), QStringLiteral("my own news"));
        EXPECT_FALSE(screen->unreadBar());
    } else {
        EXPECT_EQ(screen->statusAtIndexPath(*first), top);
        ASSERT_TRUE(screen->unreadBar());
        EXPECT_EQ(screen->unreadBar()->unreadHint(), QStringLiteral("1 New Statuses"));
    }
    uitest::saveTestPicture(w.host()->renderImage());
    foundation::UserDefaults::standard().removeObject(KQScrollToTopAutomaticallyDefaultsKey);
}

// The names take the place of 0 and 1 in the test's name, so a failure tells which setting it was.
INSTANTIATE_TEST_SUITE_P(Cases, ComposeSendIntoTimeline, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "ScrollsToTop" : "StaysWithTheBar"; });

struct KindCase {
    const char *name;
    std::function<std::shared_ptr<PMComposition>(ComposeSendTest &)> open;
};

TEST_F(ComposeSendTest, EveryKindGoesOutAsTheServiceExpects) {
    // Both statuses come from the served timeline, so their IDs exist on the server and real
    // answers can follow.
    const auto plain = statusWhere([](const PliroStatus &s) { return !s.quotedBaseStatus(); });
    const auto quoting = statusWhere([](const PliroStatus &s) { return bool(s.quotedBaseStatus()); });
    ASSERT_TRUE(plain && quoting);
    const std::string quotingID = std::to_string(quoting->sid());
    // The form a repost adds behind the typed text: a user "ann" with the text "hey" gives "
    // //@ann:hey", with a leading blank, so typing "wow" sends "wow //@ann:hey".
    const QString quotation = QStringLiteral(" //@%1:%2").arg(quoting->user()->screenName(), quoting->text());

    // A seeded comment on the plain status, by someone else.
    uint64_t commentID = 0, commenterID = 0, commentedID = 0;
    server.inspect([&](const sandbox::Store &st) {
        for (const auto &[id, c] : st.comments)
            if (!commentID && c.userId != uid && !c.deleted) {
                commentID = id;
                commenterID = c.userId;
                commentedID = c.statusId;
            }
    });
    ASSERT_NE(commentID, 0u);
    auto commenter = std::make_shared<PliroUser>();
    commenter->setUserID(commenterID);
    // A local name, not the one the server stores: the reply's prefix must be made from this
    // object, which the expected text below shows.
    commenter->setScreenName(QStringLiteral("commenter"));
    auto comment = std::make_shared<PliroComment>();
    comment->setSid(commentID);
    comment->setUser(commenter);
    auto commented = std::make_shared<PliroStatus>();
    commented->setSid(commentedID);
    // The reply needs two IDs: the comment's own goes out as "cid", that of the status it belongs
    // to as "id".
    comment->setReplyToStatus(commented);

    // A follower the account may write to.
    uint64_t followerID = 0;
    server.inspect([&](const sandbox::Store &st) {
        // The other user must follow the account, as the service takes direct messages only to
        // followers.
        for (const auto &[id, u] : st.users)
            if (!followerID && id != uid && st.follows(id, uid)) followerID = id;
    });
    ASSERT_NE(followerID, 0u);
    auto follower = std::make_shared<PliroUser>();
    follower->setUserID(followerID);
    follower->setScreenName(QStringLiteral("follower"));

    const Point beside(400, 500);

    // Comment on a status.
    {
        SCOPED_TRACE("comment");
        // Cleared before each kind, so requests() cannot be satisfied by a request left from the
        // one before.
        server.clearRequests();
        take(KQComposeWindowController::replyToStatus(plain, account, beside, 0));
        // The window hangs from the given point: its top edge is at y 500, the y of beside.
        EXPECT_EQ(window->frame().maxY(), 500);
        EXPECT_TRUE(window->shouldShowNipple());
        type(QStringLiteral("nice"));
        clickSend();
        const auto r = requests("comments/create.json");
        EXPECT_EQ(field(r[0], "id"), std::to_string(plain->sid()));
        EXPECT_EQ(field(r[0], "comment"), "nice");
        fade();
        waitForClose();
        // Checked after the close, when a repost sent along with the comment would have been
        // recorded.
        EXPECT_TRUE(server.requestsTo("statuses/repost.json").empty());
    }
    // Reply to a comment: the prefix, and the comment's ID.
    {
        SCOPED_TRACE("reply to a comment");
        server.clearRequests();
        take(KQComposeWindowController::replyToStatus(comment, account, beside, 1));
        // The last argument of replyToStatus() comes back as the side of the nipple: 0 in the
        // block above, 1 here.
        EXPECT_EQ(window->nippleDirection(), 1);
        type(QStringLiteral("ok"));
        clickSend();
        const auto r = requests("comments/reply.json");
        EXPECT_EQ(field(r[0], "cid"), std::to_string(commentID));
        EXPECT_EQ(field(r[0], "id"), std::to_string(commentedID));
        // The user typed just "ok"; the prefix naming the commenter is put in front on sending.
        EXPECT_EQ(q(field(r[0], "comment")), QStringLiteral("回复@commenter:ok"));
        fade();
        waitForClose();
    }
    // Reply with also-repost: a second repost request carries the quotation.
    {
        SCOPED_TRACE("reply with also-repost");
        server.clearRequests();
        take(KQComposeWindowController::replyToStatus(quoting, account, beside, 0));
        ASSERT_TRUE(window->alsoReplyButton());
        click(*window->alsoReplyButton());
        // The click is seen in the composition, not only in the button: the status to repost is
        // set, and sending later makes the second request from it.
        EXPECT_EQ(composition->retweetingStatus(), quoting);
        type(QStringLiteral("hi"));
        clickSend();
        const auto reply = requests("comments/create.json");
        EXPECT_EQ(field(reply[0], "comment"), "hi");
        const auto repost = requests("statuses/repost.json");
        EXPECT_EQ(field(repost[0], "id"), quotingID);
        // The comment carries the bare text, while the repost adds the quotation, because the
        // status itself quotes another one.
        EXPECT_EQ(q(field(repost[0], "status")), QStringLiteral("hi") + quotation);
        fade();
        waitForClose();
    }
    // Repost of a quoting status: what is typed goes in front of the quotation.
    {
        SCOPED_TRACE("repost of a quoting status");
        server.clearRequests();
        take(KQComposeWindowController::repostStatus(quoting, account, beside, 0));
        type(QStringLiteral("wow"));
        clickSend();
        const auto r = requests("statuses/repost.json");
        EXPECT_EQ(field(r[0], "id"), quotingID);
        EXPECT_EQ(q(field(r[0], "status")), QStringLiteral("wow") + quotation);
        EXPECT_EQ(field(r[0], "is_comment"), "0");
        fade();
        waitForClose();
    }
    // Direct message: the privileged token and the recipient.
    {
        SCOPED_TRACE("direct message");
        // Given here and not earlier, so the kinds above go out with the account's ordinary token.
        givePrivilegedToken(account);
        server.clearRequests();
        take(KQComposeWindowController::sendMessageToUser(follower, account, beside));
        // No nipple although a point was passed, unlike for replies.
        EXPECT_FALSE(window->shouldShowNipple());
        type(QStringLiteral("hello there"));
        clickSend();
        const auto r = requests("direct_messages/new.json");
        EXPECT_EQ(field(r[0], "uid"), std::to_string(followerID));
        EXPECT_EQ(field(r[0], "text"), "hello there");
        // A direct message must carry the privileged token, so the header is compared with that
        // one.
        EXPECT_EQ(r[0].header("Authorization").value_or(""),
                  "OAuth2 " + account->superpowerToken().toStdString());
        fade();
        waitForClose();
    }
}

// One way for a send to fail. arrivesDuringFade picks the order of answer and fade; an empty
// message means that the alert must explain the failure in some words, without saying which.
struct FailureCase {
    const char *name;
    sandbox::Answer answer;
    bool arrivesDuringFade;
    QString message;
};

TEST_F(ComposeSendTest, AFailedSendComesBackWithTheServicesMessageAndSendsAgain) {
    // The delay is in real time, the fade on the virtual clock. With 0 ms the answer can be
    // awaited while the fade stands still; with 400 ms the frames are run first and the window is
    // already gone when it comes.
    const auto refusal = [](int delayMs) {
        sandbox::Answer a;
        a.path = "statuses/update.json";
        a.status = 400;
        a.delayMs = delayMs;
        // Two raw literals joined into one JSON body; the alert's text has to begin with its
        // "error" value.
        a.body = R"({"error":"text too long, please input text less than 140 characters!",)"
                 R"("error_code":20012,"request":"/2/statuses/update.json"})";
        a.contentType = "application/json";
        return a;
    };
    sandbox::Answer notJson;
    notJson.path = "statuses/update.json";
    notJson.body = "<html>busy</html>";
    notJson.contentType = "text/html";
    const QString refused = QStringLiteral("text too long, please input text less than 140 characters!");
    sandbox::Answer dropped;
    dropped.path = "statuses/update.json";
    dropped.drop = true;
    dropped.count = 3; // the network layer tries twice more on its own
    const FailureCase cases[] = {
        {"refused during the fade", refusal(0), true, refused},
        {"refused after the fade", refusal(400), false, refused},
        {"a 200 answer that is not JSON", notJson, true, QString()},
        {"a dropped connection", dropped, true, QString()},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setNextAnswers(c.answer);
        openStatus();
        type(QStringLiteral("try me"));
        const Rect before = window->frame();
        clickSend();
        if (c.arrivesDuringFade) {
            // The clock has not moved, so the fade is still at its start when the answer is in.
            // The alert must wait, or it would hang from a window that is fading away.
            waitForOutcome();
            // It waits for the fade's end.
            EXPECT_TRUE(controller->isFading());
            EXPECT_FALSE(controller->errorAlert());
            fade();
        } else {
            fade();
            EXPECT_DOUBLE_EQ(window->alphaValue(), 0.0);
            EXPECT_FALSE(window->isKeyWindow());
            waitForOutcome();
        }
        // The 30 points of the fade are taken back, so the window returns exactly to where it was
        // and not a little higher each time.
        EXPECT_EQ(window->frame(), before);
        EXPECT_DOUBLE_EQ(window->alphaValue(), 1.0);
        // Made key again; once events run, its sheet may hold the activation.
        if (c.arrivesDuringFade) {
            EXPECT_TRUE(window->isKeyWindow());
        }
        EXPECT_TRUE(window->isVisible());
        ASSERT_TRUE(controller->errorAlert());
        EXPECT_EQ(controller->errorAlert()->messageText(),
                  QStringLiteral("There was an error posting your message"));
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(controller->errorAlert()->informativeText().startsWith(c.message))
                << controller->errorAlert()->informativeText().toStdString();
        } else {
            EXPECT_FALSE(controller->errorAlert()->informativeText().isEmpty());
        }
        EXPECT_FALSE(composition->isClosed());
        // The text was not delivered, so the composition stays dirty and closing it would still
        // ask.
        EXPECT_TRUE(composition->isDirty());
        EXPECT_EQ(window->textToPost(), QStringLiteral("try me"));
        // Ctrl+Return while the error sheet shows (the sheet takes the keys) sends nothing.
        ASSERT_TRUE(window->attachedSheet());
        windowinput::keyInto(*window->attachedSheet(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_FALSE(controller->isSending());
        // One picture is enough, so it is taken in the first case; c is a reference, which makes
        // comparing addresses valid.
        if (c.arrivesDuringFade && &c == &cases[0])
            uitest::saveTestPicture(window->hostView()->renderImage());
        ASSERT_TRUE(windowinput::clickAlertButton(controller->errorAlert(), toolkit::Alert::DefaultReturn));
        EXPECT_FALSE(controller->errorAlert()->isShowing());
        EXPECT_FALSE(window->attachedSheet());
        // How often the network layer re-sends a dropped request depends on whether it
        // reused a connection: what it left of the injected answers must not meet the retry.
        server.clearAnswers();
        window->widgetActivationChanged(true); // the window manager hands it back
        // The second press goes through.
        EXPECT_TRUE(window->postButton()->isEnabled());
        clickSend();
        // The requests were cleared at the start of the round, so the retry is told from the first
        // attempt by the count.
        EXPECT_TRUE(waitFor([&] { return server.requestsTo("statuses/update.json").size() == 2; }));
        fade();
        waitForClose();
        EXPECT_FALSE(window->isVisible());
    }
}

// Spaces and tabs are trimmed at both ends first, and line breaks turn into spaces after that. A
// line break therefore stops the trimming: "\n a \n" keeps its inner blanks and becomes two
// spaces, "a", two spaces. The ideographic space U+3000 is not trimmed.
TEST_F(ComposeSendTest, TextToPostTrimsBlanksAndKeepsLineBreaksAsSpaces) {
    openStatus();
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  a b \t"), QStringLiteral("a b")},
        {QStringLiteral("\ta\nb\t"), QStringLiteral("a b")},
        {QStringLiteral("\n a \n"), QStringLiteral("  a  ")},
        {QStringLiteral(" \t "), QString()},
        {QStringLiteral("x\n\ny"), QStringLiteral("x  y")},
        {QStringLiteral("\u3000a\u3000"), QStringLiteral("\u3000a\u3000")},
    };
    for (const auto &[text, expected] : cases) {
        // Sets the text directly, so tabs and line breaks arrive as written and are not handled as
        // keys.
        controller->setInitialText(text, foundation::Range(0, 0));
        EXPECT_EQ(controller->textToPost(), expected) << text.toStdString();
    }
}

TEST_F(ComposeSendTest, SendCommandFollowsTheSendButtonInTheKeyWindow) {
    QAction post, next, other;
    // Commands are told apart by the action's object name, so bare actions with the right names
    // are enough.
    post.setObjectName(QStringLiteral("post"));
    next.setObjectName(QStringLiteral("selectNextAccount"));
    other.setObjectName(QStringLiteral("toggleEmotionPopover"));
    // One state of the window. An empty prepare opens a plain status; enabled is expected of the
    // menu command and of Ctrl+Return alike.
    struct Case {
        const char *name;
        std::function<void(ComposeSendTest &)> prepare;
        QString text;
        bool key;
        bool enabled;
    };
    const Case cases[] = {
        {"text, key", {}, QStringLiteral("hi"), true, true},
        {"text, not key", {}, QStringLiteral("hi"), false, false},
        {"empty", {}, QString(), true, false},
        {"blanks only", {}, QStringLiteral("   "), true, false},
        {"over the limit", {}, QString(141, QChar(0x4e2d)), true, false},
        {"blank repost",
         [](ComposeSendTest &t) {
             t.take(KQComposeWindowController::repostStatus(std::make_shared<PliroStatus>(), t.account,
                                                            Point(300, 400), 0));
         },
         QString(), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare)
            c.prepare(*this);
        else
            openStatus();
        // Inserted in one go and not typed, which also works when the window is not to be key.
        if (!c.text.isEmpty()) editor()->insertPlainText(c.text);
        window->widgetActivationChanged(c.key);
        EXPECT_EQ(window->validateMenuItem(post), c.enabled);
        // The button itself does not depend on the key state, the command does. For "text, not
        // key" the button is on, but together with key being false the result is false, as for the
        // command.
        EXPECT_EQ(window->postButton()->isEnabled() && c.key, c.enabled);
        EXPECT_FALSE(window->validateMenuItem(next)) << "one account";
        EXPECT_FALSE(window->respondsToAction(other.objectName()));
        // Ctrl+Return in the editor does what the menu item would, and types nothing.
        const QString before = window->textToPost();
        windowinput::keyInto(*window, Qt::Key_Return, Qt::ControlModifier);
        // A started fade is the sign that Ctrl+Return sent something; in the disabled cases it
        // must not begin.
        EXPECT_EQ(controller->isFading(), c.enabled);
        EXPECT_EQ(window->textToPost(), before);
        if (controller->isFading()) {
            fade();
            waitForOutcome();
        }
        // Leaves nothing to ask about on closing, so each case starts without a sheet from the one
        // before.
        composition->setDirty(false);
        composition->close();
        foundation::dispatch::drainForTests(2);
        server.clearRequests();
    }
    // With a second account the account commands come alive.
    addAccount(server.userId("Alice_Chen"), QStringLiteral("Alice_Chen"));
    openStatus();
    EXPECT_TRUE(window->validateMenuItem(next));
    // While a send is in flight the command is off.
    type(QStringLiteral("hi"));
    // The fade is left unfinished on purpose, so the command is checked while the send is still
    // under way.
    controller->performAction(QStringLiteral("post"), nullptr);
    EXPECT_TRUE(controller->isFading());
    EXPECT_FALSE(window->validateMenuItem(post));
}

TEST_F(ComposeSendTest, AccountKeysCycleWithoutUploadsAndTheAvatarMenuRestartsThem) {
    auto second = addAccount(server.userId("Alice_Chen"), QStringLiteral("Alice_Chen"));
    auto third = addAccount(server.userId("BobDev"), QStringLiteral("BobDev"));
    // Of the three accounts only the third may upload ahead of sending; this is what separates
    // choosing it by key from setting it.
    givePrivilegedToken(third);
    openStatus();
    ASSERT_EQ(controller->selectedAccount(), account);
    // The first picture is admitted; without the privileged token it is not uploaded.
    ASSERT_TRUE(controller->addImageDataToUpload(png(Qt::red)));
    servicetest::spin();
    EXPECT_TRUE(server.requestsTo("statuses/upload_pic.json").empty());

    // Ctrl+Alt with a bracket: right goes to the next account, left to the one before.
    const auto keys = [&](bool forward) {
        windowinput::keyInto(*window, forward ? Qt::Key_BracketRight : Qt::Key_BracketLeft,
                             Qt::ControlModifier | Qt::AltModifier);
    };
    // Starting from the first account, four steps forward give second, third, first again and
    // second, so the wrap at the end is covered. The two steps back below then go to the first and
    // on to the third.
    for (const auto &a : {second, third, account, second}) {
        keys(true);
        EXPECT_EQ(controller->selectedAccount(), a);
    }
    keys(false);
    keys(false);
    EXPECT_EQ(controller->selectedAccount(), third) << "wraps backwards";
    EXPECT_EQ(controller->account(), account) << "the keyboard leaves the account field";
    servicetest::spin();
    EXPECT_TRUE(server.requestsTo("statuses/upload_pic.json").empty()) << "keys start no upload";

    // The avatar's menu sets the account: the upload starts for it.
    controller->setAccount(third);
    const auto uploads = requests("statuses/upload_pic.json");
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].header("Authorization").value_or(""),
              "OAuth2 " + third->superpowerToken().toStdString());
    // Waits for the upload to finish before the account is taken away, so its answer does not meet
    // a removed account.
    EXPECT_TRUE(waitFor([&] { return composition->images()[0]->uploaded(); }));
    // The sending account signed out: the first account sends.
    Pliro::sharedPliro()->removeAccount(third);
    // With the chosen account gone, the selection falls back to the first instead of keeping a
    // signed-out one.
    EXPECT_EQ(controller->selectedAccount(), account);
    composition->setDirty(false);
    composition->close();

    // A privileged authorization granted meanwhile restarts the waiting uploads.
    server.clearRequests();
    openStatus();
    ASSERT_TRUE(controller->addImageDataToUpload(png(Qt::green)));
    servicetest::spin();
    EXPECT_TRUE(server.requestsTo("statuses/upload_pic.json").empty());
    givePrivilegedToken(account);
    // The token is set before the notification goes out, because the restarted upload reads it at
    // once, as the header below shows.
    foundation::NotificationCenter::defaultCenter().post(
        PliroAccountSuperpowerAuthorizeStateChangedNotification, account);
    const auto restarted = requests("statuses/upload_pic.json");
    EXPECT_EQ(restarted[0].header("Authorization").value_or(""),
              "OAuth2 " + account->superpowerToken().toStdString());
}

TEST_F(ComposeSendTest, PicturesAreAdmittedByTheFourRules) {
    // A direct message refuses silently.
    auto follower = std::make_shared<PliroUser>();
    follower->setUserID(server.userId("Alice_Chen"));
    take(KQComposeWindowController::sendMessageToUser(follower, account, Point(300, 400)));
    // False without an alert: a refusal is not always announced, so both the result and the alert
    // are checked.
    EXPECT_FALSE(controller->addImageDataToUpload(png()));
    EXPECT_FALSE(controller->pictureAlert());
    EXPECT_FALSE(composition->isDirty());
    composition->close();

    // A reply cannot carry pictures: refused silently too (a key of the add menu may fire).
    take(KQComposeWindowController::replyToStatus(std::make_shared<PliroStatus>(), account, Point(300, 400),
                                                  0));
    EXPECT_FALSE(controller->canSendImage());
    EXPECT_FALSE(controller->addImageDataToUpload(png()));
    EXPECT_FALSE(controller->pictureAlert());
    EXPECT_TRUE(composition->images().empty());
    composition->close();

    // Without the privileged authorization the first is admitted, the second asks.
    openStatus();
    EXPECT_TRUE(controller->addImageDataToUpload(png()));
    EXPECT_TRUE(composition->isDirty());
    EXPECT_EQ(composition->images().size(), 1u);
    EXPECT_TRUE(window->isShowingAttachmentList());
    // The limit depends on the account: one picture without the privileged token, nine with it.
    // The refused one is not added, and the count stays at 1.
    EXPECT_FALSE(controller->addImageDataToUpload(png()));
    ASSERT_TRUE(controller->pictureAlert());
    EXPECT_EQ(controller->pictureAlert()->messageText(), QStringLiteral("Superpower Authorize Required"));
    EXPECT_EQ(controller->pictureAlert()->informativeText(),
              QStringLiteral(
                  "You need authorize superpower to upload more images, would you like to authorize now?"));
    EXPECT_EQ(composition->images().size(), 1u);
    // The alternate button declines the offer, so no authorization starts and the admitted picture
    // stays.
    ASSERT_TRUE(windowinput::clickAlertButton(controller->pictureAlert(), toolkit::Alert::AlternateReturn));
    EXPECT_FALSE(controller->pictureAlert()->isShowing());
    EXPECT_EQ(composition->images().size(), 1u);
    // Data that makes no picture adds nothing, silently, and is no refusal.
    givePrivilegedToken(account);
    // True although nothing is added. The result tells a list of pictures whether to go on, so a
    // broken file must not stop those behind it.
    EXPECT_TRUE(controller->addImageDataToUpload(QByteArray("not a picture")));
    EXPECT_EQ(composition->images().size(), 1u);
    EXPECT_FALSE(controller->pictureAlert()->isShowing());

    // A drop of three with room for one: the first in, the limit shown, the third not tried.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(controller->addImageDataToUpload(png()));
    // The one admitted earlier and seven more, which leaves room for exactly one.
    ASSERT_EQ(composition->images().size(), 8u);
    KQComposeTextView &view = *window->textView();
    // Red becomes the ninth. Green meets the limit and brings the alert, and its refusal ends the
    // loop before yellow is tried.
    controller->textViewDidReceiveDragedImageDatas(view, {png(Qt::red), png(Qt::green), png(Qt::yellow)});
    EXPECT_EQ(composition->images().size(), 9u);
    EXPECT_EQ(composition->images().back()->imageData(), png(Qt::red));
    ASSERT_TRUE(controller->pictureAlert());
    EXPECT_EQ(controller->pictureAlert()->messageText(), QStringLiteral("Can not add more images"));
    EXPECT_EQ(controller->pictureAlert()->informativeText(),
              QStringLiteral("You can only upload no more than 9 images"));
}

TEST_F(ComposeSendTest, OpenPanelKeepsTheOrderAndTakesSeveralOnlyWithThePrivilegedAuthorization) {
    QTemporaryDir dir;
    QStringList paths;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        paths << dir.filePath(QStringLiteral("p%1.png").arg(i));
        QFile f(paths.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each file has its own colour, so the order of the pictures can be read from their bytes:
        // p0 is red, p1 green, p2 blue.
        f.write(png(colours[i]));
    }
    openStatus();
    controller->selectLocalImage();
    QFileDialog *panel = controller->openPanel();
    ASSERT_TRUE(panel);
    // Without the privileged token one file at most can be chosen, matching the limit of one
    // picture.
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), QStringLiteral("Select"));
    EXPECT_TRUE(panel->nameFilters().join(' ').contains(QStringLiteral("*.JPEG")));
    panel->reject();
    EXPECT_TRUE(composition->images().empty());
    foundation::dispatch::drainForTests(2);
    // deleteLater() takes effect when its event is delivered. Sending these events now removes the
    // rejected panel, so the next openPanel() is a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The account last set decides, not the one the keyboard chose.
    givePrivilegedToken(account);
    controller->selectLocalImage();
    panel = controller->openPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
    // In the panel's order, a missing file skipped.
    emit panel->filesSelected({paths[2], dir.filePath(QStringLiteral("gone.png")), paths[0], paths[1]});
    ASSERT_EQ(composition->images().size(), 3u);
    EXPECT_EQ(composition->images()[0]->imageData(), png(Qt::blue));
    EXPECT_EQ(composition->images()[1]->imageData(), png(Qt::red));
    EXPECT_EQ(composition->images()[2]->imageData(), png(Qt::green));
}

// Four files chosen in the panel that Ctrl+I opens with the add menu closed: the text
// file named as a picture is skipped without a word, the pictures after it still come in.
TEST_F(ComposeSendTest, SelectImageByItsKeySkipsAFileThatIsNoPictureAndTakesTheRest) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QStringList names = {QStringLiteral("first.png"), QStringLiteral("notes.png"),
                               QStringLiteral("second.png"), QStringLiteral("third.png")};
    const QColor colours[] = {Qt::red, Qt::black, Qt::green, Qt::blue};
    QList<QByteArray> pictures;
    for (int i = 0; i < 4; ++i) {
        QFile f(dir.filePath(names[i]));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The name ends in .png, so the panel's filter lets it through and only the content shows
        // that it is no picture.
        if (i == 1) {
            f.write("milk, eggs, bread\n");
            continue;
        }
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(colours[i]);
        ASSERT_TRUE(image.save(&f, "PNG"));
        // Reopened to read the bytes back, so pictures holds exactly what lies on disk. It has
        // three entries for four files: pictures[1] is second.png.
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        pictures << f.readAll();
    }
    givePrivilegedToken(account);
    openStatus();
    windowinput::keyInto(*window, Qt::Key_I, Qt::ControlModifier);
    QFileDialog *panel = controller->openPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    // With the directory set, the bare names typed below are found there.
    panel->setDirectory(dir.path());
    // The names typed into the panel's focused name field, Return accepts.
    QPointer<QWindow> handle(panel->windowHandle());
    ASSERT_TRUE(handle);
    handle->requestActivate();
    QCoreApplication::processEvents();
    // The panel needs the activation first; without it the name field would not have the focus and
    // the names would be lost.
    ASSERT_TRUE(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    // Several names in one field have to be in quotes, as Qt's file dialog expects.
    const QString typed = QStringLiteral("\"first.png\" \"notes.png\" \"second.png\" \"third.png\"");
    for (const QChar c : typed)
        if (handle) QTest::keyClick(handle, char(c.unicode()));
    if (handle) QTest::keyClick(handle, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(composition->images().size(), 3u);
    EXPECT_EQ(composition->images()[0]->imageData(), pictures[0]);
    EXPECT_EQ(composition->images()[1]->imageData(), pictures[1]);
    EXPECT_EQ(composition->images()[2]->imageData(), pictures[2]);
    EXPECT_FALSE(controller->pictureAlert()) << "nothing is said of the file that is no picture";
    EXPECT_FALSE(window->attachedSheet());
    uitest::runAnimationFrames(*clock, 0.5); // the tiles fade in
    window->hostView()->prepareForComposition();
    uitest::saveTestPicture(window->hostView()->renderImage());
    foundation::dispatch::drainForTests(2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Ctrl+P starts the capture as "Capture Screen" does; its picture comes in fourth.
    const QString tool = dir.filePath(QStringLiteral("capture-tool"));
    {
        // The script polls every 0.02 s for a file named "captured" and gives up after 1500
        // rounds, about 30 s, so a failed test leaves no process running for good.
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // As a real tool: still running until its picture is on the clipboard.
        f.write(QStringLiteral("#!/bin/sh\ni=0\nwhile [ ! -e '%1' ] && [ $i -lt 1500 ]; do sleep 0.02; "
                               "i=$((i+1)); done\nexit 0\n")
                    .arg(dir.filePath(QStringLiteral("captured")))
                    .toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    controller->capturer()->setTools({{tool, {}}});
    windowinput::keyInto(*window, Qt::Key_P, Qt::ControlModifier);
    // Checked before the clipboard is touched, so the picture is sure to arrive during the
    // capture.
    ASSERT_TRUE(controller->capturer()->isCapturing());
    auto *data = new QMimeData();
    data->setData(QStringLiteral("image/png"), png(Qt::magenta));
    QGuiApplication::clipboard()->setMimeData(data);
    {
        // Creating this file ends the script. It comes after the clipboard is set, so the tool
        // stops with its picture already there.
        QFile captured(dir.filePath(QStringLiteral("captured")));
        ASSERT_TRUE(captured.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(waitFor([&] { return !controller->capturer()->isCapturing(); }));
    ASSERT_EQ(composition->images().size(), 4u);
    EXPECT_EQ(composition->images()[3]->imageData(), png(Qt::magenta));

    // Where pictures cannot go (a reply), both keys do nothing.
    composition->setDirty(false);
    composition->close();
    take(KQComposeWindowController::replyToStatus(std::make_shared<PliroStatus>(), account, Point(300, 400),
                                                  0));
    QFile::remove(dir.filePath(QStringLiteral("captured"))); // a capture started now would still run
    // This window has a capturer of its own, so the tool is set again; a missing tool would
    // otherwise be reason enough for Ctrl+P to do nothing.
    controller->capturer()->setTools({{tool, {}}});
    windowinput::keyInto(*window, Qt::Key_I, Qt::ControlModifier);
    windowinput::keyInto(*window, Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(controller->openPanel());
    EXPECT_FALSE(controller->capturer()->isCapturing());
    EXPECT_TRUE(window->textToPost().isEmpty()) << "the keys type nothing";
}

TEST_F(ComposeSendTest, AFailedSilentSendStaysAndItsCloseAsks) {
    sandbox::Answer refusal;
    refusal.path = "comments/create.json";
    refusal.status = 400;
    refusal.body = R"({"error":"no such status","error_code":20101,"request":"/2/comments/create.json"})";
    refusal.contentType = "application/json";
    server.setNextAnswers(refusal);
    // Built by hand instead of through the window's openers, because the silent send takes a
    // finished composition that nobody has typed into.
    auto reply = PMComposition::create();
    reply->setType(1);
    auto status = std::make_shared<PliroStatus>();
    status->setSid(1);
    reply->setReplyToStatus(status);
    reply->setText(QStringLiteral("quick"));
    auto sent = KQComposeWindowController::sendCompositionSilently(reply, account);
    ASSERT_TRUE(sent);
    // Put into the shared members so that the waiting helpers work on this composition and
    // TearDown() releases it.
    composition = reply;
    controller = sent;
    window = sent->composeWindow();
    // The window exists from the start but is fully transparent. A failure can thus show it with
    // the text still in place.
    EXPECT_DOUBLE_EQ(window->alphaValue(), 0.0);
    const auto r = requests("comments/create.json");
    EXPECT_EQ(field(r[0], "comment"), "quick");
    waitForOutcome();
    // The failed answer makes the window visible, since the reply would otherwise be lost without
    // notice.
    EXPECT_DOUBLE_EQ(window->alphaValue(), 1.0);
    ASSERT_TRUE(controller->errorAlert());
    EXPECT_TRUE(controller->errorAlert()->informativeText().startsWith(QStringLiteral("no such status")));
    ASSERT_TRUE(windowinput::clickAlertButton(controller->errorAlert(), toolkit::Alert::DefaultReturn));
    EXPECT_FALSE(controller->errorAlert()->isShowing());
    // Never typed, yet closing it would lose the reply: it asks.
    controller->performClose();
    ASSERT_TRUE(composition->discardAlert());
    EXPECT_FALSE(composition->isClosed());
    // The sheet positioner: the rectangle the sheet names (just above the bottom
    // bar), where the error sheet hung from the top edge.
    const Rect f = window->frame();
    // The discard sheet's top edge is 46 points above the window's bottom: for a window at y 300
    // it is at 346. The error sheet's top edge is the window's own.
    EXPECT_EQ(composition->discardAlert()->window()->frame().maxY(), f.origin.y + 46);
    EXPECT_EQ(controller->errorAlert()->window()->frame().maxY(), f.maxY());
    // The default button of this question discards, and the composition closes at once.
    ASSERT_TRUE(windowinput::clickAlertButton(composition->discardAlert(), toolkit::Alert::DefaultReturn));
    EXPECT_TRUE(composition->isClosed());
}

TEST_F(ComposeSendTest, ClosingWhileSendingClosesAtOnceAndTheOutcomeIsIgnored) {
    sandbox::Answer slow;
    slow.path = "statuses/update.json";
    // The answer is held back for 300 ms of real time, long enough to finish the fade and close
    // the window before it comes.
    slow.delayMs = 300;
    server.setNextAnswers(slow);
    openStatus();
    type(QStringLiteral("in flight"));
    clickSend();
    fade();
    controller->performClose();
    EXPECT_TRUE(composition->isClosed());
    // The typed text would normally bring the discard question; a send under way leaves it out.
    EXPECT_FALSE(composition->discardAlert());
    // The fixture still holds the controller, so the late answer has someone to reach; it must
    // raise no alert on the closed window.
    waitForOutcome();
    EXPECT_FALSE(controller->errorAlert());
}

TEST_F(ComposeSendTest, WithoutAnyAccountSendingDoesNothing) {
    openStatus();
    type(QStringLiteral("nobody"));
    // Taken away after the text is typed, so an account to send with is the one thing missing.
    Pliro::sharedPliro()->removeAccount(account);
    EXPECT_FALSE(controller->canPost());
    // Called directly, past the disabled button: post() has to check for an account itself and
    // leave the window as it is.
    controller->post();
    EXPECT_FALSE(controller->isFading());
    EXPECT_DOUBLE_EQ(window->alphaValue(), 1.0);
    servicetest::spin();
    EXPECT_TRUE(server.requestsTo("statuses/update.json").empty());
}

TEST_F(ComposeSendTest, SeveralPicturesStillUploadingAreRefusedOnTheErrorSheet) {
    givePrivilegedToken(account);
    sandbox::Answer slow;
    slow.path = "statuses/upload_pic.json";
    // Both uploads are held for 2 s of real time, so they are still running when the send button
    // is pressed. The count of 2 covers each of the pictures.
    slow.delayMs = 2000;
    slow.count = 2;
    server.setNextAnswers(slow);
    openStatus();
    ASSERT_TRUE(controller->addImageDataToUpload(png(Qt::red)));
    ASSERT_TRUE(controller->addImageDataToUpload(png(Qt::green)));
    // The second picture counts as uploading right after it is added, so the refusal below is for
    // unfinished uploads and not for ones that have not begun.
    ASSERT_TRUE(composition->images()[1]->uploading());
    type(QStringLiteral("two pictures"));
    clickSend();
    fade();
    // A few turns are enough, as the refusal does not wait for the 2 s answers.
    servicetest::spin(3);
    ASSERT_TRUE(controller->errorAlert());
    EXPECT_TRUE(controller->errorAlert()->informativeText().startsWith(
        QStringLiteral("A picture is still uploading")))
        << controller->errorAlert()->informativeText().toStdString();
    EXPECT_DOUBLE_EQ(window->alphaValue(), 1.0);
    // Both pictures stay in the composition, so the user can send again when the uploads are done.
    EXPECT_EQ(composition->images().size(), 2u);
    // No status went out with part of its pictures: the request that would post them was not made.
    EXPECT_TRUE(server.requestsTo("statuses/upload_url_text.json").empty());
}

} // namespace
