// The compose window driven as a person would: keys into its editor, clicks
// through its host widget, pictures through the clipboard.

#include "KQComposeWindow.h"

#include "Alert.h"
#include "Animator.h"
#include "Clock.h"
#include "Dispatch.h"
#include "DocumentController.h"
#include "DrawingContext.h"
#include "HostView.h"
#include "KQComposeAvatarView.h"
#include "KQComposeBackground.h"
#include "KQComposeWindowController.h"
#include "KQComposerButton.h"
#include "Label.h"
#include "PMComposeWeightedLength.h"
#include "PMComposition.h"
#include "PUIAttributedText.h"
#include "PUIColorAdditions.h"
#include "PliroComment.h"
#include "PliroStatus.h"
#include "PliroUser.h"
#include "TextUtils.h"
#include "UITestSupport.h"
#include "WindowInput.h"

#include "WindowInput.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolTip>

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;

namespace {

// Encodes a 6 by 4 single-colour picture in the given Qt image format and returns the bytes. The
// buffer writes straight into the returned array, so a test can compare what the delegate receives
// with exactly what was offered.
QByteArray encoded(const char *format, QColor color = Qt::blue) {
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, format);
    return out;
}

// Stands in for the controller as the text view's compose delegate.
class Recorder : public KQComposeTextViewDelegate {
public:
    // The answer given to the text view when it asks whether pictures may come in. A test sets it
    // to false to close the gate halfway through.
    bool canReceive = true;
    QList<QByteArray> datas;
    // One word per completion callback, in call order, so a single list comparison checks both
    // which callbacks ran and their sequence.
    QStringList keys;
    bool textViewCanReceiveDrag(KQComposeTextView &) override { return canReceive; }
    void textViewDidReceiveDragedImageDatas(KQComposeTextView &, const QList<QByteArray> &d) override {
        // Appends instead of replacing: the list's size is the total over all pastes so far, and
        // an unchanged size proves that a paste delivered no picture.
        datas += d;
    }
    void textViewDidConfirmAutoComplete(KQComposeTextView &) override { keys << QStringLiteral("confirm"); }
    void textViewDidHighlightNextAutoComplete(KQComposeTextView &) override {
        keys << QStringLiteral("next");
    }
    void textViewDidHighlightPreviousAutoComplete(KQComposeTextView &) override {
        keys << QStringLiteral("previous");
    }
    void textViewDidCancelAutoComplete(KQComposeTextView &) override { keys << QStringLiteral("cancel"); }
};

