/*
 * Drives the text field, text view, popover and context menu through real Qt widgets. Keys go to
 * the embedded QLineEdit and QTextEdit with QTest, while clicks are built as Events and given to
 * the host directly. The fixture places one field in a 300 × 200 host, and its delegate writes a
 * log that the tests compare in order. Views count y upwards and Qt downwards, so expected
 * positions are converted with the host's height of 200.
 */
#include "ContextMenuPresenter.h"
#include "HostView.h"
#include "Popover.h"
#include "TextField.h"
#include "TextView.h"
#include "ToolkitTestSupport.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace toolkit;
using namespace toolkittest;
using foundation::EdgeInsets;
using foundation::Point;
using foundation::Rect;

namespace {

// Logs the field's text as it is at the moment of each call, so an entry also shows whether the
// call came before or after the change. The two flags are read on every call and can be switched
// in the middle of a test.
class FieldDelegate : public TextFieldDelegate {
public:
    std::vector<std::string> log;
    bool allowClear = true;
    bool tabs = true;
    bool textFieldShouldClear(TextField &f) override {
        log.push_back("clear?" + f.text().toStdString());
        return allowClear;
    }
    bool textFieldShouldReturn(TextField &f) override {
        log.push_back("return:" + f.text().toStdString());
        return false;
    }
    void textViewDidChange(TextField &f) override { log.push_back("changed:" + f.text().toStdString()); }
    bool textFieldShouldTabToNext(TextField &) override {
        log.push_back("tab");
        return tabs;
    }
};

// Takes Escape as a key equivalent, as a completing field does.
class EscapeField : public TextField {
public:
    using TextField::TextField;
    int escapes = 0;
    // Returning true takes the key. Everything but Escape goes on to the base class, so the
    // field's other keys behave as usual.
    bool performKeyEquivalent(const Event &e) override {
        if (e.charactersIgnoringModifiers() == QString(QChar(27))) {
            ++escapes;
            return true;
        }
        return TextField::performKeyEquivalent(e);
    }
};

class EditorTest : public VirtualTimeTest {
protected:
    void SetUp() override {
        VirtualTimeTest::SetUp();
        host = std::make_unique<HostView>();
        host->resize(300, 200);
        // The field spans y from 150 to 174, which leaves 200 - 174 = 26 pixels above it in Qt's
        // coordinates. The geometry tests rely on these numbers.
        field = std::make_shared<EscapeField>(Rect(20, 150, 200, 24));
        field->setShowsClearButton(true);
        field->setContentInsets(EdgeInsets(5, 10, 5, 11));
        delegate = std::make_shared<FieldDelegate>();
        field->setDelegate(delegate);
        host->rootView()->addSubview(field);
        host->show();
        host->prepareForComposition();
    }
    // Sends a press and a release at the same point, given in y-up window coordinates.
    void click(Point p) {
        for (auto type : {EventType::LeftMouseDown, EventType::LeftMouseUp}) {
            auto e = std::make_shared<Event>(type);
            e->setLocationInWindow(p);
            host->dispatchMouse(e);
        }
    }
    // Members are destroyed in reverse order, so the host goes after the fixture's own references
    // to the delegate and the field.
    std::unique_ptr<HostView> host;
    std::shared_ptr<EscapeField> field;
    std::shared_ptr<FieldDelegate> delegate;
};

} // namespace

// The editor starts at 20 + 10 = 30 and 26 + 5 = 31, and is 24 - 5 - 5 = 14 high. The field is
// still empty here, yet the width already leaves room for the clear button.
TEST_F(EditorTest, TheEditorSitsOverTheFieldInsideItsInsets) {
    QLineEdit *edit = field->lineEdit();
    EXPECT_EQ(edit->parentWidget(), host.get());
    EXPECT_TRUE(edit->isVisible());
    // y up → Qt: the field's top (174) is 26 px below the host's top; insets 5/10/5/11 and the button.
    EXPECT_EQ(edit->geometry(), QRect(30, 31, 200 - 21 - int(TextField::kClearButtonSize) - 2, 14));
}

TEST_F(EditorTest, TypingReturnAndTabReachTheDelegate) {
    QLineEdit *edit = field->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_Return);
    // Escape is taken as a key equivalent, so it raises the counter and leaves no entry in the
    // delegate's log.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(field->escapes, 1);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"changed:a", "changed:ab", "return:ab", "tab"}));
    // Text set by the program is not reported.
    field->setText(QStringLiteral("x"));
    EXPECT_EQ(delegate->log.size(), 4u);
    // Undo is the editor's own.
    edit->setText(QString());
    // QLineEdit::setText also clears the undo history, so the undo that follows can take back only
    // this one letter.
    QTest::keyClicks(edit, QStringLiteral("q"));
    edit->undo();
    EXPECT_EQ(field->text(), QString());
}

TEST_F(EditorTest, TheClearButtonAsksFirst) {
    field->lineEdit();
    field->setText(QStringLiteral("find me"));
    const Rect button = field->clearButtonRect();
    ASSERT_FALSE(button.isEmpty());
    // Converting to a null view gives window coordinates, which the click helper expects.
    const Point at = field->convertPointToView(Point(button.midX(), button.midY()), nullptr);
    delegate->allowClear = false;
    click(at);
    EXPECT_EQ(field->text(), QStringLiteral("find me"));
    delegate->allowClear = true;
    click(at);
    EXPECT_EQ(field->text(), QString());
    // A refused click logs only the question. An accepted one logs the question with the old text
    // and then the change with the empty text, so clearing by the button is reported, unlike
    // setText.
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"clear?find me", "clear?find me", "changed:"}));
    EXPECT_TRUE(field->clearButtonRect().isEmpty()); // hidden without text
}

