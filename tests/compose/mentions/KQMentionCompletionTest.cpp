// Mention completion typed into a real compose window, with the local user
// database and the stand-in's suggestion endpoint.

#include "../ComposeTestSupport.h"

#include "KQAutoCompleteWindow.h"
#include "KQMentionCompletion.h"
#include "Label.h"
#include "PMComposeWeightedLength.h"
#include "TableView.h"
#include "TextUtils.h"

#include "WindowInput.h"

#include <QInputMethodEvent>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Drives mention completion from its word finder up to the open suggestion list. The finder and
// the list height are checked as plain functions, without a window. The window tests type keys
// into a signed-in compose window, whose controller owns the completion under test; each keystroke
// may start a detection, which looks in the local user database and asks the service. Local names
// show first and the service's answer is merged in later, so a test that depends on that answer
// has to wait for it. Names must be stored before typing, since the look-up happens as the keys
// arrive.
struct DetectionCase {
    const char *name;
    QString text;
    qsizetype caret;
    QString word; // null: nothing opens
};

class MentionDetection : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(MentionDetection, FindsTheWordHoldingTheCaret) {
    const auto &c = GetParam();
    const auto found = KQMentionCompletion::mentionAtCaret(c.text, c.caret);
    if (c.word.isNull()) {
        // The message is evaluated only when the expectation fails, so the result is dereferenced
        // only when there is one.
        EXPECT_FALSE(found) << found->word.toStdString();
    } else {
        ASSERT_TRUE(found);
        EXPECT_EQ(found->word, c.word);
        // The range covers the "@" while the word leaves it out. For "hi @alice x" the range must
        // start at 3 with length 6, and the word is "alice".
        EXPECT_EQ(c.text.mid(qsizetype(found->range.location), qsizetype(found->range.length)),
                  QStringLiteral("@") + c.word);
    }
}

// Carets count UTF-16 units. The emoji takes two, so in "😀@al" the "@" is at 2 and caret 5 is the
// end of the text. The whole word is found even from its middle: caret 6 in "hi @alice x" lies
// between "l" and "i". In "@alice x" caret 7 is already behind the space, so nothing opens. Carets
// outside the text, 9 or -1, must give no result.
INSTANTIATE_TEST_SUITE_P(
    Cases, MentionDetection,
    ::testing::Values(
        DetectionCase{"AtAlone", QStringLiteral("@"), 1, QString()},
        DetectionCase{"OneLetter", QStringLiteral("@a"), 2, QStringLiteral("a")},
        DetectionCase{"CaretBetweenAtAndLetter", QStringLiteral("@a"), 1, QString()},
        DetectionCase{"CaretInTheMiddle", QStringLiteral("hi @alice x"), 6, QStringLiteral("alice")},
        DetectionCase{"CaretOnePastTheWord", QStringLiteral("@alice x"), 7, QString()},
        DetectionCase{"SecondMention", QStringLiteral("@bob @carl"), 10, QStringLiteral("carl")},
        DetectionCase{"Han", QStringLiteral("@林小雨"), 4, QStringLiteral("林小雨")},
        DetectionCase{"Topic", QStringLiteral("#话题#"), 3, QString()},
        DetectionCase{"EmojiBefore", QStringLiteral("😀@al"), 5, QStringLiteral("al")},
        DetectionCase{"EmojiAfterAt", QStringLiteral("@😀"), 3, QString()},
        DetectionCase{"CaretPastTheText", QStringLiteral("@al"), 9, QString()},
        DetectionCase{"NegativeCaret", QStringLiteral("@al"), -1, QString()}),
    [](const ::testing::TestParamInfo<DetectionCase> &info) { return std::string(info.param.name); });

// Three rows give 3 * 40 = 120 and five give 200. Eight would need 320 but stay at 200.
TEST(MentionListHeight, RowsOfFortyAtMostFive) {
    EXPECT_EQ(KQMentionCompletion::listHeight(3), 120);
    EXPECT_EQ(KQMentionCompletion::listHeight(5), 200);
    EXPECT_EQ(KQMentionCompletion::listHeight(8), 200);
}