class ComposeWindowTest : public ::testing::Test {
protected:
    // The virtual clock goes in before any window exists, so delays that read it elapse only when
    // a test advances it.
    void SetUp() override { clock = foundation::VirtualClock::installNew(); }
    void TearDown() override {
        windowinput::hideToolTips();
        // The loop walks a copy of the document list, because closing a document may change the
        // controller's own list during the iteration. It also closes compositions that a test left
        // open or replaced by a second open().
        for (const auto &d : std::vector(toolkit::DocumentController::sharedDocumentController().documents()))
            d->close();
        window.reset();
        controller.reset();
        composition.reset();
        // Posted work gets its turn after the references are dropped but while the virtual clock
        // is still installed. The clock is removed last, so nothing drained here runs without it.
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
    }
    // The creation road of a composition set up by `prepare`.
    void open(const std::function<void(PMComposition &)> &prepare = {}) {
        composition = PMComposition::create();
        // Runs before the window controllers are made, so type, text and target statuses are
        // already in place when the window is built from them.
        if (prepare) prepare(*composition);
        toolkit::DocumentController::sharedDocumentController().addDocument(composition);
        composition->makeWindowControllers();
        composition->showWindows();
        controller = composition->controller();
        window = controller->composeWindow();
        // A fixed origin away from the screen's corner gives the window room to grow downwards and
        // keeps frame arithmetic predictable.
        window->setFrameOrigin(Point(200, 300));
        window->widgetActivationChanged(true);
        foundation::dispatch::drainForTests(5); // the post-show fitting
    }
    QTextEdit *editor() { return window->textView()->textEdit(); }
    void type(const QString &text) { windowinput::typeInto(*window, text); }
    QString counter() { return window->countLabel()->text(); }
    // The tool tip a person sees after resting the pointer on the view (empty when none shows).
    QString shownToolTip(const toolkit::View &view) {
        // The pointer first goes to a corner of the root view, so that moving onto the view counts
        // as a fresh entry even if an earlier call left it over another button.
        windowinput::hover(*window->rootView(), Point(1, 1));
        windowinput::hover(view);
        // Steps just past the view's own delay, by 0.05 seconds, and then lets Qt deliver the
        // events that put the tip on screen.
        clock->advance(view.toolTipDelay() + 0.05);
        QCoreApplication::processEvents();
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    QImage picture() {
        window->hostView()->prepareForComposition();
        return window->hostView()->renderImage();
    }
    // The colour the highlighter gave the character at `pos`.
    QColor colourAt(int pos) {
        const QTextBlock block = editor()->document()->findBlock(pos);
        // The layout's format ranges count from the start of their block, not of the document, so
        // the position must be made relative before it is compared.
        const int offset = pos - block.position();
        for (const auto &r : block.layout()->formats())
            if (offset >= r.start && offset < r.start + r.length) return r.format.foreground().color();
        // No range covers the character, so the result is an invalid colour, which equals none of
        // the real colours the tests expect.
        return QColor();
    }
    // Takes a point in window coordinates, where y grows upwards from the bottom edge, and flips
    // it for Qt, where y grows downwards. In a window 134 high, (40, 23) is clicked at widget
    // position (40, 111).
    void clickAt(Point p) {
        const double H = window->frame().height();
        QTest::mouseClick(window->hostView(), Qt::LeftButton, {}, QPoint(int(p.x), int(H - p.y)));
    }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<PMComposition> composition;
    std::shared_ptr<KQComposeWindowController> controller;
    std::shared_ptr<KQComposeWindow> window;
};

TEST_F(ComposeWindowTest, NewWindowLayoutAndGrowthKeepTheTopEdge) {
    open();
    EXPECT_EQ(window->frame().size, foundation::Size(325, 134));
    EXPECT_EQ(window->textView()->frame(), Rect(70, 56, 245, 68));
    EXPECT_EQ(window->countLabel()->frame(), Rect(70, 46, 268, 76));
    // The counter lies behind the text.
    const auto &subviews = window->rootView()->subviews();
    // The order of subviews is the drawing order, so an iterator nearer the beginning means a view
    // further back.
    const auto label = std::find(subviews.begin(), subviews.end(), window->countLabel());
    const auto text = std::find(subviews.begin(), subviews.end(), window->textView());
    EXPECT_LT(label, text);
    // The window's rounded corners clip what it shows.
    EXPECT_EQ(window->rootView()->layer().cornerRadius(), 10);
    EXPECT_TRUE(window->rootView()->clipsToBounds());

    // With y growing upwards, the top edge is origin plus height. It can only stay put during
    // growth if the origin moves down by the same amount.
    const double top = window->frame().maxY();
    for (int i = 0; i < 12; ++i)
        windowinput::keyInto(*window, Qt::Key_Return);
    EXPECT_GT(window->frame().height(), 134);
    EXPECT_EQ(window->frame().maxY(), top);
    // All the extra height goes to the text view, and the 66 points around it stay constant: 134 -
    // 66 is the 68 checked on opening.
    EXPECT_EQ(window->textView()->frame().height(), window->frame().height() - 66);
    uitest::saveTestPicture(picture());

    // Emptying the text has to bring the window back to its opening size, not merely make it
    // smaller, again with the top edge unmoved.
    editor()->selectAll();
    windowinput::keyInto(*window, Qt::Key_Backspace);
    EXPECT_EQ(window->frame().size, foundation::Size(325, 134));
    EXPECT_EQ(window->frame().maxY(), top);
    // The text is empty again, as it was on opening, yet the composition still counts as edited.
    EXPECT_TRUE(composition->isDirty());
}

TEST_F(ComposeWindowTest, AHugePasteStopsAtTheScreenBottom) {
    open();
    QString lines;
    for (int i = 0; i < 3000; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    QApplication::clipboard()->setText(lines);
    editor()->paste();
    const Rect visible = window->screenVisibleFrame();
    // Half a point of tolerance allows for rounding when the frame is fitted to the screen.
    EXPECT_GE(window->frame().origin.y, visible.origin.y - 0.5);
    // Only the window's height is limited. The text itself must survive whole, including the
    // newline after the last line.
    EXPECT_EQ(window->textToPost(), lines);
    EXPECT_TRUE(window->isVisible());
}

// One row of the counter table: how the composition is set up, what is put into the editor, and
// what the counter and the send button must then show.
struct CounterCase {
    const char *name;
    // An empty function means an untouched new composition; open() tests for that before calling
    // it.
    std::function<void(PMComposition &)> prepare;
    QString typed;
    QString shown;
    bool sendEnabled;
    // Whether the counter must have exactly the over-limit colour. False demands any other colour,
    // so rows within the limit check its absence.
    bool paleRed;
};

class ComposeCounter : public ComposeWindowTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(ComposeCounter, ShowsWhatIsLeftAndGatesSend) {
    open(GetParam().prepare);
    // QTest types only Latin-1 keys; the editor takes the rest as a paste would.
    if (!GetParam().typed.isEmpty()) editor()->insertPlainText(GetParam().typed);
    EXPECT_EQ(counter(), GetParam().shown);
    EXPECT_EQ(window->postButton()->isEnabled(), GetParam().sendEnabled);
    // Compares the result of the colour test with the flag, so one line covers both the rows that
    // want the pale red and those that must not have it.
    EXPECT_EQ(window->countLabel()->style().color == QColor(252, 212, 215), GetParam().paleRed);
    uitest::saveTestPicture(picture());
}

// The 0x4e2d rows count one per character, so 141 of them leave 140 - 141 = -1 and 140 leave 0,
// which may still be sent. Blanks use up nothing. Each row's name becomes part of the test's name,
// so it must be unique and contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Texts, ComposeCounter,
    ::testing::Values(
        CounterCase{"Empty", {}, QString(), QStringLiteral("140"), false, false},
        CounterCase{"OnePastTheLimit", {}, QString(141, QChar(0x4e2d)), QStringLiteral("-1"), false, true},
        CounterCase{"AtTheLimit", {}, QString(140, QChar(0x4e2d)), QStringLiteral("0"), true, false},
        CounterCase{"BlanksOnly", {}, QStringLiteral("   "), QStringLiteral("140"), false, false},
        CounterCase{"BlanksOfARepost",
                    [](PMComposition &c) {
                        // Differs from the blanks-only row just in being a repost: the counter
                        // still says 140, but send is enabled because a repost needs no words of
                        // its own.
                        c.setType(2);
                        c.setRetweetingStatus(std::make_shared<PliroStatus>());
                    },
                    QStringLiteral("   "), QStringLiteral("140"), true, false},
        CounterCase{"DirectMessageWithRecipient",
                    [](PMComposition &c) {
                        // A direct message starts from 300 instead of 140, and having a recipient
                        // does not enable send while the text is empty.
                        c.setType(3);
                        c.setDirectMessageUser(std::make_shared<PliroUser>());
                    },
                    QString(), QStringLiteral("300"), false, false}),
    [](const ::testing::TestParamInfo<CounterCase> &info) { return std::string(info.param.name); });

TEST_F(ComposeWindowTest, TheCountFollowsEditsThatSplitAndJoinLinesAndLinks) {
    // Counted line by line from the highlighter's parses: after every edit it is
    // what the whole text counts.
    open();
    // 169 characters in all, long enough that counting the link as plain text would give a clearly
    // different result from counting it as a link.
    const QString longLink = QStringLiteral("http://example.com/") + QString(150, QLatin1Char('x'));
    editor()->insertPlainText(QStringLiteral("a http://t.cn/abc b\n\n") + longLink + QStringLiteral(" 中文"));
    // Recounts the complete text on every call, independently of the counter's line-by-line sums,
    // so a stale or doubled line shows up as a difference.
    const auto expected = [&] {
        return QString::number(140 - PMComposeWeightedLength(window->textView()->rawText()));
    };
    EXPECT_EQ(counter(), expected());
    QTextCursor c(editor()->document());
    c.setPosition(8); // inside the short link: the line splits it
    c.insertText(QStringLiteral("\n"));
    EXPECT_EQ(counter(), expected());
    // The cursor stands just after the inserted newline, so deleting backwards removes exactly
    // that and restores the link.
    c.deletePreviousChar(); // joined again
    EXPECT_EQ(counter(), expected());
    // Two steps lead from the first line over the empty one to the start of the long link. The two
    // deletions that follow remove both line breaks, leaving "b" directly in front of "http".
    c.movePosition(QTextCursor::NextBlock);
    c.movePosition(QTextCursor::NextBlock);
    c.deletePreviousChar(); // the empty line goes: the long link joins its neighbour
    c.deletePreviousChar();
    EXPECT_EQ(counter(), expected());
    editor()->undo();
    EXPECT_EQ(counter(), expected());
    // Replacing the whole text drops every line that was counted before, so sums kept from the old
    // lines must not leak into the new count.
    window->setText(QStringLiteral("x\nhttp://t.cn/z"), foundation::Range(0, 0));
    EXPECT_EQ(counter(), expected());
    // A literal number as well, since the expected value comes from the product's own counting
    // function: these 15 characters weigh 11, and 140 - 11 is 129.
    EXPECT_EQ(counter(), QStringLiteral("129"));
}

TEST_F(ComposeWindowTest, TypingColoursLinksMentionsAndTopics) {
    open();
    type(QStringLiteral("see http://t.cn/a @bob #t#"));
    const QColor link = PUIColorAdditions::pui_statusLinkTextColor();
    EXPECT_EQ(colourAt(0), PUIColorAdditions::pui_statusNormalTextColor());
    // The positions follow from the typed string: "see " fills 0 to 3, the link 4 to 16, "@bob" 18
    // to 21, and the topic starts at 23.
    EXPECT_EQ(colourAt(4), link);  // the link
    EXPECT_EQ(colourAt(18), link); // @bob
    EXPECT_EQ(colourAt(23), PUIColorAdditions::pui_statusHashtagTextColor());
    // The 26 typed characters weigh 16, which leaves 140 - 16 = 124.
    EXPECT_EQ(counter(), QStringLiteral("124"));
    // Restyling added no undo steps: one undo takes the typing back.
    EXPECT_TRUE(editor()->document()->isUndoAvailable());
    uitest::saveTestPicture(picture());
}

TEST_F(ComposeWindowTest, InitialTextsAreSetOnceAndLeaveTheCompositionClean) {
    open([](PMComposition &c) { c.setText(QStringLiteral("hello")); });
    EXPECT_EQ(window->textToPost(), QStringLiteral("hello"));
    // A text given beforehand leaves the cursor at its start, unlike the reply prefix below, which
    // puts it at the end.
    EXPECT_EQ(window->textView()->selectedRange().location, 0);
    // Filling in the initial text must not count as an edit, or closing an untouched window would
    // ask about discarding it.
    EXPECT_FALSE(composition->isDirty());
    composition->close();

    auto author = std::make_shared<PliroUser>();
    author->setScreenName(QStringLiteral("amy"));
    auto comment = std::make_shared<PliroComment>();
    comment->setUser(author);
    open([&](PMComposition &c) {
        c.setType(1);
        c.setReplyToStatus(comment);
    });
    EXPECT_EQ(window->textToPost(), QStringLiteral("回复@amy:"));
    // The prefix has seven characters, two for the verb, "@", "amy" and the colon, so the cursor
    // stands right behind it, ready for the reply.
    EXPECT_EQ(window->textView()->selectedRange(), foundation::Range(7, 0));
    EXPECT_FALSE(composition->isDirty());
    EXPECT_EQ(window->postButton()->title(), QStringLiteral("Reply"));
    ASSERT_TRUE(window->alsoReplyButton());
    EXPECT_EQ(shownToolTip(*window->alsoReplyButton()), QStringLiteral("Also retweet"));
    EXPECT_FALSE(window->poiButton());
    composition->close();

    // A target without author gets an empty name.
    open([&](PMComposition &c) {
        c.setType(1);
        c.setReplyToStatus(std::make_shared<PliroComment>());
    });
    EXPECT_EQ(window->textToPost(), QStringLiteral("回复@:"));
}

TEST_F(ComposeWindowTest, AHugeQuotationOpensBoundedWithAnEllipsis) {
    auto author = std::make_shared<PliroUser>();
    author->setScreenName(QStringLiteral("ben"));
    auto status = std::make_shared<PliroStatus>();
    status->setUser(author);
    status->setText(QString(1000000, u'x'));
    // An inner status together with the flag below makes this a repost of a repost, the case in
    // which the outer status's words are quoted.
    status->setRetweetedStatus(std::make_shared<PliroStatus>());
    status->setTreatRetweetedStatusAsQuoted(true);
    open([&](PMComposition &c) {
        c.setType(2);
        c.setRetweetingStatus(status);
    });
    // The bound applies to the quoted words alone: the " //@ben:" prefix comes on top of it, and
    // one ellipsis character marks the cut.
    EXPECT_EQ(window->textToPost(), QStringLiteral(" //@ben:") +
                                        QString(PUIAttributedText::kMaximumDisplayedLength, u'x') +
                                        QChar(0x2026));
}

// A screen name is written into the text only within the one-line bound: past
// it (64 KB from the service) it names nobody, and neither a repost's quotation
// nor a reply's prefix carries it.
TEST_F(ComposeWindowTest, AScreenNamePastTheLineBoundIsNotWrittenIntoARepostOrAReply) {
    // Exactly at the bound, which is still allowed; the pair of names therefore checks the
    // accepting side of the limit as well as the refusing one.
    const QString longest(foundation::kMaximumLineLength, u'w');
    const QString tooLong(65536, u'w');
    for (const QString &name : {longest, tooLong}) {
        const bool fits = name.size() <= foundation::kMaximumLineLength;
        SCOPED_TRACE(name.size());
        auto author = std::make_shared<PliroUser>();
        author->setScreenName(name);
        auto status = std::make_shared<PliroStatus>();
        status->setUser(author);
        status->setText(QStringLiteral("first words"));
        status->setRetweetedStatus(std::make_shared<PliroStatus>());
        status->setTreatRetweetedStatusAsQuoted(true);
        open([&](PMComposition &c) {
            c.setType(2);
            c.setRetweetingStatus(status);
        });
        // With too long a name the entire quotation goes, words included, and the editor opens
        // empty; the name is not shortened.
        EXPECT_EQ(window->textToPost(), fits ? QStringLiteral(" //@%1:first words").arg(name) : QString());
        composition->close();

        auto comment = std::make_shared<PliroComment>();
        comment->setUser(author);
        open([&](PMComposition &c) {
            c.setType(1);
            c.setReplyToStatus(comment);
        });
        // The same author now stands behind a comment, and again the prefix appears complete or
        // not at all.
        EXPECT_EQ(window->textToPost(), fits ? QStringLiteral("回复@%1:").arg(name) : QString());
        composition->close();
    }
}

TEST_F(ComposeWindowTest, RepostOfARepostOpensWithTheQuotation) {
    auto author = std::make_shared<PliroUser>();
    author->setScreenName(QStringLiteral("ben"));
    auto inner = std::make_shared<PliroStatus>();
    auto status = std::make_shared<PliroStatus>();
    status->setUser(author);
    status->setText(QStringLiteral("first words"));
    status->setRetweetedStatus(inner);
    status->setTreatRetweetedStatusAsQuoted(true);
    // Asserted first because the quotation depends on it: were this null, the failures below would
    // point at the window instead of at the status setup.
    ASSERT_TRUE(status->quotedBaseStatus());
    open([&](PMComposition &c) {
        c.setType(2);
        c.setRetweetingStatus(status);
    });
    EXPECT_EQ(window->textToPost(), QStringLiteral(" //@ben:first words"));
    // The cursor is in front of the quotation, so new words land before " //@ben:".
    EXPECT_EQ(window->textView()->selectedRange(), foundation::Range(0, 0));
    EXPECT_FALSE(composition->isDirty());
    EXPECT_EQ(window->postButton()->title(), QStringLiteral("Repost"));
    ASSERT_TRUE(window->alsoReplyButton());
    EXPECT_EQ(shownToolTip(*window->alsoReplyButton()), QStringLiteral("Also reply"));
    // The toggle turns also-comment on and off.
    EXPECT_FALSE(window->alsoReplyButton()->isToggleHighlighted());
    controller->alsoReplyButtonPressed();
    // Turning the toggle on makes the reply target the very status being reposted, and pressing it
    // again clears the target. The button's highlight has to follow both changes.
    EXPECT_EQ(composition->replyToStatus(), composition->retweetingStatus());
    EXPECT_TRUE(window->alsoReplyButton()->isToggleHighlighted());
    controller->alsoReplyButtonPressed();
    EXPECT_FALSE(composition->replyToStatus());
}

TEST_F(ComposeWindowTest, OnlyANewStatusGetsTheLocationButtonLeftOfTheEmoticons) {
    open();
    ASSERT_TRUE(window->poiButton());
    // The bar's buttons say what they do when the pointer rests on them.
    EXPECT_EQ(shownToolTip(*window->addButton()), QStringLiteral("Add"));
    EXPECT_EQ(shownToolTip(*window->emojiButton()), QStringLiteral("Emoticons"));
    EXPECT_EQ(shownToolTip(*window->poiButton()), QStringLiteral("Location"));
    uitest::saveTestPicture(window->widget()->grab().toImage());
    EXPECT_FALSE(window->alsoReplyButton());
    // The origins lie 36 + 1 = 37 points apart, measured from the emoticon button so the check
    // holds wherever that one is placed.
    EXPECT_EQ(window->poiButton()->frame().origin.x, window->emojiButton()->frame().origin.x - 36 - 1);
    EXPECT_EQ(window->poiButton()->superview(), window->rootView());
    composition->close();

    auto user = std::make_shared<PliroUser>();
    open([&](PMComposition &c) {
        c.setType(3);
        c.setDirectMessageUser(user);
    });
    EXPECT_FALSE(window->poiButton());
    EXPECT_FALSE(window->alsoReplyButton());
    EXPECT_EQ(window->avatarView()->directMessageUser(), user);
}

TEST_F(ComposeWindowTest, PointerWindowOnEitherSideUntilTheWindowMoves) {
    for (int direction : {1, 0}) {
        open();
        window->setShouldShowNipple(true);
        window->setNippleDirection(direction);
        // Asking for the pointer window does not create it at once; it appears only after a delay,
        // which the 0.31 seconds below outlast.
        EXPECT_FALSE(window->nipple());
        clock->advance(0.31);
        ASSERT_TRUE(window->nipple());
        const Rect f = window->frame();
        // It touches the window's side without overlapping: direction 1 starts at the right edge,
        // the other begins its own width of 10 left of the left edge. For a window from x 200 to
        // 525 that is x 525 or x 190.
        EXPECT_EQ(window->nipple()->frame(),
                  Rect(direction == 1 ? f.maxX() : f.origin.x - 10, f.maxY() - 45, 10, 20));
        // It must not be able to take the keyboard focus away from the editor.
        EXPECT_FALSE(window->nipple()->canBecomeKey());
        // The window fades in, so the frames of the animation have to be run before its opacity
        // can be checked.
        uitest::runAnimationFrames(*clock, 0.3);
        EXPECT_NEAR(window->nipple()->alphaValue(), 1.0, 0.01);
        KQComposeWindow::dissociateAllNipples();
        EXPECT_FALSE(window->nipple());
        composition->close();
    }
}

TEST_F(ComposeWindowTest, PicturesArePastedOnlyThroughTheGate) {
    open();
    auto recorder = std::make_shared<Recorder>();
    // Takes the controller's place as delegate, so the pictures end up in the recorder's list
    // instead of in the composition.
    window->textView()->setComposeDelegate(recorder);
    QTemporaryDir dir;
    const QByteArray jpeg = encoded("JPG");
    QFile file(dir.filePath(QStringLiteral("p.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    // Closing flushes the bytes to disk, which must happen before the paste reads the file by its
    // URL.
    file.close();

    // The clipboard takes ownership of the data object, which is why each case allocates a new one
    // and never deletes it.
    auto paste = [&](QMimeData *data) {
        QApplication::clipboard()->setMimeData(data);
        editor()->paste();
    };
    {
        auto *data = new QMimeData();
        data->setUrls(
            {QUrl::fromLocalFile(file.fileName()), QUrl::fromLocalFile(dir.filePath("missing.png"))});
        paste(data);
        // Two URLs but one picture: the file that does not exist is skipped without spoiling the
        // one that does.
        ASSERT_EQ(recorder->datas.size(), 1);
        EXPECT_EQ(recorder->datas[0], jpeg); // the file's bytes, unchanged
    }
    {
        auto *data = new QMimeData();
        const QByteArray png = encoded("PNG", Qt::green);
        data->setData(QStringLiteral("image/png"), png);
        // The same picture offer in a second format. Only one item may arrive, and it must be the
        // PNG with its bytes untouched; the differing colours would reveal a mix-up.
        data->setData(QStringLiteral("image/tiff"), encoded("TIFF"));
        paste(data);
        ASSERT_EQ(recorder->datas.size(), 2);
        EXPECT_EQ(recorder->datas[1], png);
    }
    {
        auto *data = new QMimeData();
        data->setData(QStringLiteral("image/tiff"), encoded("TIFF", Qt::red));
        paste(data);
        ASSERT_EQ(recorder->datas.size(), 3);
        // A TIFF on its own is converted to PNG on the way in. The signature proves the format,
        // and the red pixel proves the content survived.
        EXPECT_TRUE(recorder->datas[2].startsWith("\x89PNG"));
        EXPECT_EQ(QImage::fromData(recorder->datas[2]).pixelColor(0, 0), QColor(Qt::red));
    }
    {
        auto *data = new QMimeData();
        // Data that claims to be a picture but cannot be decoded delivers nothing, and the paste
        // falls back to the text beside it.
        data->setData(QStringLiteral("image/tiff"), QByteArray("not a picture"));
        data->setText(QStringLiteral("fallback"));
        paste(data);
        EXPECT_EQ(recorder->datas.size(), 3);
        EXPECT_EQ(window->textToPost(), QStringLiteral("fallback"));
    }
    // Closed gate: the clipboard's text, never its picture.
    recorder->canReceive = false;
    {
        auto *data = new QMimeData();
        data->setData(QStringLiteral("image/png"), encoded("PNG"));
        data->setText(QStringLiteral(" words"));
        paste(data);
        EXPECT_EQ(recorder->datas.size(), 3);
        // The text is added after what the previous case left in the editor, so these blocks
        // depend on their order.
        EXPECT_EQ(window->textToPost(), QStringLiteral("fallback words"));
    }
}

TEST_F(ComposeWindowTest, TextDropsAreRefused) {
    open();
    auto recorder = std::make_shared<Recorder>();
    window->textView()->setComposeDelegate(recorder);
    QMimeData text;
    text.setText(QStringLiteral("dragged"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, {});
    // Drag events go to the viewport, because that is the widget of a Qt scroll area that receives
    // them.
    QApplication::sendEvent(editor()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // The drop is sent although the enter was refused, so the drop handling has to keep the text
    // out by itself.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &text, Qt::LeftButton, {});
    QApplication::sendEvent(editor()->viewport(), &drop);
    EXPECT_TRUE(window->textToPost().isEmpty());

    QMimeData png;
    png.setData(QStringLiteral("image/png"), encoded("PNG"));
    // The same position and action with a picture instead of text is accepted, which shows that
    // the refusal concerns the content and not dragging as such.
    QDragEnterEvent pictureEnter(QPoint(5, 5), Qt::CopyAction, &png, Qt::LeftButton, {});
    QApplication::sendEvent(editor()->viewport(), &pictureEnter);
    EXPECT_TRUE(pictureEnter.isAccepted());
}

TEST_F(ComposeWindowTest, CompletionKeysReachTheDelegateAndEscapeNeverCloses) {
    open();
    auto recorder = std::make_shared<Recorder>();
    window->textView()->setComposeDelegate(recorder);
    type(QStringLiteral("@a"));
    // Completion mode is switched on by hand, since the recorder, unlike a real controller, does
    // nothing in response to the typed "@a".
    window->textView()->setAutoCompleting(true);
    for (auto key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Return, Qt::Key_Escape})
        windowinput::keyInto(*window, key);
    EXPECT_EQ(recorder->keys, (QStringList{"next", "previous", "confirm", "cancel"}));
    EXPECT_EQ(window->textToPost(), QStringLiteral("@a")); // Return typed nothing
    window->textView()->setAutoCompleting(false);
    windowinput::keyInto(*window, Qt::Key_Escape);
    windowinput::keyInto(*window, Qt::Key_Return);
    // Still the four calls from before: outside completion mode neither Escape nor Return is
    // passed on, and each falls back to its ordinary effect.
    EXPECT_EQ(recorder->keys.size(), 4);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->textToPost(), QStringLiteral("@a\n")); // Return is a newline
}

TEST_F(ComposeWindowTest, CancelClosesACleanWindowAndAsksForADirtyOne) {
    open();
    std::weak_ptr<KQComposeWindow> weakWindow = window;
    clickAt(Point(40, 23)); // Cancel
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(composition->isClosed());

    open();
    type(QStringLiteral("draft"));
    clickAt(Point(40, 23));
    ASSERT_TRUE(composition->discardAlert());
    EXPECT_TRUE(window->isVisible());
    // The alternate answer only dismisses the alert. Window and draft remain, and closing can be
    // tried again.
    ASSERT_TRUE(windowinput::clickAlertButton(composition->discardAlert(), toolkit::Alert::AlternateReturn));
    EXPECT_FALSE(composition->discardAlert()->isShowing());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->textToPost(), QStringLiteral("draft"));
    // The window manager's close takes the same road.
    window->widget()->close();
    // The alert must come up a second time after having been dismissed, and only the default
    // answer now closes the window and the composition.
    ASSERT_TRUE(composition->discardAlert()->isShowing());
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(windowinput::clickAlertButton(composition->discardAlert(), toolkit::Alert::DefaultReturn));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(composition->isClosed());
}

TEST_F(ComposeWindowTest, SendButtonIsBlueOnlyWhileEnabled) {
    open();
    // The send button's middle, below its title.
    const Point probe(325 - 50, 14);
    // Draws the window anew on each call, so the two samples show the button before and after the
    // text changes.
    auto sample = [&] { return uitest::pixelUp(picture(), int(probe.x), int(probe.y)); };
    const QColor dark = sample();
    // Disabled means a dark grey: little blue, and red close to it. Ranges are used rather than
    // exact colours because the button's fill is only sampled at one pixel.
    EXPECT_LT(dark.blue(), 90);
    EXPECT_LT(std::abs(dark.red() - dark.blue()), 20);
    type(QStringLiteral("hi"));
    const QColor blue = sample();
    EXPECT_GT(blue.blue(), 200);
    EXPECT_LT(blue.red(), 60);
    uitest::saveTestPicture(picture());
}

TEST_F(ComposeWindowTest, TheBackgroundCopyIsTheDrawnBackground) {
    open();
    const Rect content = window->contentRectInWindow();
    // Draws the background into a fresh transparent image, either from scratch or through the
    // window, with otherwise identical settings so that the two images can be compared pixel by
    // pixel.
    const auto paint = [&](double scale, bool direct) {
        // Rounds up so a fractional scale loses no edge: 325 points at 1.5 are 487.5 pixels and
        // need 488.
        QImage image(int(std::ceil(content.width() * scale)), int(std::ceil(content.height() * scale)),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        toolkit::DrawingContext::setUpYUp(p, content.height(), scale);
        toolkit::DrawingContext ctx(p, scale);
        if (direct)
            KQComposeBackground::drawDirectly(ctx, content.width(), content.height());
        else
            window->drawBackground(ctx, content);
        return image;
    };
    // Scale 1.0 comes back at the end to check that a copy made for another scale is not reused
    // for it.
    for (double scale : {1.0, 2.0, 1.5, 1.0}) {
        SCOPED_TRACE(scale);
        const QImage drawn = paint(scale, true);
        EXPECT_EQ(paint(scale, false), drawn); // made
        EXPECT_EQ(paint(scale, false), drawn); // copied
    }
    // A grown window gets a new copy.
    for (int i = 0; i < 12; ++i)
        windowinput::keyInto(*window, Qt::Key_Return);
    // Without real growth the comparison below would prove nothing about replacing the copy, so
    // this stops the test.
    ASSERT_GT(window->contentRectInWindow().height(), content.height());
    const QImage grown = window->hostView()->renderImage();
    QImage direct(grown.size(), QImage::Format_ARGB32_Premultiplied);
    direct.fill(Qt::transparent);
    {
        QPainter p(&direct);
        p.setRenderHint(QPainter::Antialiasing);
        // The reference is drawn at scale 1 with the grown image's own size, so both images share
        // one coordinate system.
        toolkit::DrawingContext::setUpYUp(p, grown.height(), 1.0);
        toolkit::DrawingContext ctx(p, 1.0);
        KQComposeBackground::drawDirectly(ctx, grown.width(), grown.height());
    }
    // The bar at the bottom and the top row show the background as drawn.
    for (const Point at : {Point(5, 5), Point(160, 40), Point(300, grown.height() - 2.0)})
        EXPECT_EQ(uitest::pixelUp(grown, int(at.x), int(at.y)),
                  uitest::pixelUp(direct, int(at.x), int(at.y)));
    uitest::saveTestPicture(grown);
}

} // namespace
