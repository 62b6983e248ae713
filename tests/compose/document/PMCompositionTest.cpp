/*
 * Checks a message draft from its derived values and picture list through sending to the question
 * asked before it is discarded. Drafts that need a window are registered with the shared document
 * controller, which outlives a test, so the fixture closes whatever is left there. A close request
 * goes through canClose, which answers its callback at once or shows an alert and answers after a
 * button or key; the window's close road and the quit review put the same question and then act on
 * the answer. Destruction is put off to a later dispatch turn, so tests drain the queue before
 * expecting it.
 */
#include "PMComposition.h"
#include "WindowInput.h"

#include "Alert.h"
#include "Clock.h"
#include "Dispatch.h"
#include "DocumentController.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "PliroComment.h"
#include "PliroStatus.h"
#include "PliroUploadImage.h"
#include "PliroUser.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Encodes a real PNG in memory, so the upload image is built from data that decodes. The fill is
// needed because a new QImage has uninitialised pixels.
QByteArray pngBytes(int side = 4) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "PNG");
    return out;
}

// Each call makes a separate object, which lets the list tests tell pictures apart by pointer
// although their bytes are equal.
std::shared_ptr<PliroUploadImage> picture() {
    return PliroUploadImage::imageWithImageData(pngBytes());
}

class CompositionTest : public ::testing::Test {
protected:
    void SetUp() override { clock = foundation::VirtualClock::installNew(); }
    void TearDown() override {
        // Walks a copy, because close() takes the document out of the controller's own list and
        // would upset a loop over it.
        for (const auto &d : std::vector(toolkit::DocumentController::sharedDocumentController().documents()))
            d->close();
        // Closed drafts are released on a later turn; draining here lets them go while the virtual
        // clock is still installed.
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
    }
    // A composition with its window controller, as the creation road makes it.
    std::shared_ptr<PMComposition> opened() {
        // The window controller is needed by the tests that ask the discard question, since the
        // alert hangs as a sheet from the compose window. Tests that read values alone call
        // create() and stay out of the document list.
        auto c = PMComposition::create();
        toolkit::DocumentController::sharedDocumentController().addDocument(c);
        c->makeWindowControllers();
        return c;
    }
    std::shared_ptr<foundation::VirtualClock> clock;
};

TEST_F(CompositionTest, DerivedValuesFollowTheTargets) {
    auto c = PMComposition::create();
    auto status = std::make_shared<PliroStatus>();
    auto user = std::make_shared<PliroUser>();
    struct Row {
        const char *name;
        std::function<void(PMComposition &)> set;
        bool dm, canPostImage, requiresInput;
        int64_t limit, imageLimit;
    };
    // The recipient decides what counts as a direct message, not type 3: type 3 alone keeps the
    // limit of 140, and the lines after the loop reach 300 with a recipient and no type. A status
    // to repost is what lifts the need for input, even in a reply. Replies and reposts refuse
    // pictures while their image limit still reads 9, so the two values cannot stand in for each
    // other.
    const std::vector<Row> rows = {
        {"new status", [](PMComposition &) {}, false, true, true, 140, 9},
        {"direct message without recipient", [](PMComposition &x) { x.setType(3); }, false, true, true, 140,
         9},
        {"direct message", [&](PMComposition &x) { x.setType(3), x.setDirectMessageUser(user); }, true, false,
         true, 300, 0},
        {"reply", [&](PMComposition &x) { x.setType(1), x.setReplyToStatus(status); }, false, false, true,
         140, 9},
        {"reply also reposted",
         [&](PMComposition &x) { x.setType(1), x.setReplyToStatus(status), x.setRetweetingStatus(status); },
         false, false, false, 140, 9},
        {"repost", [&](PMComposition &x) { x.setType(2), x.setRetweetingStatus(status); }, false, false,
         false, 140, 9},
    };
    for (const auto &row : rows) {
        // A new draft per row, so that no target set by an earlier row carries over.
        auto x = PMComposition::create();
        row.set(*x);
        SCOPED_TRACE(row.name);
        EXPECT_EQ(x->isDirectMessage(), row.dm);
        EXPECT_EQ(x->canPostImage(), row.canPostImage);
        EXPECT_EQ(x->requiresUserInput(), row.requiresInput);
        EXPECT_EQ(x->characterLimit(), row.limit);
        EXPECT_EQ(x->uploadImageCountLimit(), row.imageLimit);
    }
    // Read live: taking the recipient away makes it a status again.
    c->setDirectMessageUser(user);
    EXPECT_EQ(c->characterLimit(), 300);
    c->setDirectMessageUser(nullptr);
    EXPECT_EQ(c->characterLimit(), 140);
    EXPECT_FALSE(c->hasLocation());
    // One coordinate is enough. A negative fraction would be missed by a check for values above
    // zero or by a cut to a whole number.
    c->setLongitude(-0.5);
    EXPECT_TRUE(c->hasLocation());
}

