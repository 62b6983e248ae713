/*
 * Checks the conversation screen from the arithmetic of one row up to the rendered window. Layout
 * and bubble pictures are tested through static functions, without a screen; the other tests open
 * a conversation built in memory in a column 360 points wide. A row is scrolled into view and
 * composed before its cell is examined, because the table may have no cell for it earlier. Mouse
 * and key events go through the window, and their effects are read from the column's pushes, the
 * open compositions, the recorded links or the server's requests.
 */
#include "MessagesTestSupport.h"

#include "../ProfileLinkRecorder.h"

#include "Dispatch.h"
#include "DocumentController.h"
#include "KQComposeTextView.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "KQComposerButton.h"
#include "KQDateFormatter.h"
#include "KeyedArchiver.h"
#include "PMComposition.h"
#include "PMConversationCell.h"
#include "PMMessageBubbleImage.h"
#include "PMMessageCell.h"
#include "PMUserAvatarView.h"
#include "PUIActiveTextRange.h"
#include "PUIAttributedText.h"
#include "PUIToolbarView.h"
#include "PUIViewGeometry.h"
#include "PliroDirectMessage+MessageAdditions.h"
#include "ServiceSettings.h"
#include "WindowInput.h"
#include <QApplication>
#include <QTextEdit>

#include <QDesktopServices>
#include <QDir>

#include <cmath>

using namespace messagestest;
using foundation::Rect;
using foundation::Size;
using toolkit::IndexPath;

