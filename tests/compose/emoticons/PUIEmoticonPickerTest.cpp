// The emoticon picker over a small catalogue of its own, and its popover on a
// real compose window.

#include "../ComposeTestSupport.h"

#include "Button.h"
#include "Event.h"
#include "KQComposeEmoticonPopover.h"
#include "KQComposerButton.h"
#include "PUIEmoticonPickerViewController.h"
#include "PUIEmoticonView.h"
#include "PliroEmoticonManager.h"
#include "Popover.h"
#include "ScrollView.h"
#include "UserDefaults.h"

#include <gtest/gtest.h>

namespace {

using foundation::Point;

// Recent emoticons are kept in the user defaults, which outlast a test, so they are removed both
// before and after each one. Grid tests give the picker a small catalogue of their own; the
// popover tests work with the shared manager and a real compose window.
class EmoticonPickerTest : public composetest::ComposeTest {
protected:
    void SetUp() override {
        ComposeTest::SetUp();
        foundation::UserDefaults::standard().removeObject(PliroEmoticonManager::kRecentsKey);
        // Made after the recents are cleared, so the picker starts without any left by an earlier
        // test.
        picker = PUIEmoticonPickerViewController::create();
    }
    void TearDown() override {
        // A value of -1 ends the forced modifier state. Without it, keys held by a test that
        // stopped early would still count as held in the next.
        toolkit::Event::setCurrentModifierFlagsForTesting(-1);
        foundation::UserDefaults::standard().removeObject(PliroEmoticonManager::kRecentsKey);
        ComposeTest::TearDown();
    }
    // Makes the picker's view and shows group `group`.
    void load(int64_t group) {
        // Asking for the view builds it, and this has to come before the press because the tabs
        // belong to it. Tags are the group plus 1000: group -1, the recent list, has tag 999 and
        // group 1 has 1001.
        picker->view();
        picker->groupButtonPressed(group + PUIEmoticonPickerViewController::kGroupTagBase);
    }
    // A catalogue whose emoji group holds `n` emoticons.
    static std::shared_ptr<PliroEmoticonManager> catalogueOf(int n) {
        // Codes are written in decimal because JSON has no hexadecimal numbers: 0x1F600 becomes
        // 128512 and the next 128513. With n = 0 the list is empty but still valid JSON.
        QByteArray json = "{\"" + PliroEmoticonManager::kEmojiGroupKey.toUtf8() + "\": [";
        for (int i = 0; i < n; ++i)
            json += (i ? "," : "") + QByteArray("{\"code\": ") + QByteArray::number(0x1F600 + i) + "}";
        json += "]}";
        auto m = std::make_shared<PliroEmoticonManager>();
        m->loadEmotionsFromData(json);
        return m;
    }
    std::shared_ptr<PUIEmoticonPickerViewController> picker;
};

TEST_F(EmoticonPickerTest, TheGridForAnEmptyListAndForFortyOne) {
    picker->setEmoticonManager(catalogueOf(41));
    // The recent list starts empty: no cells, a content of 10, the faint shadow.
    load(-1);
    EXPECT_TRUE(picker->emoticonViews().empty());
    EXPECT_EQ(picker->scrollView()->contentSize().height, 10);
    EXPECT_DOUBLE_EQ(picker->tabbarShadowOpacity(), 0.1);
    EXPECT_TRUE(picker->tabWithTag(999)->isSelected());
    EXPECT_FALSE(picker->tabWithTag(1001)->isSelected());

    // Forty-one: five rows, 170 high, ten to a row from the top, the 41st alone at the left.
    load(1);
    EXPECT_TRUE(picker->tabWithTag(1001)->isSelected());
    EXPECT_FALSE(picker->tabWithTag(999)->isSelected());
    const auto &cells = picker->emoticonViews();
    ASSERT_EQ(cells.size(), 41u);
    EXPECT_EQ(picker->scrollView()->contentSize().height, 170);
    // y grows upward and the margin is 5 on each side: five rows of 32 plus 10 make 170, so the
    // top row lies at 170 - 5 - 32 = 133 and the fifth at 133 - 4 * 32 = 5. The tenth cell starts
    // at 5 + 9 * 32 = 293. With no rows, just the two margins of 10 remain.
    EXPECT_EQ(cells[0]->frame(), foundation::Rect(5, 133, 32, 32));
    EXPECT_EQ(cells[9]->frame(), foundation::Rect(293, 133, 32, 32));
    EXPECT_EQ(cells[10]->frame(), foundation::Rect(5, 101, 32, 32));
    EXPECT_EQ(cells[40]->frame(), foundation::Rect(5, 5, 32, 32));
    picker->view()->prepareTreeForComposition();
    uitest::saveTestPicture(picker->view()->renderToImage(2));
}

TEST_F(EmoticonPickerTest, ShadowAtTopMiddleAndBottom) {
    picker->setEmoticonManager(catalogueOf(41));
    load(1);
    auto scroll = picker->scrollView();
    // E is the distance the content can scroll, 22. Offset -22 is the top of the list and 0 its
    // end; the shadow fades evenly between them, from 0.4 over 0.25 at -11 to 0.1.
    const double E = 170 - 148;
    EXPECT_DOUBLE_EQ(scroll->contentOffset().y, -E); // at its top
    EXPECT_DOUBLE_EQ(picker->tabbarShadowOpacity(), 0.4);
    scroll->setContentOffset(Point(0, -E / 2));
    EXPECT_NEAR(picker->tabbarShadowOpacity(), 0.25, 1e-9);
    scroll->setContentOffset(Point(0, 0));
    EXPECT_NEAR(picker->tabbarShadowOpacity(), 0.1, 1e-9);
}

TEST_F(EmoticonPickerTest, StaleRecentPhrasesAreLeftOut) {
    auto catalogue = catalogueOf(3);
    auto *emoji = catalogue->emoticonsForGroupAtIndex(1);
    // The newest mark comes first, so the stored order is emoji 2, the unknown phrase, emoji 0.
    // The catalogue has no entry for that phrase, which leaves two cells.
    catalogue->markRecentEmoticon((*emoji)[0]);
    catalogue->markRecentEmoticon(
        PUIEmoticon::emoticonWithPhrase(QStringLiteral("[gone]"), QStringLiteral("x")));
    catalogue->markRecentEmoticon((*emoji)[2]);
    picker->setEmoticonManager(catalogue);
    load(-1);
    ASSERT_EQ(picker->emoticonViews().size(), 2u);
    EXPECT_EQ(picker->emoticonViews()[0]->emoticon(), (*emoji)[2]);
    // Picking while the recent tab shows leaves the cells where they are.
    picker->emoticonViewPressed(*picker->emoticonViews()[1]);
    EXPECT_EQ(picker->emoticonViews()[0]->emoticon(), (*emoji)[2]);
    // The stored list has moved on although the cells haven't: it now leads with emoji 0.
    EXPECT_EQ(catalogue->recentEmoticons().front(), (*emoji)[0]);
}

TEST_F(EmoticonPickerTest, TheSelectedTabKeepsItsScrollAndOtherGroupsAreEmpty) {
    load(0);
    auto scroll = picker->scrollView();
    const auto before = picker->emoticonViews();
    // Moves away from the resting position, so that a reload, which would put the scroll back,
    // shows up in the comparison below.
    scroll->setContentOffset(Point(0, scroll->contentOffset().y + 20));
    const Point offset = scroll->contentOffset();
    picker->groupButtonPressed(1000); // the tab already selected
    EXPECT_EQ(scroll->contentOffset(), offset);
    EXPECT_EQ(picker->emoticonViews(), before);
    // Numbers without emoticons, above or below the real groups, give an empty grid of height 10
    // and no failure.
    for (int64_t group : {3, 7, -5}) {
        load(group);
        EXPECT_TRUE(picker->emoticonViews().empty()) << group;
        EXPECT_EQ(scroll->contentSize().height, 10);
    }
}

TEST_F(EmoticonPickerTest, APickMarksItRecentAndGoesInAtTheCaret) {
    open();
    type(QStringLiteral("ab"));
    QTextCursor c = editor()->textCursor();
    // Puts the caret between the two letters, so an insertion at the start or the end of the text
    // would be noticed.
    c.setPosition(1);
    editor()->setTextCursor(c);
    auto popover = KQComposeEmoticonPopover::create(window);
    popover->toggle();
    ASSERT_TRUE(popover->isShown());
    EXPECT_TRUE(window->emojiButton()->pressedDown());
    auto shown = popover->picker();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->selectedGroup(), 0);
    ASSERT_FALSE(shown->emoticonViews().empty());
    const auto cell = shown->emoticonViews()[2];
    // Cell and emoticon are taken before the click, because the click closes the popover.
    const auto picked = cell->emoticon();
    // A click as a person makes it, through the popover's host.
    auto *host = popover->popover()->hostView();
    host->prepareForComposition();
    uitest::saveTestPicture(host->renderImage());
    // (16, 16) is the middle of a 32 by 32 cell. Its y counts from the bottom while Qt's mouse
    // positions count from the top, so it is flipped: in a host 200 high, y 60 becomes 140.
    const Point at = cell->convertPointToView(Point(16, 16), nullptr);
    const QPoint q(int(at.x), int(host->height() - at.y));
    QTest::mouseClick(host, Qt::LeftButton, {}, q);
    EXPECT_EQ(window->textView()->rawText(), QStringLiteral("a") + picked->phrase() + QStringLiteral("b"));
    const auto recent = PliroEmoticonManager::sharedManager()->recentEmoticons();
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent.front()->phrase(), picked->phrase());
    EXPECT_FALSE(popover->isShown());
    EXPECT_FALSE(window->emojiButton()->pressedDown());
}

TEST_F(EmoticonPickerTest, CtrlOrShiftKeepsThePopoverOpen) {
    open();
    auto popover = KQComposeEmoticonPopover::create(window);
    for (uint64_t held : {toolkit::Event::CommandKeyMask, toolkit::Event::ShiftKeyMask}) {
        popover->toggle();
        ASSERT_TRUE(popover->isShown());
        // The press below is a direct call and carries no key state of its own, so the held key is
        // forced here and released before the popover is toggled shut.
        toolkit::Event::setCurrentModifierFlagsForTesting(int64_t(held));
        auto cell = popover->picker()->emoticonViews()[0];
        popover->picker()->emoticonViewPressed(*cell);
        EXPECT_TRUE(popover->isShown());
        toolkit::Event::setCurrentModifierFlagsForTesting(-1);
        popover->toggle(); // closes
        EXPECT_FALSE(popover->isShown());
    }
    // Both rounds pick the first emoticon of group 0, so the text is twice its phrase and the
    // first pick has survived the second.
    EXPECT_EQ(
        window->textView()->rawText().size(),
        2 * PliroEmoticonManager::sharedManager()->emoticonsForGroupAtIndex(0)->front()->phrase().size());
}

} // namespace