TEST_F(CompositionTest, PictureListKeepsItsLimitAndOrder) {
    auto c = PMComposition::create();
    c->addUploadImage(nullptr);
    EXPECT_TRUE(c->images().empty());
    // Keeps all ten pictures, the refused one too, so that added[9] can serve below as a picture
    // the list doesn't hold.
    std::vector<std::shared_ptr<PliroUploadImage>> added;
    for (int i = 0; i < 10; ++i) {
        auto p = picture();
        ASSERT_TRUE(p);
        added.push_back(p);
        c->addUploadImage(p);
    }
    ASSERT_EQ(c->images().size(), 9u); // the tenth is refused
    EXPECT_EQ(c->images().back(), added[8]);

    // Index 100 is clamped to the end: the order 0 to 8 becomes 1 to 8, then 0. The move to index
    // 0 restores it.
    c->moveUploadImage(added[0], 100); // past the end: last
    EXPECT_EQ(c->images().back(), added[0]);
    c->moveUploadImage(added[0], 0);
    EXPECT_EQ(c->images().front(), added[0]);
    c->moveUploadImage(added[9], 0); // not in the list: nothing, and no tenth picture
    EXPECT_EQ(c->images().size(), 9u);
    EXPECT_EQ(c->images().front(), added[0]);

    // Removing a picture that isn't in the list changes nothing; removing one that is takes out
    // that one alone, leaving 8.
    c->removeUploadImage(added[9]);
    EXPECT_EQ(c->images().size(), 9u);
    c->removeUploadImage(added[3]);
    EXPECT_EQ(c->images().size(), 8u);
    EXPECT_EQ(std::count(c->images().begin(), c->images().end(), added[3]), 0);

    auto dm = PMComposition::create();
    dm->setDirectMessageUser(std::make_shared<PliroUser>());
    dm->addUploadImage(picture());
    EXPECT_TRUE(dm->images().empty()); // no picture once a recipient is set
}

TEST_F(CompositionTest, DidSendFiresItsCallbackOnce) {
    auto c = PMComposition::create();
    int calls = 0;
    foundation::ObjectRef seen;
    c->setDidSendCallback(
        PliroCallbackForBlock([&](const foundation::ObjectRef &r, const foundation::ObjectRef &) {
            ++calls;
            seen = r;
        }));
    c->sendFromAccount(nullptr);
    EXPECT_TRUE(c->isSending());
    EXPECT_TRUE(c->didBeginSend());
    auto result = std::make_shared<PliroStatus>();
    // A failed send must not use up the callback, because a later success still has to report. One
    // call in total, with result as its argument, shows that the failure didn't fire it and that
    // the second didSend was ignored.
    c->errorSending();
    EXPECT_TRUE(c->hadFailedSend());
    c->didSend(result);
    c->didSend(result);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, result);
    EXPECT_FALSE(c->isSending());
    EXPECT_TRUE(c->didBeginSend()); // never cleared
}

