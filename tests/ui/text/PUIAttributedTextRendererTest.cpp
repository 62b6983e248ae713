/*
 * Drives the text renderer the way a cell does, with made-up mouse events and off-screen drawings,
 * and checks what reaches the outside. The fixture ties one text, one view and one plain
 * controller to a renderer. pointOf() turns a piece of text into a position, click() sends a press
 * and a release there, and render() draws into an image whose pixels can be read. Clicks are
 * observed through controllers that record them, opened links through a URL handler. Several
 * settings used here belong to the whole process (current event, video hook, named images, URL
 * handler), so the tests put them back when they are done.
 */
#include "PUIAttributedTextRenderer.h"

#include "BitmapContext.h"
#include "Event.h"
#include "Image.h"
#include "PUIActiveRangeHandler.h"
#include "PUITextAttachmentType.h"
#include "PliroExpandedURL.h"
#include "View.h"
#include "ViewController.h"

#include <QDesktopServices>
#include <QDir>
#include <QObject>
#include <QUrl>

#include "UrlRecorder.h"

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Range;
using foundation::Rect;

namespace {

struct Click {
    QString text;
    int flavor;
};

// A controller that also takes clicks on active ranges. The tests place it at different spots of
// the controller chain and the view tree, and a filled or empty clicks list then tells where a
// click was delivered.
class HandlerController : public toolkit::ViewController, public PUIActiveRangeHandler {
public:
    std::vector<Click> clicks;
    void textRendererDidClickActiveRange(PUIAttributedTextRenderer &renderer,
                                         const std::shared_ptr<toolkit::ActiveRange> &range) override {
        // The text is cut out of the built string with the range itself, so a range with a wrong
        // offset shows up as a wrong text and not just as a wrong number.
        const Range r = range->rangeValue();
        clicks.push_back(
            {renderer.attributedString()->string().mid(r.location, r.length), range->rangeFlavor()});
    }
};

// One mention, one topic, one short link and plain words at both ends, so a click can land on each
// kind of range and also on nothing. pointOf() looks for the first match, so each needle has to be
// unique in here.
const QString kText = QStringLiteral("hi @bob see #topic# and http://t.pliro.example/abc1 end");

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        view = std::make_shared<toolkit::View>();
        view->setFrame(Rect(0, 0, 400, 80));
        cellController = std::make_shared<toolkit::ViewController>();
        cellController->setView(view);
        text = std::make_shared<PUIAttributedText>(kText);
        text->setFont(toolkit::Font::systemFont(13));
        text->setParseOptions(PUIAttributedText::kStatusParseOptions);
        renderer = PUIAttributedTextRenderer::create();
        renderer->setView(view);
        // View and renderer have the same frame at the origin. That lets a point measured by the
        // renderer serve as an event's window location without conversion; moving either frame
        // would put the clicks in pointOf() off target.
        renderer->setFrame(Rect(0, 0, 400, 80));
        renderer->setAttributedText(text);
    }
    void TearDown() override {
        // Hook and current event are static and would outlive the fixture. A hook left behind
        // could still refer to locals of a finished test.
        PUIAttributedTextRenderer::setVideoPlayerStartLoad(nullptr);
        toolkit::Event::setCurrentEvent(nullptr);
    }
    // The middle of the first character of `needle`.
    Point pointOf(const QString &needle) {
        // Searches the built string, not kText: attachments replace several characters by one, so
        // positions after an emoticon or a link token differ between the two.
        const qsizetype at = renderer->attributedString()->string().indexOf(needle);
        EXPECT_GE(at, 0) << needle.toStdString();
        const auto rects = renderer->rectsForCharacterRange(Range(at, 1));
        EXPECT_FALSE(rects.empty());
        return rects.empty() ? Point() : Point(rects[0].midX(), rects[0].midY());
    }
    // A press and a release where real ones go: through the current event.
    void click(Point down, Point up) {
        auto press = std::make_shared<toolkit::Event>(toolkit::EventType::LeftMouseDown);
        press->setLocationInWindow(down);
        // The current event is set before each handler runs, because the renderer may look there
        // as well as at its argument. Both have to be the same object for the pointer comparison
        // with lastRelease to hold.
        toolkit::Event::setCurrentEvent(press);
        renderer->mouseDown(*press);
        auto release = std::make_shared<toolkit::Event>(toolkit::EventType::LeftMouseUp);
        release->setLocationInWindow(up);
        toolkit::Event::setCurrentEvent(release);
        lastRelease = release;
        renderer->mouseUp(*release);
    }
    QImage render() {
        // At scale 1.0 one point is one pixel, which the pixel positions computed from frames rely
        // on.
        toolkit::BitmapContext bitmap({400, 80}, 1.0, false);
        renderer->drawInContext(bitmap.context());
        return bitmap.finish();
    }

    std::shared_ptr<toolkit::View> view;
    std::shared_ptr<toolkit::ViewController> cellController;
    PUIAttributedTextRef text;
    PUIAttributedTextRendererRef renderer;
    std::shared_ptr<toolkit::Event> lastRelease;
};

} // namespace