class MentionCompletionTest : public composetest::ComposeTest {
protected:
    // The order matters: the account has to be signed in before the window opens, and the
    // completion exists only once the window's controller does.
    void SetUp() override {
        ComposeTest::SetUp();
        signIn(); // the window's account asks the service
        open();
        // The controller's own completion: keys reach it through the controller.
        completion = controller->mentionCompletion();
        db = localDatabase();
    }
    // The test's own reference is dropped first, so that it does not outlive what the base class
    // takes down.
    void TearDown() override {
        completion.reset();
        ComposeTest::TearDown();
    }
    void addLocalUsers(const QStringList &names) {
        // Ids run from 901 upwards, and each call starts there again. A second call in the same
        // test would reuse the ids of the first.
        uint64_t id = 900;
        for (const QString &n : names)
            db->addUser(composetest::user(++id, n));
    }
    // Reads the completion's items in their order, whether or not the list is on screen.
    QStringList shown() const {
        QStringList out;
        for (const auto &item : completion->autocompleteItems())
            out << item->autocompleteText();
        return out;
    }
    // The service answered `n` suggestion requests.
    void waitForAnswers(uint64_t n) {
        // The number is compared with the completion's running count, so pass the total expected
        // so far and not the number of new answers. A failed assertion here leaves only this
        // helper; the calling test goes on.
        ASSERT_TRUE(servicetest::waitFor([&] { return completion->answersReceived() >= n; }));
    }
    std::shared_ptr<KQMentionCompletion> completion;
    std::shared_ptr<LocalAutocompleteDB> db;
};

TEST_F(MentionCompletionTest, LocalUsersFirstThenMergedWithTheService) {
    // Both names begin with "al" once case is ignored, so the list can open before the service has
    // answered.
    addLocalUsers({QStringLiteral("Alfred"), QStringLiteral("alma")});
    type(QStringLiteral("hello @al"));
    EXPECT_TRUE(window->textView()->isAutoCompleting());
    EXPECT_EQ(completion->autoCompletingText(), QStringLiteral("al"));
    ASSERT_TRUE(completion->isListShown());
    // Kept from before the merge, to compare the list's position afterwards.
    const auto placed = completion->listFrame();
    EXPECT_EQ(placed.height(), KQMentionCompletion::listHeight(shown().size()));
    EXPECT_EQ(placed.width(), 200);
    waitForAnswers(2); // "a" and "al"
    // The service's Alice_Chen comes first, then the local ones it did not name.
    EXPECT_EQ(shown().first(), QStringLiteral("Alice_Chen"));
    EXPECT_TRUE(shown().contains(QStringLiteral("Alfred")));
    // The list grows downwards from the same top edge.
    EXPECT_EQ(completion->listFrame().maxY(), placed.maxY());
    // One query per detection, each with its own word.
    std::vector<std::string> words;
    for (const auto &r : server->requestsTo("at_users.json"))
        words.push_back(r.queryValue("q").value_or(""));
    // The two requests may arrive in either order, so the words are sorted before they are
    // compared. The lone "@" asks nothing, which leaves just "a" and "al".
    std::sort(words.begin(), words.end());
    EXPECT_EQ(words, (std::vector<std::string>{"a", "al"}));
    uitest::saveTestPicture(completion->autocompleteWindow()->hostView()->renderImage());
}

TEST_F(MentionCompletionTest, EightItemsMakeAFullList) {
    QStringList names;
    for (int i = 0; i < 8; ++i)
        names << QStringLiteral("zed%1").arg(i);
    addLocalUsers(names);
    // Empty answers keep the service's own users out, so the row count below depends on the stored
    // names alone.
    server->setNextAnswers(composetest::answer(10, "at_users.json", 0, 0, std::string("[]")));
    type(QStringLiteral("@zed"));
    EXPECT_EQ(completion->listFrame().height(), 200);
    // The table holds all eight rows although the frame has room for five.
    EXPECT_EQ(completion->autocompleteWindow()->tableView()->numberOfRowsInSection(0), 8);
}