TEST_F(CompositionTest, DiscardCheckAsksOnlyWhenDirtyAndNotSending) {
    auto answers = std::make_shared<std::vector<bool>>();
    // canClose gets copies of this function, and all of them append to the one shared vector, so
    // its size counts the answers across every draft in the test.
    auto record = [answers](bool b) { answers->push_back(b); };

    auto clean = opened();
    clean->canClose(record);
    // The answer is there as soon as canClose returns, with no alert made.
    EXPECT_EQ(*answers, std::vector<bool>{true});
    EXPECT_FALSE(clean->discardAlert());

    auto sending = opened();
    // Dirty on its own would bring up the question; a send under way overrides that and the close
    // is allowed at once.
    sending->setDirty(true);
    sending->sendFromAccount(nullptr);
    sending->canClose(record);
    EXPECT_EQ(answers->size(), 2u);
    EXPECT_TRUE(answers->back());

    for (int code : {toolkit::Alert::AlternateReturn, toolkit::Alert::DefaultReturn}) {
        auto dirty = opened();
        dirty->setDirty(true);
        dirty->canClose(record);
        auto alert = dirty->discardAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->messageText(),
                  QStringLiteral("Are you sure you want to discard this unsaved message?"));
        EXPECT_EQ(alert->defaultButtonTitle(), QStringLiteral("Discard"));
        EXPECT_EQ(alert->alternateButtonTitle(), QStringLiteral("Cancel"));
        EXPECT_EQ(alert->informativeText(), QStringLiteral("Your message will be lost."));
        // Placed just above the bottom bar of the compose window.
        auto rect = alert->window()->attachmentAs<foundation::Box<foundation::Rect>>(
            toolkit::kWindowSheetPositionRect);
        ASSERT_TRUE(rect);
        // A line without height across the window's width: 325 wide and 46 up from the bottom
        // edge.
        EXPECT_EQ(rect->value(), foundation::Rect(0, 46, 325, 0));
        EXPECT_EQ(dirty->controller()->window()->attachedSheet(), alert->window());
        const size_t before = answers->size();
        // The move gives up the test's reference and leaves alert empty, so the checks below fetch
        // the alert from the draft again.
        ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), code));
        // Exactly one new answer: true for Discard, false for Cancel.
        ASSERT_EQ(answers->size(), before + 1);
        EXPECT_EQ(answers->back(), code == toolkit::Alert::DefaultReturn);
        // The draft still hands out the answered alert, so whether a question is open has to be
        // read from isShowing(), not from a null check.
        EXPECT_FALSE(dirty->discardAlert()->isShowing());
        EXPECT_FALSE(dirty->controller()->window()->attachedSheet());
    }
}

// Quit while the close button's question is up: one question, and both hear its answer.
TEST_F(CompositionTest, ASecondAskerWaitsForTheQuestionOnShow) {
    for (int code : {toolkit::Alert::AlternateReturn, toolkit::Alert::DefaultReturn}) {
        auto dirty = opened();
        dirty->setDirty(true);
        std::vector<bool> first, second;
        dirty->canClose([&](bool b) { first.push_back(b); });
        auto alert = dirty->discardAlert();
        ASSERT_TRUE(alert);
        dirty->canClose([&](bool b) { second.push_back(b); });
        // The second request joins the alert already up instead of replacing it, and neither
        // caller has heard anything yet.
        EXPECT_EQ(dirty->discardAlert(), alert);
        EXPECT_TRUE(first.empty() && second.empty());
        alert.reset();
        ASSERT_TRUE(windowinput::clickAlertButton(dirty->discardAlert(), code));
        const bool discard = code == toolkit::Alert::DefaultReturn;
        // One click answers both callers, each exactly once and with the same value.
        EXPECT_EQ(first, std::vector<bool>{discard});
        EXPECT_EQ(second, std::vector<bool>{discard});
    }
}