TEST_F(RendererTest, AClickOnARangeReachesTheFirstHandlerUpTheChainOnce) {
    // The cell's own controller does not handle clicks; its parent's parent does, and so does
    // the one above, which must never hear of it.
    auto middle = std::make_shared<toolkit::ViewController>();
    auto screen = std::make_shared<HandlerController>();
    auto top = std::make_shared<HandlerController>();
    // The chain is cell, middle, screen, top. Only the last two can take a click, so delivery has
    // to walk past two controllers and then stop at screen.
    cellController->setParentViewController(middle);
    middle->setParentViewController(screen);
    screen->setParentViewController(top);

    click(pointOf("@bob"), pointOf("@bob"));
    click(pointOf("#topic#"), pointOf("#topic#"));
    // Pressed on the mention, released on plain text: no click.
    click(pointOf("@bob"), pointOf("end"));

    ASSERT_EQ(screen->clicks.size(), 2u);
    EXPECT_EQ(screen->clicks[0].text, "@bob");
    EXPECT_EQ(screen->clicks[0].flavor, 3);
    EXPECT_EQ(screen->clicks[1].text, "#topic#");
    EXPECT_EQ(screen->clicks[1].flavor, 5);
    EXPECT_TRUE(top->clicks.empty());
    // The third release produced no click but is still remembered as the last mouse-up, so the
    // event is stored whether or not a range was hit.
    EXPECT_EQ(renderer->lastMouseUpEvent(), lastRelease);
}

TEST_F(RendererTest, WithoutAHandlerAClickDoesNothing) {
    // Handlers off the controller chain, where a wrong delivery would land: the
    // controller of the view the cell sits in, and that of a view inside the cell.
    auto outerView = std::make_shared<toolkit::View>();
    outerView->setFrame(Rect(0, 0, 400, 80));
    auto outer = std::make_shared<HandlerController>();
    outer->setView(outerView);
    // The view tree becomes outerView, view, innerView, with a recording controller on both the
    // outer and the inner one. Neither is a parent of cellController, so a search by views instead
    // of controllers would fill one of their lists.
    outerView->addSubview(view);
    auto innerView = std::make_shared<toolkit::View>();
    innerView->setFrame(Rect(0, 0, 400, 80));
    auto inner = std::make_shared<HandlerController>();
    inner->setView(innerView);
    view->addSubview(innerView);
    auto parent = std::make_shared<toolkit::ViewController>();
    cellController->setParentViewController(parent);
    UrlRecorder web;
    QDesktopServices::setUrlHandler("http", &web, "open");

    click(pointOf("@bob"), pointOf("@bob")); // reaches nobody, and must not crash
    click(pointOf("#topic#"), pointOf("#topic#"));
    // The handler table belongs to the process and holds a pointer to the local recorder, so it
    // must be cleared before web goes out of scope.
    QDesktopServices::unsetUrlHandler("http");

    EXPECT_TRUE(outer->clicks.empty());
    EXPECT_TRUE(inner->clicks.empty());
    EXPECT_TRUE(web.opened.isEmpty());
    // The press highlights the range; the release has to clear that highlight even though nobody
    // took the click.
    EXPECT_FALSE(renderer->highlightedRange());
    EXPECT_EQ(renderer->lastMouseUpEvent(), lastRelease);
}

TEST_F(RendererTest, DrawingPicksUpAChangedTextAndSameObjectChangesNothing) {
    const auto before = renderer->attributedString();
    // Comparing the shared pointers, not the contents, proves that setting the same object again
    // did not build a second string.
    renderer->setAttributedText(text);
    EXPECT_EQ(renderer->attributedString(), before);

    text->setPlainText(QStringLiteral("another @text"));
    EXPECT_EQ(renderer->attributedString(), before); // no call from the cell...
    render();                                        // ...the next drawing shows it
    EXPECT_EQ(renderer->attributedString()->string(), "another @text");
}

