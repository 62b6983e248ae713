#include "PMPromptPanel.h"
#include "QuestionFocus.h"

#include "Spinner.h"
#include "UITestSupport.h"
#include "WindowInput.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using foundation::Rect;

namespace {

class PromptPanel : public ::testing::Test {
protected:
    void SetUp() override {
        parent = toolkit::Window::create(Rect(100, 100, 500, 400));
        parent->makeKeyAndOrderFront();
        panel = PMPromptPanel::create();
        panel->setConfirmBlock([this](PMPromptPanel &p) { confirmed << p.promptValue(); });
    }
    void TearDown() override {
        panel->endSheet();
        parent->orderOut();
    }
    std::shared_ptr<toolkit::Window> parent;
    std::shared_ptr<PMPromptPanel> panel;
    QStringList confirmed;
};

TEST_F(PromptPanel, ControlsSitAtTheirFramesAndReturnConfirmsWithoutClosing) {
    EXPECT_EQ(panel->frame().size, foundation::Size(280, 120));
    // y up 16..40 of a 120-point panel is Qt's y 80..104.
    EXPECT_EQ(panel->confirmButton()->geometry(), QRect(168, 80, 100, 24));
    EXPECT_EQ(panel->cancelButton()->geometry(), QRect(68, 80, 100, 24));
    EXPECT_EQ(panel->promptTextField()->geometry(), QRect(16, 42, 248, 24));
    EXPECT_EQ(panel->prompt(), "Please Enter:");
    EXPECT_EQ(panel->indicator()->frame(), Rect(18, 22, 16, 16));
    EXPECT_TRUE(panel->indicator()->isHidden());

    const Rect hangFrom(0, 300, 500, 0);
    panel->beginSheetInWindow(parent, hangFrom);
    ASSERT_EQ(parent->attachedSheet(), panel);
    auto stored = panel->attachmentAs<foundation::Box<Rect>>(toolkit::kWindowSheetPositionRect);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(), hangFrom);

    // Typed text, pasted control characters and all, reaches the closure as it stands.
    windowinput::typeInto(*panel, QStringLiteral("best friend"));
    panel->promptTextField()->insert(QStringLiteral("\t\u202e;drop"));
    windowinput::keyInto(*panel, Qt::Key_Return);
    ASSERT_EQ(confirmed.size(), 1);
    EXPECT_TRUE(confirmed[0].startsWith("best friend"));
    EXPECT_TRUE(panel->confirmButton()->isEnabled()); // nothing requires a value
    EXPECT_EQ(parent->attachedSheet(), panel);        // the closure decides when it closes
    uitest::saveTestPicture(panel->hostView()->grab().toImage());

    QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(parent->attachedSheet());
    EXPECT_FALSE(panel->isVisible());
}

// The remark prompt shows whole in 13-pixel type: a longer one wraps (inside a long name
// too) and the panel grows to hold its lines; a hostile one stops after a few lines with "…".
TEST_F(PromptPanel, ThePromptWrapsAndThePanelGrowsToHoldIt) {
    QLabel *label = panel->promptLabel();
    EXPECT_EQ(label->font().pixelSize(), 13);
    const int room = label->contentsRect().width();
    const auto linesFit = [&] {
        for (const QString &line : label->text().split(QLatin1Char('\n')))
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), room) << line.toStdString();
        EXPECT_GE(label->height(), label->sizeHint().height());
    };
    const QString remark = QStringLiteral("Please enter the remark for @BobDev");
    panel->setPrompt(remark);
    EXPECT_EQ(label->text(), remark);
    EXPECT_EQ(panel->frame().height(), PMPromptPanel::kHeight);
    linesFit();

    const QString longer =
        QStringLiteral("Please enter the remark for @Alice_Chen_AVeryLongScreenName_0123456789");
    panel->setPrompt(longer);
    EXPECT_EQ(panel->prompt(), longer);
    EXPECT_EQ(label->text().remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
              QString(longer).remove(QLatin1Char(' ')));
    EXPECT_GT(label->text().count(QLatin1Char('\n')), 0);
    EXPECT_GT(panel->frame().height(), PMPromptPanel::kHeight);
    linesFit();
    panel->beginSheetInWindow(parent, Rect(0, 300, 500, 0));
    uitest::saveTestPicture(panel->hostView()->grab().toImage());
    // The label stays above the field.
    EXPECT_LE(label->geometry().bottom(), panel->promptTextField()->geometry().top());
    panel->endSheet();

    panel->setPrompt(QStringLiteral("Please enter the remark for @") + QString(2000, QLatin1Char('W')));
    EXPECT_EQ(label->text().count(QLatin1Char('\n')), PMPromptPanel::kMaximumPromptLines - 1);
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026)));
    linesFit();
}