namespace {

class PMConversationViewControllerTest : public MessagesTest {
protected:
    void SetUp() override {
        MessagesTest::SetUp();
        // Exists in the test's memory; nothing here adds this user to the server.
        friendUser = person(777001, QStringLiteral("pen_friend"));
    }
    std::shared_ptr<PMMessageCell> cellAt(PMConversationViewController &s, qint64 row) {
        // Not animated, so the offset is final before composing. This can move the table: check
        // the scroll place before calling it, not after. The result is null when the row has no
        // message cell.
        s.tableView()->scrollToRow(IndexPath(0, row), toolkit::TableView::ScrollPosition::ToVisible, false);
        compose();
        return std::dynamic_pointer_cast<PMMessageCell>(s.tableView()->cellForRow(IndexPath(0, row)));
    }
    bool atBottom(PMConversationViewController &s) {
        auto t = s.tableView();
        // Compares with the lowest resting place and lets fractions below half a point pass.
        return std::abs(t->contentOffset().y - t->restingOffsetRange().maxY()) < 0.5;
    }
    // Presses and releases at a point of a view (its own coordinates).
    void clickAt(const toolkit::View &view, foundation::Point local) {
        // Composed first, so that the point is converted with the current frames. Press and
        // release share that point and make one click.
        compose();
        const QPoint p = at(view, local);
        QTest::mousePress(window->hostView(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(window->hostView(), Qt::LeftButton, {}, p);
    }
    std::shared_ptr<PliroUser> friendUser;
};

} // namespace

// A row's height is the message's own height plus what its place in the table adds. The message
// part is the text height plus 48, but at least 60. A lone message is first and last at once and
// still gets 5, not 15.
TEST_F(PMConversationViewControllerTest, RowHeightsAddFiveToTheFirstRowAndTenToTheLastOfSeveral) {
    const QString tall = QString(QStringLiteral("long words wrap here ")).repeated(30);
    const double W = 360;
    // Text wraps at the row width less 119, which is 241 points here, with 2000 as the height
    // limit.
    const double Ttall =
        PliroDirectMessageMessageAdditions::textSize(*message(9, false, tall, friendUser), W - 119, 2000)
            .height;
    // The text has to be higher than 12 points. Otherwise the minimum of 60 would decide every
    // case and the added 48 would go untested.
    ASSERT_GT(Ttall + 48, 60);
    struct Case {
        const char *name;
        std::vector<QString> texts;
        qint64 row;
        double extra;
    };
    const std::vector<Case> cases = {
        {"single message: top only", {QStringLiteral("hi")}, 0, 5},
        {"first of several", {QStringLiteral("hi"), QStringLiteral("yo"), tall}, 0, 5},
        {"middle row", {QStringLiteral("hi"), QStringLiteral("yo"), tall}, 1, 0},
        {"last of several", {QStringLiteral("hi"), QStringLiteral("yo"), tall}, 2, 10},
    };
    for (const auto &c : cases) {
        std::vector<std::shared_ptr<PliroDirectMessage>> list;
        // IDs start at 1 and the sides alternate: the second message is the account's own, the
        // first and third are the friend's.
        for (size_t i = 0; i < c.texts.size(); ++i)
            list.push_back(message(int64_t(i + 1), i % 2 == 1, c.texts[i], friendUser));
        auto s = openConversation(conversationOf(friendUser, list));
        auto &t = *s->tableView();
        ASSERT_EQ(t.bounds().width(), W) << c.name;
        const auto &m = list[size_t(c.row)];
        // Knows nothing of the row's place; the screen adds the extra in heightForRow.
        const double base = PMMessageCell::heightForMessage(m, W);
        const double T = PliroDirectMessageMessageAdditions::textSize(*m, W - 119, 2000).height;
        EXPECT_DOUBLE_EQ(base, std::max(T + 48, 60.0)) << c.name;
        EXPECT_DOUBLE_EQ(s->heightForRow(t, IndexPath(0, c.row)), base + c.extra) << c.name;
        auto cell = cellAt(*s, c.row);
        ASSERT_TRUE(cell) << c.name;
        EXPECT_EQ(cell->top(), c.row == 0) << c.name;
        // The bottom mark goes with the extra 10, so it is off for a lone message although that
        // row is also the last.
        EXPECT_EQ(cell->bottom(), c.extra == 10) << c.name;
        // Each case opens its own screen, so the old one leaves the stack and the window first.
        column->stack.clear();
        s->view()->removeFromSuperview();
    }
    // A message without text keeps the 60-point minimum; the height limit caps a huge text.
    EXPECT_DOUBLE_EQ(PMMessageCell::heightForMessage(message(2, false, QString(), friendUser), W), 60);
    // At more than 5 points a line, 400 lines pass the limit of 2000, so the height stops at 2048.
    const QString huge = QString(QStringLiteral("line\n")).repeated(400);
    EXPECT_DOUBLE_EQ(PMMessageCell::heightForMessage(message(3, false, huge, friendUser), W), 2000 + 48);
}

TEST_F(PMConversationViewControllerTest, BubbleTextAndTimeRectanglesFollowTheSideAndTheLastRow) {
    const double W = 360;
    struct Case {
        const char *name;
        Size text;
        bool mine, bottom;
        Rect bubble, textRect, time;
    };
    // A 100 by 30 text gives a bubble of 129 by 48: 29 wider and 18 higher. The other side starts
    // at x 68 with its text 18 further in, at 86. The own side ends at 290, so it starts at 290 -
    // 129 = 161 with its text 11 further in, at 172. A last row moves everything down by 10. Empty
    // text counts as 13 by 14, which gives 42 by 32.
    const std::vector<Case> cases = {
        {"other", Size(100, 30), false, false, Rect(68, 20, 129, 48), Rect(86, 31, 100, 30),
         Rect(68, 0, 292, 20)},
        {"mine", Size(100, 30), true, false, Rect(161, 20, 129, 48), Rect(172, 31, 100, 30),
         Rect(0, 0, 290, 20)},
        {"other last row", Size(100, 30), false, true, Rect(68, 30, 129, 48), Rect(86, 41, 100, 30),
         Rect(68, 10, 292, 20)},
        {"mine last row", Size(100, 30), true, true, Rect(161, 30, 129, 48), Rect(172, 41, 100, 30),
         Rect(0, 10, 290, 20)},
        {"empty text, other", Size(0, 0), false, false, Rect(68, 20, 42, 32), Rect(86, 31, 13, 14),
         Rect(68, 0, 292, 20)},
        {"empty text, mine", Size(0, 0), true, false, Rect(248, 20, 42, 32), Rect(259, 31, 13, 14),
         Rect(0, 0, 290, 20)},
    };
    for (const auto &c : cases) {
        const auto l = PMMessageCell::layoutForTextSize(c.text, W, c.mine, c.bottom);
        EXPECT_EQ(l.bubble, c.bubble) << c.name;
        EXPECT_EQ(l.text, c.textRect) << c.name;
        EXPECT_EQ(l.time, c.time) << c.name;
        EXPECT_EQ(l.timeAlignedRight, c.mine) << c.name;
    }
    EXPECT_EQ(PMMessageCell::avatarFrame(W, false, false), Rect(10, 5, 50, 50));
    // The own avatar ends at 348, 12 points from the right edge, and sits 10 lower in a last row.
    EXPECT_EQ(PMMessageCell::avatarFrame(W, true, true), Rect(298, 15, 50, 50));

    // A message without text measures nothing and so gets the smallest bubble.
    auto empty = message(1, false, QString(), friendUser);
    EXPECT_FALSE(PliroDirectMessageMessageAdditions::pui_attributedText(*empty));
    EXPECT_EQ(PliroDirectMessageMessageAdditions::textSize(*empty, W - 119, 2000), Size());
    // The text is built once and kept on the message; own messages are right-aligned.
    auto own = message(2, true, QStringLiteral("mine"), friendUser);
    auto text = PliroDirectMessageMessageAdditions::pui_attributedText(*own);
    ASSERT_TRUE(text);
    // Compares pointers: a text built anew with the same content would fail here.
    EXPECT_EQ(PliroDirectMessageMessageAdditions::pui_attributedText(*own), text);
    EXPECT_EQ(text->textAlignment(), 2);
    EXPECT_EQ(own->attributedText(), text);
}

TEST_F(PMConversationViewControllerTest, BubblePicturesAreStretchableCachedPerScaleAndSide) {
    // Zero stands for a scale not known and is treated like 1; from 2 upwards the double-size
    // picture is used.
    for (const double scale : {0.0, 1.0, 2.0}) {
        auto left = PMMessageBubbleImage::leftStretchableImageWithScale(scale);
        auto right = PMMessageBubbleImage::rightStretchableImageWithScale(scale);
        ASSERT_TRUE(left && right) << scale;
        // The size is in points and stays the same at each scale.
        EXPECT_EQ(left->size(), Size(40, 31)) << scale;
        EXPECT_EQ(left->scale(), scale >= 2 ? 2 : 1);
        // The two sides mirror each other: with one stretched column between the caps, 23 + 1 + 16
        // makes the full width of 40.
        EXPECT_EQ(left->leftCapWidth(), 23);
        EXPECT_EQ(right->leftCapWidth(), 16);
        EXPECT_EQ(left->topCapHeight(), 14);
        // The same object comes back for the same scale and side, so cells share one picture.
        EXPECT_EQ(PMMessageBubbleImage::leftStretchableImageWithScale(scale), left);
        EXPECT_NE(left, right);
    }
    EXPECT_EQ(PMMessageBubbleImage::leftStretchableImageWithScale(0),
              PMMessageBubbleImage::leftStretchableImageWithScale(1));
}

TEST_F(PMConversationViewControllerTest, HoverShowsTheShortDateOfAnHourOldMessageAtFullOpacity) {
    // Read once, so the two dates lie exactly one second apart, on either side of the hour: 3600
    // and 3599 seconds ago.
    const int64_t now = KQDateFormatter::now();
    auto older = message(1, false, QStringLiteral("an hour ago"), friendUser, now - 3600);
    auto younger = message(2, true, QStringLiteral("just under an hour"), friendUser, now - 3599);
    auto s = openConversation(conversationOf(friendUser, {older, younger}));
    for (const auto &[row, m] : {std::pair{qint64(0), older}, std::pair{qint64(1), younger}}) {
        auto cell = cellAt(*s, row);
        ASSERT_TRUE(cell);
        const QString relative = KQDateFormatter::shared().stringForTime(m->date());
        compose();
        // Without the pointer the cell draws the relative time, dimmed to 0.6.
        EXPECT_EQ(cell->drawnTimeText(), relative) << row;
        EXPECT_DOUBLE_EQ(cell->drawnTimeAlpha(), 0.6);
        windowinput::moveOver(window->hostView(), at(*cell));
        compose();
        EXPECT_EQ(cell->drawnTimeText(), KQDateFormatter::shared().middleStringForTime(m->date())) << row;
        EXPECT_DOUBLE_EQ(cell->drawnTimeAlpha(), 1);
        // A point outside the window ends the hover, so the next row starts without it.
        windowinput::moveOver(window->hostView(), QPoint(-5, -5));
        compose();
    }
    // The hover text differs from the plain one from a full hour on. One second earlier both are
    // equal, so hovering changes just the opacity there.
    EXPECT_NE(KQDateFormatter::shared().middleStringForTime(older->date()),
              KQDateFormatter::shared().stringForTime(older->date()));
    EXPECT_EQ(KQDateFormatter::shared().middleStringForTime(younger->date()),
              KQDateFormatter::shared().stringForTime(younger->date()));
}

TEST_F(PMConversationViewControllerTest, OpensAtTheBottomACopyKeepsItsPlaceAndNoneIsRestored) {
    std::vector<std::shared_ptr<PliroDirectMessage>> list;
    // Thirty messages are more than the screen can show, so top and bottom are different places.
    // Every third one is the account's own.
    for (int i = 0; i < 30; ++i)
        list.push_back(message(i + 1, i % 3 == 0, QStringLiteral("message number %1").arg(i), friendUser));
    auto conversation = conversationOf(friendUser, list);
    auto s = openConversation(conversation);
    EXPECT_EQ(s->title(), QStringLiteral("pen_friend"));
    ASSERT_TRUE(s->toolbar());
    EXPECT_TRUE(atBottom(*s));
    auto t = s->tableView();
    ASSERT_FALSE(t->indexPathsForVisibleRows().empty());
    EXPECT_EQ(t->indexPathsForVisibleRows().back().row, 29);
    savePicture(screenPicture(), QStringLiteral("conversation"));

    // Moves 200 points below the top. A screen that opened afresh would go to the bottom, so an
    // equal offset later can come just from the copy.
    t->setContentOffset(foundation::Point(0, t->topOffset().y + 200), false);
    const double offset = t->contentOffset().y;
    auto copy = std::dynamic_pointer_cast<PMConversationViewController>(s->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->conversation(), conversation);
    EXPECT_EQ(copy->account(), account);
    // The original leaves the window before the copy is shown in its place.
    column->stack.clear();
    s->view()->removeFromSuperview();
    column->show(copy);
    compose();
    EXPECT_DOUBLE_EQ(copy->tableView()->contentOffset().y, offset);

    // A column file never brings a conversation back.
    const QByteArray data = foundation::KeyedArchiver::archivedData(copy);
    EXPECT_FALSE(foundation::KeyedUnarchiver::unarchiveObject(data));
}

TEST_F(PMConversationViewControllerTest, LinksMentionsAndTopicsInABubbleOpenTheirTargets) {
    // The host comes from the current settings, so the link has the form of the service's own
    // short links.
    const QString link =
        QStringLiteral("http://%1/Ab3x").arg(foundation::ServiceSettings::current()->shortLinkHost());
    auto m = message(1, false, QStringLiteral("see %1 and @pliro_pal about #weekend plans#").arg(link),
                     friendUser);
    auto s = openConversation(conversationOf(friendUser, {m}));
    auto cell = cellAt(*s, 0);
    ASSERT_TRUE(cell);
    auto text = PliroDirectMessageMessageAdditions::pui_attributedText(*m);
    auto ranges = text->activeRanges();
    ASSERT_TRUE(ranges);
    // One range each for the link, the mention and the topic.
    ASSERT_EQ(ranges->size(), 3u);
    ProfileLinkRecorder web;
    // Sends http links to the recorder, so the click opens no browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &web, "open");
    for (const auto &r : *ranges) {
        // A range that wraps has one rectangle for each line it touches. The middle of the first
        // is a point inside the range.
        const auto rects = cell->contentRenderer()->rectsForCharacterRange(r->rangeValue());
        ASSERT_FALSE(rects.empty());
        const Rect hit = rects.front();
        clickAt(*cell, foundation::Point(hit.midX(), hit.midY()));
    }
    // Qt keeps a plain pointer to the recorder, so it is unset before the recorder goes out of
    // scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    // Compares the whole list: the link was opened once, and the clicks on mention and topic
    // opened nothing on the web.
    EXPECT_EQ(web.opened, QStringList{link});
    EXPECT_TRUE(column->pushes.contains(QStringLiteral("username:pliro_pal")))
        << column->pushes.join(' ').toStdString();
    // Both number signs are stripped and the space inside the topic stays.
    EXPECT_TRUE(column->pushes.contains(QStringLiteral("topic:weekend plans")))
        << column->pushes.join(' ').toStdString();

    // Empty after stripping, or of another flavour: nothing.
    column->pushes.clear();
    s->openActiveRangeWithValue(QStringLiteral("@"), 3);
    s->openActiveRangeWithValue(QStringLiteral("##"), 5);
    s->openActiveRangeWithValue(QStringLiteral("x"), 2);
    EXPECT_TRUE(column->pushes.isEmpty());
}

TEST_F(PMConversationViewControllerTest, TheAvatarPushesItsSenderAndAMessageWithoutSenderPushesNothing) {
    auto withSender = message(1, false, QStringLiteral("hello"), friendUser);
    // Passing no user leaves the message without sender and sender ID.
    auto anonymous = message(2, false, QStringLiteral("who am I"), nullptr);
    auto s = openConversation(conversationOf(friendUser, {withSender, anonymous}));
    auto first = cellAt(*s, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->avatarView()->frame(), PMMessageCell::avatarFrame(360, false, false));
    EXPECT_EQ(first->avatarView()->user(), friendUser);
    click(*first->avatarView());
    // The prefix is "user:" because the avatar passes on the user it already has; a mention in the
    // text knows just a name and is recorded as "username:".
    EXPECT_EQ(column->pushes, QStringList{QStringLiteral("user:pen_friend")});
    auto second = cellAt(*s, 1);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->bottom());
    // This is the last of two rows, so its avatar sits 10 points lower than the first.
    EXPECT_EQ(second->avatarView()->frame(), PMMessageCell::avatarFrame(360, false, true));
    EXPECT_FALSE(second->avatarView()->user());
    click(*second->avatarView());
    // Still the one push from the first avatar.
    EXPECT_EQ(column->pushes.size(), 1);
}

TEST_F(PMConversationViewControllerTest, ReplyOpensADirectMessageToTheCorrespondentWithoutAPickerAndSends) {
    // Needed because the test goes on to send a message to the server.
    givePrivilegedToken();
    // A user from the server's seeded data, so that the message sent at the end has a recipient
    // known there.
    const auto correspondent = seededUser(true);
    ASSERT_TRUE(correspondent);
    auto s = openConversation(
        conversationOf(correspondent, {message(1, false, QStringLiteral("hi"), correspondent)}));
    // The reply button, right in the screen's toolbar, clicked as a person does.
    ASSERT_TRUE(s->toolbar());
    compose();
    auto button = s->toolbar()->rightView();
    ASSERT_TRUE(button);
    windowinput::click(*button);
    const auto &documents = toolkit::DocumentController::sharedDocumentController().documents();
    // The document controller is shared, so this count also relies on no composition being left
    // open from before.
    ASSERT_EQ(documents.size(), 1u) << "the reply button opened no composition";
    auto composition = std::dynamic_pointer_cast<PMComposition>(documents.front());
    ASSERT_TRUE(composition);
    EXPECT_EQ(composition->type(), 3);
    EXPECT_EQ(composition->directMessageUser(), correspondent);
    auto controller = composition->controller();
    ASSERT_TRUE(controller);
    EXPECT_EQ(controller->account(), account);
    auto w = controller->composeWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->shouldShowNipple());
    // The nipple points back to the screen: direction 0 when the table is on the left side, 1
    // otherwise.
    const bool left = PUIViewGeometry::onLeftSideOfScreen(*s->tableView());
    EXPECT_EQ(w->nippleDirection(), left ? 0 : 1);
    const auto point = PUIViewGeometry::compositionWindowPoint(*s->tableView());
    EXPECT_DOUBLE_EQ(w->frame().x(), point.x);
    // Window coordinates grow upwards, so maxY is the top edge, and the point is the window's top
    // left corner.
    EXPECT_DOUBLE_EQ(w->frame().maxY(), point.y);
    // Past the picker's delay no "Send message to:" sheet hangs from the window.
    advance(0.5);
    foundation::dispatch::drainForTests(5);
    EXPECT_FALSE(w->attachedSheet());
    // Offscreen, the pointer's own little window takes the activation when it shows;
    // on a desktop it never does, and the compose window stays key.
    w->makeKeyAndOrderFront();
    // Lets the activation arrive before the key window is checked. Typing needs the compose window
    // to be key.
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->isKeyWindow());
    // From here on the log can hold just what this composition sends, so its first entry is the
    // message.
    server->clearRequests();
    windowinput::typeInto(*w, QStringLiteral("see you"));
    ASSERT_TRUE(w->postButton());
    // Brings the layout up to date after typing, before the click is aimed at the button.
    w->hostView()->prepareForComposition();
    windowinput::click(*w->postButton());
    ASSERT_TRUE(
        servicetest::waitFor([&] { return !server->requestsTo("direct_messages/new.json").empty(); }));
    const auto sent = server->requestsTo("direct_messages/new.json").front();
    EXPECT_EQ(sent.formValue("uid").value_or(""), std::to_string(correspondent->userID()));
    EXPECT_EQ(sent.formValue("text").value_or(""), "see you");
    advance(1);
    // Walks over a copy, because closing a document takes it out of the controller's own list
    // during the loop.
    for (const auto &d : std::vector(toolkit::DocumentController::sharedDocumentController().documents()))
        d->close();
    advance(1);
}