TEST_F(CompositionTest, ClosingLeavesTheControllerAndDiesOnALaterTurn) {
    std::weak_ptr<PMComposition> weak;
    {
        // The inner scope ends the test's own strong reference. With the controller's entry gone
        // too, the draft is alive after the scope just because its release waits for a later turn.
        auto c = opened();
        weak = c;
        c->close();
        const auto &docs = toolkit::DocumentController::sharedDocumentController().documents();
        EXPECT_EQ(std::count(docs.begin(), docs.end(), c), 0);
    }
    EXPECT_FALSE(weak.expired()); // not inside the caller's handler
    foundation::dispatch::drainForTests(5);
    EXPECT_TRUE(weak.expired());
}

// The window's close road with an edited draft, the question answered by keys in its own
// window: Escape, Tab-Space and Tab-Return keep the draft, Return and keypad Enter discard it.
TEST_F(CompositionTest, TheDiscardQuestionAnswersTheKeysOfItsWindow) {
    // Return alone discards, while Tab followed by Return or Space keeps the draft, so the focus
    // starts on Discard and Tab moves it to Cancel.
    const struct {
        const char *name;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        bool discarded;
    } cases[] = {{"Escape", {{Qt::Key_Escape, {}}}, false},
                 {"Tab, Space", {{Qt::Key_Tab, {}}, {Qt::Key_Space, {}}}, false},
                 {"Tab, Return", {{Qt::Key_Tab, {}}, {Qt::Key_Return, {}}}, false},
                 {"Return", {{Qt::Key_Return, {}}}, true},
                 {"keypad Enter", {{Qt::Key_Enter, Qt::KeypadModifier}}, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto dirty = opened();
        dirty->setDirty(true);
        dirty->showWindows();
        auto window = dirty->controller()->window();
        ASSERT_TRUE(window->isVisible());
        // Takes the road of the window's close button, which asks first and closes the draft
        // itself once the answer is Discard.
        dirty->controller()->performClose();
        ASSERT_TRUE(dirty->discardAlert() && dirty->discardAlert()->isShowing());
        auto sheet = dirty->discardAlert()->window();
        // Never wider than the compose window it hangs from.
        EXPECT_LE(sheet->frame().width(), window->contentRectInWindow().width());
        for (const auto &[key, modifiers] : c.keys)
            windowinput::keyInto(*sheet, key, modifiers);
        EXPECT_FALSE(dirty->discardAlert()->isShowing());
        // Closed state and visibility must change together: a kept draft stays open in a visible
        // window, a discarded one loses both.
        EXPECT_EQ(dirty->isClosed(), c.discarded);
        EXPECT_EQ(window->isVisible(), !c.discarded);
        EXPECT_FALSE(dirty->isSending());
        // Kept drafts are closed directly, so the next case doesn't start with this window still
        // on screen.
        if (!c.discarded) dirty->close();
    }
}

TEST_F(CompositionTest, QuitReviewStopsAtACancelledDiscard) {
    auto &documents = toolkit::DocumentController::sharedDocumentController();
    // The clean draft is there to show that the review passes over it: the one question comes from
    // the dirty draft.
    auto clean = opened();
    auto dirty = opened();
    dirty->setDirty(true);
    std::vector<bool> results;
    documents.reviewUnsavedDocuments([&](bool mayQuit) { results.push_back(mayQuit); });
    ASSERT_TRUE(dirty->discardAlert());
    ASSERT_TRUE(windowinput::clickAlertButton(dirty->discardAlert(), toolkit::Alert::AlternateReturn));
    // A single cancel ends the whole review with false and leaves the dirty draft open.
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_FALSE(dirty->discardAlert()->isShowing());
    EXPECT_FALSE(dirty->isClosed());

    // A cancelled review leaves nothing behind that blocks a new one: the question comes up again,
    // and Discard now closes the draft and lets the quit go on.
    documents.reviewUnsavedDocuments([&](bool mayQuit) { results.push_back(mayQuit); });
    ASSERT_TRUE(dirty->discardAlert() && dirty->discardAlert()->isShowing());
    ASSERT_TRUE(windowinput::clickAlertButton(dirty->discardAlert(), toolkit::Alert::DefaultReturn));
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_TRUE(dirty->isClosed());
}

} // namespace