TEST_F(PromptPanel, LoadingDisablesEverythingAndReturnDoesNothing) {
    panel->beginSheetInWindow(parent, Rect(0, 300, 500, 0));
    panel->setLoading(true);
    EXPECT_TRUE(panel->indicator()->isAnimating());
    EXPECT_FALSE(panel->indicator()->isHidden());
    EXPECT_FALSE(panel->promptTextField()->isEnabled());
    EXPECT_FALSE(panel->confirmButton()->isEnabled());
    EXPECT_FALSE(panel->cancelButton()->isEnabled());
    QTest::keyClick(panel->promptTextField(), Qt::Key_Return);
    EXPECT_TRUE(confirmed.isEmpty());

    panel->setLoading(false);
    EXPECT_FALSE(panel->indicator()->isAnimating());
    EXPECT_TRUE(panel->promptTextField()->isEnabled());
    EXPECT_TRUE(panel->confirmButton()->isEnabled());
}

// Confirm is the default button and Cancel the one Escape presses, in the panel's own
// window; Return presses the focused button. The Tab order runs left to right: the field,
// Cancel, Confirm, each showing its focus, and the panel opens at the field.
TEST_F(PromptPanel, EscapeCancelsAndReturnPressesTheFocusedButton) {
    EXPECT_TRUE(panel->confirmButton()->isDefault());
    panel->beginSheetInWindow(parent, Rect(0, 300, 500, 0));
    QWidget *top = panel->widget();
    EXPECT_EQ(top->focusWidget(), panel->promptTextField());
    const std::vector<QWidget *> order = {panel->cancelButton(), panel->confirmButton(),
                                          panel->promptTextField()};
    for (QWidget *stop : order) {
        windowinput::keyInto(*panel, Qt::Key_Tab);
        EXPECT_EQ(top->focusWidget(), stop) << stop->metaObject()->className();
    }
    EXPECT_TRUE(toolkit::QuestionFocus::isMarked(*panel->cancelButton()));
    EXPECT_TRUE(toolkit::QuestionFocus::isMarked(*panel->confirmButton()));
    windowinput::keyInto(*panel, Qt::Key_Return); // from the field: Confirm, the default
    EXPECT_EQ(confirmed.size(), 1);
    EXPECT_EQ(parent->attachedSheet(), panel);
    windowinput::keyInto(*panel, Qt::Key_Tab);
    windowinput::keyInto(*panel, Qt::Key_Tab);
    ASSERT_EQ(top->focusWidget(), panel->confirmButton());
    uitest::saveTestPicture(panel->hostView()->grab().toImage());
    windowinput::keyInto(*panel, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(top->focusWidget(), panel->cancelButton());
    windowinput::keyInto(*panel, Qt::Key_Return); // Cancel, the focused one
    EXPECT_EQ(confirmed.size(), 1);
    EXPECT_FALSE(parent->attachedSheet());
    EXPECT_FALSE(panel->isVisible());
    // A second showing opens at the field again, and Escape cancels.
    panel->beginSheetInWindow(parent, Rect(0, 300, 500, 0));
    EXPECT_EQ(top->focusWidget(), panel->promptTextField());
    windowinput::keyInto(*panel, Qt::Key_Escape);
    EXPECT_EQ(confirmed.size(), 1);
    EXPECT_FALSE(parent->attachedSheet());
}

TEST_F(PromptPanel, AValueCanBeRequired) {
    panel->setRequireValueToConfirm(true);
    QTest::keyClicks(panel->promptTextField(), QStringLiteral("a"));
    EXPECT_TRUE(panel->confirmButton()->isEnabled());
    QTest::keyClick(panel->promptTextField(), Qt::Key_Backspace);
    EXPECT_FALSE(panel->confirmButton()->isEnabled());
    QTest::keyClick(panel->promptTextField(), Qt::Key_Return);
    EXPECT_TRUE(confirmed.isEmpty());
}

} // namespace
