// Bar buttons share the looks they draw: a shared look must be the one a fresh
// drawing gives, and a change of look must never show an old one.

#include "KQComposerButton.h"

#include "Image.h"
#include "Layer.h"
#include "UITestSupport.h"

#include <gtest/gtest.h>

using foundation::Rect;

namespace {

std::shared_ptr<KQComposerButton> sendButton() {
    auto b = std::make_shared<KQComposerButton>(Rect(235, 10, 80, 26));
    b->setTitle(QStringLiteral("Send"));
    b->setShouldInset(true);
    b->setIsDefaultButton(true);
    return b;
}

// What the button's drawing gives now, drawn afresh.
QImage drawnAfresh(KQComposerButton &b, double scale) {
    return b.renderContents(b.bounds().size, scale, b.isOpaque(), b.bounds());
}

TEST(ComposerButtonTest, SharedLooksAreTheDrawnOnesAndFollowEveryChange) {
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto first = sendButton(), second = sendButton();
        first->layer().setContentsScale(scale);
        second->layer().setContentsScale(scale);
        for (bool enabled : {false, true, false}) {
            SCOPED_TRACE(enabled);
            first->setEnabled(enabled);
            second->setEnabled(enabled);
            first->displayIfNeeded();
            second->displayIfNeeded();
            ASSERT_TRUE(first->layer().contents());
            EXPECT_EQ(first->layer().contents(), second->layer().contents()); // drawn once
            EXPECT_EQ(first->layer().contents()->qimage(), drawnAfresh(*first, scale));
        }
        // A different title is a different look.
        second->setTitle(QStringLiteral("Reply"));
        second->displayIfNeeded();
        EXPECT_NE(first->layer().contents(), second->layer().contents());
        EXPECT_EQ(second->layer().contents()->qimage(), drawnAfresh(*second, scale));
        uitest::saveTestPicture(second->layer().contents()->qimage());
    }
}

} // namespace