TEST_F(EditorTest, AnOverlappingViewInFrontHidesTheEditorBehindIt) {
    QLineEdit *edit = field->lineEdit();
    // A toolbar over the top 10 points of the field.
    auto toolbar = std::make_shared<View>(Rect(0, 164, 300, 36));
    toolbar->setBackgroundColor(Qt::gray);
    host->rootView()->addSubview(toolbar);
    host->prepareForComposition();
    // The mask is in the editor's own coordinates. The toolbar's lower edge is at host y 200 - 164
    // = 36 and the editor starts at 31, so its first 5 rows are cut: row 4 is out and row 6 is in.
    const QRegion mask = edit->mask();
    const QRect g = edit->geometry();
    // Qt coordinates: the toolbar covers host y < 36, the editor starts at 31.
    EXPECT_FALSE(mask.contains(QPoint(5, 36 - g.top() - 1)));
    EXPECT_TRUE(mask.contains(QPoint(5, 36 - g.top() + 1)));
    // Entirely behind it: hidden.
    field->setFrame(Rect(20, 170, 200, 24));
    host->prepareForComposition();
    EXPECT_FALSE(edit->isVisible());
    // A clipping ancestor cuts it too.
    toolbar->removeFromSuperview();
    // Sits at the origin, so the field keeps its place when it moves in. The editor is then cut at
    // x = 100, though the field reaches to 220.
    auto clip = std::make_shared<View>(Rect(0, 0, 100, 200));
    clip->setClipsToBounds(true);
    host->rootView()->addSubview(clip);
    clip->addSubview(field);
    host->prepareForComposition();
    ASSERT_TRUE(edit->isVisible());
    EXPECT_LE(edit->mask().boundingRect().right() + edit->geometry().left(), 100);
}

TEST_F(EditorTest, TextViewEditsPlainTextAndClickingMakesItFirstResponder) {
    auto tv = std::make_shared<TextView>(Rect(10, 10, 200, 100));
    struct D : TextViewDelegate {
        int changes = 0;
        void textViewDidChange(TextView &) override { ++changes; }
    };
    auto d = std::make_shared<D>();
    tv->setDelegate(d);
    host->rootView()->addSubview(tv);
    host->prepareForComposition();
    QTextEdit *edit = tv->textEdit();
    EXPECT_EQ(edit->parentWidget(), host.get());
    EXPECT_FALSE(edit->acceptRichText());
    host->makeFirstResponder(tv);
    EXPECT_EQ(host->firstResponder(), tv);
    // The keys go to the viewport, the child widget that shows a QTextEdit's content. Two letters
    // make two separate changes.
    QTest::keyClicks(edit->viewport(), QStringLiteral("hi"));
    EXPECT_EQ(tv->text(), QStringLiteral("hi"));
    EXPECT_EQ(d->changes, 2);
    host->makeFirstResponder(field);
    EXPECT_EQ(host->firstResponder(), field);
}

TEST_F(EditorTest, PopoverHangsUnderItsAnchorAndEscapeClosesIt) {
    auto popover = std::make_shared<Popover>();
    popover->setContentSize(foundation::Size(120, 80));
    int closed = 0;
    popover->setDidClose([&] { ++closed; });
    popover->showRelativeToRect(field->bounds(), *field, Popover::Edge::MinY);
    ASSERT_TRUE(popover->isShown());
    const QRect g = popover->widget()->geometry();
    // The middle of the anchor's bottom edge: 20 + 200 / 2 across, and 200 - 150 = 50 down.
    const QPoint anchorBottom = host->mapToGlobal(QPoint(20 + 100, 200 - 150));
    EXPECT_EQ(g.top(), anchorBottom.y());
    // QRect::center rounds down for an even width: 120 pixels starting 60 left of the anchor have
    // their centre at -60 + 59 = -1.
    EXPECT_EQ(g.center().x(), anchorBottom.x() - 1);
    EXPECT_EQ(g.height(), 80 + int(Popover::kArrowLength));
    QTest::keyClick(popover->widget(), Qt::Key_Escape);
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(closed, 1);
}

TEST_F(EditorTest, ContextMenuPresenterReturnsOnceTheMenuClosed) {
    auto menu = std::make_shared<QMenu>();
    QAction *play = menu->addAction(QStringLiteral("Play"));
    menu->addAction(QStringLiteral("Open"));
    // Queued before the menu opens, because popUpMenu does not return until the menu closes. The
    // timer fires while the menu is up and picks the item from inside that wait.
    QTimer::singleShot(0, menu.get(), [&] {
        menu->setActiveAction(play);
        QTest::keyClick(menu.get(), Qt::Key_Return);
    });
    QAction *chosen = ContextMenuPresenter::popUpMenu(menu, *field, Point(5, 5));
    EXPECT_EQ(chosen, play);
    auto loose = std::make_shared<View>();
    EXPECT_EQ(ContextMenuPresenter::popUpMenu(menu, *loose, Point()), nullptr); // not shown anywhere
}