TEST_F(MentionCompletionTest, ALateAnswerForAnOlderWordIsDropped) {
    addLocalUsers({QStringLiteral("bxlocal")});
    // The answer for "b" (which would bring BobDev) comes back after the one for "bx".
    server->setNextAnswers(composetest::answer(1, "at_users.json", 400));
    type(QStringLiteral("@b"));
    type(QStringLiteral("x"));
    // The dropped answer counts as received too. Waiting for both makes sure the late one has
    // really come in before the list is checked; otherwise the test could pass too early.
    waitForAnswers(2);
    EXPECT_EQ(completion->autoCompletingText(), QStringLiteral("bx"));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("bxlocal")});
    EXPECT_TRUE(completion->isListShown());
}

TEST_F(MentionCompletionTest, WithNothingLocalTheListOpensWhenTheServiceAnswers) {
    type(QStringLiteral("@Bob"));
    // Three letters make three detections, "B", "Bo" and "Bob", and so three answers.
    waitForAnswers(3);
    ASSERT_TRUE(completion->isListShown());
    EXPECT_EQ(shown(), QStringList{QStringLiteral("BobDev")});
}

TEST_F(MentionCompletionTest, ConfirmingReplacesTheWholeWordAndRecounts) {
    addLocalUsers({QStringLiteral("alice")});
    server->setNextAnswers(composetest::answer(10, "at_users.json", 0, 0, std::string("[]")));
    type(QStringLiteral("hi @al and more"));
    // Typing has already marked the composition as changed. Clearing the mark lets the check at
    // the end show that completing sets it again.
    composition->setDirty(false);
    // Back into the word, between "a" and "l".
    QTextCursor c = editor()->textCursor();
    // In "hi @al and more" the "@" is at 3, "a" at 4 and "l" at 5, so position 5 is inside the
    // word.
    c.setPosition(5);
    editor()->setTextCursor(c);
    ASSERT_TRUE(completion->isListShown());
    windowinput::keyInto(*window, Qt::Key_Return);
    advance(0.3); // the row's flash
    // The whole "@al" is replaced, including the "l" behind the caret. The completion adds a space
    // of its own and the one already typed stays, hence two spaces.
    const QString done = QStringLiteral("hi @alice  and more");
    EXPECT_EQ(window->textView()->rawText(), done);
    // The mention starts at 3 and "@alice " is 7 long, so the caret ends at 10, between the two
    // spaces.
    EXPECT_EQ(window->textView()->selectedRange().location, 10u);
    EXPECT_EQ(window->countLabel()->text(), QString::number(140 - PMComposeWeightedLength(done)));
    EXPECT_TRUE(composition->isDirty());
    EXPECT_FALSE(completion->isActive());
    EXPECT_FALSE(window->textView()->isAutoCompleting());
}

