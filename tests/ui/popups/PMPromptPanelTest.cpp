#include "PMPromptPanel.h"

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

// The remark prompt shows whole in 13-pixel type; a longer one is cut at its tail, inside the label.
TEST_F(PromptPanel, ThePromptShowsWholeOrTruncatedAtTheTail) {
    QLabel *label = panel->promptLabel();
    EXPECT_EQ(label->font().pixelSize(), 13);
    const int room = label->contentsRect().width();
    const QString remark = QStringLiteral("Please enter the remark for @BobDev");
    panel->setPrompt(remark);
    EXPECT_EQ(label->text(), remark);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(remark), room);
    panel->beginSheetInWindow(parent, Rect(0, 300, 500, 0));
    uitest::saveTestPicture(panel->hostView()->grab().toImage());

    const QString longer =
        QStringLiteral("Please enter the remark for @AVeryLongScreenNameIndeed_0123456789");
    panel->setPrompt(longer);
    EXPECT_EQ(panel->prompt(), longer);
    const QString shown = label->text();
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(longer.startsWith(shown.chopped(1)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), room);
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

// Confirm is the default button and Cancel the one Escape presses, in the panel's own window.
TEST_F(PromptPanel, EscapeCancelsAndReturnConfirmsWhereverTheFocusIs) {
    EXPECT_TRUE(panel->confirmButton()->isDefault());
    panel->beginSheetInWindow(parent, Rect(0, 300, 500, 0));
    panel->cancelButton()->setFocus();
    windowinput::keyInto(*panel, Qt::Key_Return);
    EXPECT_EQ(confirmed.size(), 1);
    EXPECT_EQ(parent->attachedSheet(), panel);
    panel->promptTextField()->setFocus();
    windowinput::keyInto(*panel, Qt::Key_Escape);
    EXPECT_EQ(confirmed.size(), 1);
    EXPECT_FALSE(parent->attachedSheet());
    EXPECT_FALSE(panel->isVisible());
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
