// A view's tool tip as the pointer brings it: whatever the view holds, the desktop
// gets one bounded line no wider than three quarters of the screen.

#include "ToolkitTestSupport.h"
#include "WindowInput.h"

#include "TextUtils.h"
#include "View.h"
#include "Window.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QToolTip>

using namespace toolkit;
using foundation::Rect;

namespace {

class ToolTipTest : public toolkittest::VirtualTimeTest {
protected:
    void TearDown() override {
        windowinput::hideToolTips();
        VirtualTimeTest::TearDown();
    }
    QWidget *shownTip() {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible()) return w;
        return nullptr;
    }
};

// A megabyte of 80-character lines, as a hostile name or bio comes.
QString linesOfText() {
    QString line(79, u'n');
    for (qsizetype i = 7; i < line.size(); i += 8)
        line[i] = u' ';
    line += u'\n';
    QString out;
    while (out.size() < 1'000'000)
        out += line;
    return out;
}

} // namespace

TEST_F(ToolTipTest, ATipIsOneBoundedLineWithinTheScreen) {
    auto window = Window::create(Rect(100, 100, 300, 200), Window::Titled);
    auto pad = std::make_shared<View>(Rect(20, 20, 200, 100));
    window->rootView()->addSubview(pad);
    window->makeKeyAndOrderFront();
    QCoreApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int widest = std::max(200, screen.width() * 3 / 4);
    struct Case {
        const char *name;
        QString tip;
        bool whole; // shown as it is
    };
    const Case cases[] = {
        {"a short tip", QStringLiteral("Reply"), true},
        {"a megabyte of lines", linesOfText(), false},
        {"one 64 KB line of wide letters", QString(65536, u'M'), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pad->setToolTip(c.tip);
        windowinput::hover(*pad, foundation::Point(10, 10));
        advance(pad->toolTipDelay() + 0.1);
        QCoreApplication::processEvents();
        QWidget *tip = shownTip();
        ASSERT_TRUE(tip);
        const QString shown = QToolTip::text();
        if (c.whole) {
            EXPECT_EQ(shown, c.tip);
        } else {
            EXPECT_FALSE(shown.contains(u'\n'));
            EXPECT_LE(shown.size(), foundation::kMaximumLineLength + 1);
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.right(20).toStdString();
            EXPECT_LE(QFontMetrics(QToolTip::font()).horizontalAdvance(shown), widest);
            EXPECT_LE(tip->width(), screen.width());
            EXPECT_LT(tip->height(), 3 * QFontMetrics(QToolTip::font()).height());
        }
        // Off the view and back: the next case's tip is asked anew.
        windowinput::hideToolTips();
        windowinput::hover(*window->rootView(), foundation::Point(280, 190));
        advance(0.1);
    }
    window->orderOut();
}