// Rows of any height meet without a seam: the pixels between bubbles are the
// screen's grey at every device pixel ratio, also after a row redrew on hover.
TEST_F(PMConversationViewControllerTest, NoSeamBetweenRowsAtAnyDevicePixelRatio) {
    std::vector<std::shared_ptr<PliroDirectMessage>> list;
    // Latin, Chinese and emoticon text, on one line or more, gives rows of differing height.
    const QString texts[] = {QStringLiteral("hi"), QStringLiteral("太棒了，学习了"),
                             QStringLiteral("a longer message that wraps onto a second line of the bubble"),
                             QStringLiteral("同意 [赞]"), QStringLiteral("ok")};
    for (int i = 0; i < 5; ++i)
        list.push_back(message(i + 1, i % 2 == 1, texts[i], friendUser));
    auto s = openConversation(conversationOf(friendUser, list));
    const int H = windowHost().height();
    // Window y (top down, in points) of each edge between two rows.
    std::vector<double> edges;
    bool fractional = false;
    // Stops before the last row, which has no row below it to meet.
    for (qint64 row = 0; row + 1 < qint64(list.size()); ++row) {
        auto cell = cellAt(*s, row);
        ASSERT_TRUE(cell);
        const Rect f = cell->convertRectToView(cell->bounds(), nullptr);
        // The view's y grows upwards and the picture's downwards, so the row's lower edge is
        // flipped. In a window 600 high, a minY of 480.5 becomes 119.5.
        edges.push_back(H - f.minY());
        fractional = fractional || f.height() != std::round(f.height());
    }
    // The measured texts give rows ending inside a pixel, as the fault needs.
    ASSERT_TRUE(fractional);
    const auto seams = [&](double ratio) {
        const QImage img = windowHost().renderImageAtDevicePixelRatio(ratio);
        QStringList found;
        // Beside the bubbles and avatars: only the rows' fill shows there.
        const int x = int(4 * ratio);
        for (const double edge : edges) {
            // Looks at five pixel rows around the edge. An edge at 100.4 points and ratio 1.5 lies
            // at 150.6, so rows 148 to 152 are read, cut off at the picture's borders.
            const int y0 = int(std::floor(edge * ratio)) - 2;
            for (int y = std::max(0, y0); y < std::min(img.height(), y0 + 5); ++y) {
                const QColor c = img.pixelColor(x, y);
                // One step per channel is allowed for rounding; anything further from the grey
                // counts as a seam and is reported with its row and colour.
                if (std::abs(c.red() - 0xEF) > 1 || std::abs(c.green() - 0xEF) > 1 ||
                    std::abs(c.blue() - 0xEF) > 1)
                    found << QStringLiteral("y %1: %2").arg(y).arg(c.name());
            }
        }
        return found.join(QStringLiteral(", ")).toStdString();
    };
    // At 1.5 even an edge on an odd whole point falls inside a pixel, while 1 and 2 keep whole
    // points on pixel borders.
    for (const double ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        EXPECT_EQ(seams(ratio), "");
        for (qint64 row = 0; row < qint64(list.size()); ++row) {
            auto cell = cellAt(*s, row);
            windowinput::moveOver(window->hostView(), at(*cell));
            compose();
        }
        // Takes the pointer off the last row, so the second check sees rows redrawn without hover.
        windowinput::moveOver(window->hostView(), QPoint(-5, -5));
        EXPECT_EQ(seams(ratio), "") << "after hovering";
        // Saving does not create the folder. The pictures are for looking at and decide nothing in
        // the test.
        QDir().mkpath(QStringLiteral("test-output"));
        windowHost().renderImageAtDevicePixelRatio(ratio).save(
            QStringLiteral("test-output/conversation-rows-%1.png").arg(ratio));
    }
}

TEST_F(PMConversationViewControllerTest, AHugeMessageDrawsABoundedBubbleAndKeepsItsWholeText) {
    // A million characters without a space, so there is no word border to wrap at.
    const QString huge(1000000, u'x');
    auto m = message(1, false, huge, friendUser);
    auto s =
        openConversation(conversationOf(friendUser, {m, message(2, true, QStringLiteral("ok"), friendUser)}));
    auto cell = cellAt(*s, 0);
    ASSERT_TRUE(cell);
    const auto drawn = PliroDirectMessageMessageAdditions::attributedTextContent(*m);
    ASSERT_TRUE(drawn);
    // The drawn text is cut at the maximum, and the ellipsis put at its end accounts for the one
    // extra character.
    EXPECT_LE(drawn->length(), PUIAttributedText::kMaximumDisplayedLength + 1);
    EXPECT_TRUE(drawn->string().endsWith(QChar(0x2026)));
    // The cut affects what is drawn; the message itself keeps its full length.
    EXPECT_EQ(m->text().size(), huge.size());
    // The capped text of 2000, the 48 around it and the 5 of a first row: 2053 at most.
    EXPECT_LE(cell->bounds().height(), 2000 + 48 + 5);
}