TEST_F(RendererTest, AnUnexpandedLinkButtonDrawsTheNormalBackgroundAndPressedTheHighlightedOne) {
    // Flat pictures under the four names tell which background was drawn.
    const std::pair<QString, QColor> pictures[] = {
        {PUIAttributedTextRenderer::kNormalBackground, QColor(255, 0, 0)},
        {PUIAttributedTextRenderer::kVideoBackground, QColor(0, 255, 0)},
        {PUIAttributedTextRenderer::kNormalHighlightedBackground, QColor(0, 0, 255)},
        {PUIAttributedTextRenderer::kVideoHighlightedBackground, QColor(255, 255, 0)},
    };
    for (const auto &[name, colour] : pictures) {
        QImage flat(68, 16, QImage::Format_ARGB32_Premultiplied);
        flat.fill(colour);
        toolkit::Image::registerNamed(name, std::make_shared<toolkit::Image>(flat));
    }
    // The token's frame is worked out while drawing, so one drawing has to come before
    // derivedFrame() is read.
    render();
    toolkit::TextAttachmentRef token;
    for (const auto &[index, a] : renderer->attributedString()->attachments())
        if (PUITextAttachmentType::attachmentType(*a) == PUITextAttachmentType::LinkToken) token = a;
    ASSERT_TRUE(token);
    const Rect f = token->derivedFrame();
    EXPECT_EQ(f.width(), 68);
    EXPECT_EQ(f.height(), 16);
    // A corner of the button, clear of the title (y up in the view, down in the image).
    const QPoint corner(int(f.minX()) + 2, 80 - int(f.maxY()) + 2);
    // The row is 80 - maxY + 2. For a button whose top edge is at y = 60 that is row 22, two
    // pixels below the edge in the image.
    EXPECT_EQ(render().pixelColor(corner).rgb(), QColor(255, 0, 0).rgb());

    auto press = std::make_shared<toolkit::Event>(toolkit::EventType::LeftMouseDown);
    press->setLocationInWindow(Point(f.midX(), f.midY()));
    // There is a press but no release, so the button is still held down when the next drawing
    // picks its background.
    ASSERT_TRUE(renderer->mouseDown(*press));
    const QImage pressed = render();
    EXPECT_EQ(pressed.pixelColor(corner).rgb(), QColor(0, 0, 255).rgb());
    pressed.save(QDir(QString::fromUtf8(::testing::TempDir().c_str())).filePath("renderer-pressed-link.png"));
    for (const auto &p : pictures)
        toolkit::Image::registerNamed(p.first, nullptr);
}

TEST(RendererVideoHook, TheDefaultOpensTheShortLinkAndNothingWithoutALongURL) {
    UrlRecorder web;
    QDesktopServices::setUrlHandler("http", &web, "open");
    auto renderer = PUIAttributedTextRenderer::create();
    auto url = std::make_shared<PliroExpandedURL>();
    url->setShortURL("http://t.pliro.example/v1");
    renderer->playVideoForExpandedURL(url, url->shortURL());
    EXPECT_TRUE(web.opened.isEmpty()); // no long URL

    // With a long URL present the link counts as expanded enough to play, yet what gets opened is
    // the short URL passed in.
    url->setOriginalURL("http://video.example/watch/1");
    renderer->playVideoForExpandedURL(url, url->shortURL());
    EXPECT_EQ(web.opened, QStringList{"http://t.pliro.example/v1"});

    // An installed hook gets the last mouse-up, the view and the link instead.
    auto view = std::make_shared<toolkit::View>();
    renderer->setView(view);
    auto release = std::make_shared<toolkit::Event>(toolkit::EventType::LeftMouseUp);
    renderer->setLastMouseUpEvent(release);
    int calls = 0;
    PUIAttributedTextRenderer::setVideoPlayerStartLoad(
        [&](const auto &event, const auto &inView, const auto &link) {
            ++calls;
            EXPECT_EQ(event, release);
            EXPECT_EQ(inView, view);
            EXPECT_EQ(link, url);
        });
    renderer->playVideoForExpandedURL(url, url->shortURL());
    EXPECT_EQ(calls, 1);
    // The count stays at 1 from the earlier call: the hook replaces the default opening and does
    // not run in addition to it.
    EXPECT_EQ(web.opened.size(), 1);
    // The lambda captures locals by reference, so it has to be removed before this test returns.
    PUIAttributedTextRenderer::setVideoPlayerStartLoad(nullptr);
    QDesktopServices::unsetUrlHandler("http");
}