// A name past the one-line bound, from the local database or the service, is
// offered as no suggestion: taking it would fill the composer with its 64 KB.
TEST_F(MentionCompletionTest, ANamePastTheLineBoundIsNotOffered) {
    // Two letters and the filling make this name exactly as long as the bound, which is still
    // allowed. The other two are 2 + 65534 = 65536 long. The different second letters tell the
    // three apart while all match "w".
    const QString longest = QStringLiteral("wa") + QString(foundation::kMaximumLineLength - 2, u'w');
    const QString tooLong = QStringLiteral("wb") + QString(65534, u'w');
    addLocalUsers({longest, tooLong});
    const std::string served = "wc" + std::string(65534, 'w');
    server->setNextAnswers(composetest::answer(
        10, "at_users.json", 0, 0, std::string(R"([{"uid":77,"nickname":")") + served + R"("}])"));
    type(QStringLiteral("@w"));
    // Without this wait the missing service name would prove nothing, as its answer might not have
    // arrived.
    waitForAnswers(1);
    EXPECT_EQ(shown(), QStringList{longest});
    windowinput::keyInto(*window, Qt::Key_Return);
    advance(0.3); // the row's flash
    EXPECT_EQ(window->textView()->rawText(), QStringLiteral("@%1 ").arg(longest));
    // The "@" and the closing space account for the extra 2.
    EXPECT_LE(window->textView()->rawText().size(), foundation::kMaximumLineLength + 2);
}

// The steps share one text, which grows from "@a" to "@al @q @al". Each step reopens the list, or
// tries to, from what the one before left behind.
TEST_F(MentionCompletionTest, EveryCancelTrigger) {
    addLocalUsers({QStringLiteral("alice")});
    server->setNextAnswers(composetest::answer(50, "at_users.json", 0, 0, std::string("[]")));
    // Escape.
    type(QStringLiteral("@a"));
    ASSERT_TRUE(completion->isListShown());
    windowinput::keyInto(*window, Qt::Key_Escape);
    EXPECT_FALSE(completion->isListShown());
    // Escape must end at the list and not go on to close the compose window.
    EXPECT_TRUE(window->isVisible());
    // The caret leaves the word.
    type(QStringLiteral("l"));
    // Escape cancels only the current completion: the next letter makes the word "al" and opens
    // the list again.
    ASSERT_TRUE(completion->isListShown());
    type(QStringLiteral(" "));
    EXPECT_FALSE(completion->isActive());
    // No local match.
    type(QStringLiteral("@q"));
    EXPECT_FALSE(completion->isListShown());
    // A click on the window's background, through its host.
    type(QStringLiteral(" @al"));
    ASSERT_TRUE(completion->isListShown());
    auto *host = window->hostView();
    const foundation::Point background(100, 20); // between Cancel and the emoticon button
    // Makes sure that the point hits the root view itself. On a control, the click would test
    // something else.
    ASSERT_EQ(window->rootView()->hitTest(background), window->rootView());
    // The off-screen platform hands the activation to the list it showed; a window
    // manager leaves it with the compose window, as the list takes no focus.
    window->widgetActivationChanged(true);
    // The point is measured from the bottom edge and Qt counts from the top, so y = 20 becomes the
    // host's height minus 20.
    QTest::mouseClick(host, Qt::LeftButton, {},
                      QPoint(int(background.x), int(host->height() - background.y)));
    EXPECT_FALSE(completion->isListShown());
    EXPECT_FALSE(window->textView()->isAutoCompleting());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MentionCompletionTest, ReturnWithNoItemsCompletesNothing) {
    // The answers are held back, so Return arrives while completion is active but has nothing to
    // offer.
    server->setNextAnswers(composetest::answer(10, "at_users.json", 400));
    type(QStringLiteral("@zz"));
    ASSERT_TRUE(window->textView()->isAutoCompleting());
    windowinput::keyInto(*window, Qt::Key_Return);
    advance(0.3);
    // Return is used up by ending the completion: no name is inserted and no line break either.
    EXPECT_EQ(window->textView()->rawText(), QStringLiteral("@zz"));
    EXPECT_FALSE(completion->isActive());
}

TEST_F(MentionCompletionTest, NothingOpensDuringAnInputMethodComposition) {
    addLocalUsers({QStringLiteral("alice")});
    type(QStringLiteral("@a"));
    ASSERT_TRUE(completion->isListShown());
    // Preedit text is not yet part of the document, so "@a" is still what the editor holds.
    QInputMethodEvent preedit(QStringLiteral("li"), {});
    QCoreApplication::sendEvent(editor(), &preedit);
    // Reports a selection change by hand, which would otherwise detect "@a" again and open the
    // list.
    completion->textViewDidChangeSelection();
    EXPECT_FALSE(completion->isListShown());
    QInputMethodEvent commit;
    // The commit ends the composition and makes the word "al", which matches "alice" again.
    commit.setCommitString(QStringLiteral("l"));
    QCoreApplication::sendEvent(editor(), &commit);
    EXPECT_TRUE(completion->isListShown());
}

} // namespace
