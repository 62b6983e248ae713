/*
 * Checks buttons, labels, fonts, images, windows, sheets, text measuring and menu lines through
 * their public calls. Drawing is judged by rendering into a QImage and reading single pixels back,
 * with positions given y up where pixelUp is used. Key state is driven by calling
 * widgetActivationChanged directly, which stands for the window losing activation. The tests that
 * depend on time derive from VirtualTimeTest and move its clock with advance(), so they check
 * values at chosen moments.
 */
#include "BasicAnimation.h"
#include "Button.h"
#include "ContextMenuPresenter.h"
#include "DrawingContext.h"
#include "Font.h"
#include "Image.h"
#include "ImageView.h"
#include "Label.h"
#include "NotificationCenter.h"
#include "Spinner.h"
#include "StringDrawing.h"
#include "TextUtils.h"
#include "ToolkitTestSupport.h"
#include "Window.h"

#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <thread>

using namespace toolkit;
using namespace toolkittest;
using foundation::Rect;
using foundation::Size;

namespace {

// Each call makes a new Image, so comparing two ImageRefs compares identity and not pixels: two
// pictures of the same colour still count as different. The small default size is enough where
// only the identity or a filled area matters.
ImageRef solid(const QColor &c, int w = 4, int h = 4) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(c);
    return std::make_shared<Image>(img);
}

// Looks values up by combinations that were never set themselves. Highlighted | Hovered finds the
// Highlighted picture because Hovered has none, while Disabled has no value at all and ends at the
// Normal one. The fallback runs only towards Normal: the NotKey image is not used for Normal,
// which answers nullptr.
TEST(ButtonTest, PerStateValuesFallBackToTheStrongestBitThenNormal) {
    auto b = std::make_shared<Button>(Rect(0, 0, 40, 20));
    auto normal = solid(Qt::red), pressed = solid(Qt::green), notKey = solid(Qt::blue);
    b->setBackgroundImage(normal);
    b->setBackgroundImage(pressed, Control::Highlighted);
    b->setImage(notKey, Control::NotKey);
    b->setTitle("OK");
    b->setTitle("Pressed", Control::Highlighted);
    EXPECT_EQ(b->backgroundImage(Control::Normal), normal);
    EXPECT_EQ(b->backgroundImage(Control::Highlighted | Control::Hovered), pressed);
    EXPECT_EQ(b->backgroundImage(Control::Disabled), normal);
    EXPECT_EQ(b->image(Control::NotKey | Control::Highlighted), notKey);
    EXPECT_EQ(b->image(Control::Normal), nullptr);
    EXPECT_EQ(b->title(Control::Selected), "OK");
    EXPECT_EQ(b->title(Control::Highlighted), "Pressed");
}

// The button fills the 60 × 40 window, so the sampled pixel (30, 20) is its centre and the 4 × 4
// picture must have been spread over the whole button to show there. The window has to be key
// before the first rendering, because a button in a window that is not key is drawn dimmed.
TEST(ButtonTest, DrawsItsStateAndDimsWhenTheWindowIsNotKey) {
    auto window = Window::create(Rect(0, 0, 60, 40), Window::Borderless);
    auto b = std::make_shared<Button>(Rect(0, 0, 60, 40));
    b->setBackgroundImage(solid(Qt::red));
    b->setBackgroundImage(solid(Qt::green), Control::Highlighted);
    window->rootView()->addSubview(b);
    window->makeKeyAndOrderFront();
    ASSERT_TRUE(window->isKeyWindow());
    QImage img = window->hostView()->renderImage();
    EXPECT_TRUE(isColor(pixelUp(img, 30, 20), 255, 0, 0));
    EXPECT_EQ(pixelUp(img, 30, 20).alpha(), 255);
    b->setHighlighted(true);
    img = window->hostView()->renderImage();
    EXPECT_TRUE(isColor(pixelUp(img, 30, 20), 0, 255, 0));
    b->setHighlighted(false);
    window->widgetActivationChanged(false); // the window loses key state
    EXPECT_TRUE(b->state() & Control::NotKey);
    img = window->hostView()->renderImage();
    // Dimming halves the opacity: 255 / 2 is about 128, and the tolerance of 2 leaves room for
    // rounding in premultiplied pixels.
    EXPECT_NEAR(pixelUp(img, 30, 20).alpha(), 128, 2);
    window->orderOut();
}

// The second and fourth insets are the left and right ones, so the width grows by 10 + 10 = 20 and
// the height stays that of the text. The expected size is measured with the same font as the
// title; another font would make the exact comparison fail.
TEST(ButtonTest, SizeToFitCoversTitleAndInsets) {
    auto b = std::make_shared<Button>();
    b->setTitleFont(Font::systemFont(12));
    b->setTitle("Follow");
    b->setTitleEdgeInsets(foundation::EdgeInsets(0, 10, 0, 10));
    b->sizeToFit();
    const Size text = StringDrawing::size("Follow", Font::systemFont(12));
    EXPECT_EQ(b->frame().width(), text.width + 20);
    EXPECT_EQ(b->frame().height(), text.height);
}

TEST(ButtonTest, StretchableBackgroundKeepsItsCaps) {
    // A 15 × 24 picture: a 7-point red left cap, one green column, the rest blue.
    QImage pic(15, 24, QImage::Format_ARGB32_Premultiplied);
    pic.fill(Qt::blue);
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 7; ++x)
            pic.setPixelColor(x, y, Qt::red);
        pic.setPixelColor(7, y, Qt::green);
    }
    // The caps are 7 points on the left and 12 at the top. With one column between them to
    // stretch, the right cap is 15 - 7 - 1 = 7 points wide.
    auto stretch = std::make_shared<Image>(pic)->stretchable(7, 12);
    // At 100 points wide both side caps keep their 7 points and the green column fills the 86
    // between them, from x = 7 to x = 93. The samples at 3, 50 and 96 therefore fall in the left
    // cap, the middle and the right cap.
    auto drawn = Image::draw(Size(100, 24), 1.0,
                             [&](DrawingContext &ctx, const Rect &r) { stretch->drawInRect(ctx, r); });
    const QImage &q = drawn->qimage();
    EXPECT_TRUE(isColor(pixelUp(q, 3, 12), 255, 0, 0));
    EXPECT_TRUE(isColor(pixelUp(q, 50, 12), 0, 255, 0)); // the middle column stretched
    EXPECT_TRUE(isColor(pixelUp(q, 96, 12), 0, 0, 255));
}

TEST(LabelTest, MeasuresAndTruncatesInTheMiddle) {
    TextStyle style;
    style.font = Font::systemFont(14);
    style.lineBreak = LineBreakMode::TruncateMiddle;
    const QString longText = "A rather long title that does not fit";
    // The text is far wider than 80 points, so the cut must happen. Truncating in the middle keeps
    // the first and the last letter and puts U+2026 between them.
    const QString shown = StringDrawing::truncated(longText, style, 80);
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith('A'));
    EXPECT_TRUE(shown.endsWith('t'));
    auto label = std::make_shared<Label>();
    label->setText("Hello");
    label->setFont(Font::systemFont(14));
    const Size s = label->sizeThatFits(Size(1000, 1000));
    EXPECT_GT(s.width, 20);
    EXPECT_LE(s.height, 25);
    // Only a new text is drawn again.
    label->displayIfNeeded();
    // The display call before this cleared the flag that the first text and font had raised.
    // Without it the label would still need display here for that older reason, and the check for
    // an equal text would say nothing.
    label->setText("Hello");
    EXPECT_FALSE(label->needsDisplay());
    label->setText("Hello!");
    EXPECT_TRUE(label->needsDisplay());
    // Wrapping grows the height.
    TextStyle wrap;
    wrap.font = Font::systemFont(12);
    // The height of 0 in the offered size does not limit the result: only the width of 100 wraps
    // the text, and the measured height may grow past two lines.
    EXPECT_GT(StringDrawing::size(longText + " " + longText, wrap, Size(100, 0)).height,
              wrap.font.lineHeight() * 2);
}

// Depends on the Noto fonts being installed. Each listed name must give a font of the Noto Sans
// family, whether it is spelled with a space, without one or with a weight after a hyphen.
TEST(FontTest, NamedFontsMapToInstalledFacesWithoutFallback) {
    for (const char *name : {"HelveticaNeue", "HelveticaNeue-Light", "HelveticaNeue-Medium",
                             "HelveticaNeue-Bold", "Helvetica Neue", "Helvetica", "Helvetica-Bold"}) {
        auto f = Font::named(name, 14);
        ASSERT_TRUE(f) << name;
        EXPECT_EQ(f->qfont().family(), "Noto Sans") << name;
        EXPECT_EQ(f->pointSize(), 14);
        EXPECT_GT(f->ascender(), 0);
        // Descenders are negative, as distances below the baseline, so a line's height needs the
        // descender subtracted from the ascender and not added.
        EXPECT_LT(f->descender(), 0);
    }
    EXPECT_EQ(Font::named("HelveticaNeue-Bold", 12)->qfont().weight(), QFont::Bold);
    EXPECT_EQ(Font::named("AppleColorEmoji", 12)->qfont().family(), "Noto Color Emoji");
    EXPECT_FALSE(Font::named("Helvetica Neue-Bold", 12)); // not in the table
    // QFont tries its families in order, so listing the CJK face lets the system font show
    // characters that the first family lacks.
    EXPECT_TRUE(Font::systemFont(12).qfont().families().contains("Noto Sans CJK SC"));
}

TEST(ImageTest, NamedImagesFromFilesFromTwoThreadsAreOneObject) {
    QTemporaryDir dir;
    QImage pic(6, 4, QImage::Format_ARGB32_Premultiplied);
    pic.fill(Qt::red);
    QDir().mkpath(dir.path() + "/PUIProgressHUD.bundle");
    ASSERT_TRUE(pic.save(dir.path() + "/PUIProgressHUD.bundle/success.png"));
    ASSERT_TRUE(pic.save(dir.path() + "/twin@2x.png"));
    // The path is added before the threads start, since both lookups need it to find the files.
    Image::addSearchPath(dir.path());
    ImageRef a, b;
    // The two threads ask for the same file, once with its extension and once without. Each writes
    // its own variable, and both are joined before a or b is read.
    std::thread t1([&] { a = Image::named("PUIProgressHUD.bundle/success.png"); });
    std::thread t2([&] { b = Image::named("PUIProgressHUD.bundle/success"); });
    t1.join();
    t2.join();
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(Image::named("PUIProgressHUD.bundle/success.png"), a);
    EXPECT_EQ(a->size(), Size(6, 4));
    auto twin = Image::named("twin.png");
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->scale(), 2.0);
    EXPECT_EQ(twin->size(), Size(3, 2));
    EXPECT_EQ(Image::named("missing.png"), nullptr);
    EXPECT_EQ(Image::named("../etc/passwd"), nullptr);
}

TEST(ImageTest, CropThumbnailRoundAndPng) {
    // Bottom half red, top half blue (y up).
    QImage pic(10, 20, QImage::Format_ARGB32_Premultiplied);
    pic.fill(Qt::blue);
    for (int y = 10; y < 20; ++y)
        for (int x = 0; x < 10; ++x)
            pic.setPixelColor(x, y, Qt::red);
    Image img(pic);
    // The crop rectangle is y up, so y from 0 to 10 means the bottom half, which is rows 10 to 19
    // of the QImage. Reading the rectangle in Qt's direction would give blue.
    auto bottom = img.cropped(Rect(0, 0, 10, 10));
    ASSERT_TRUE(bottom);
    EXPECT_TRUE(isColor(bottom->qimage().pixelColor(5, 5), 255, 0, 0));
    // The largest centred square of the 10 × 20 picture is 10 × 10, which is then scaled down to 4
    // × 4 pixels.
    auto thumb = img.thumbnail(4);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->qimage().size(), QSize(4, 4)); // centre-cropped square
    // A radius of 10 on a 20 × 20 picture makes a full circle, so the corner pixel becomes
    // transparent and the centre stays opaque.
    auto round = solid(Qt::red, 20, 20)->rounded(10);
    EXPECT_EQ(round->qimage().pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(round->qimage().pixelColor(10, 10).alpha(), 255);
    const QByteArray png = img.pngData();
    ASSERT_FALSE(png.isEmpty());
    auto back = Image::fromData(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->qimage().size(), QSize(10, 20));
    // The offset is y up as well: -1 moves the shadow down, into the picture from its top edge.
    // Row 0 of the QImage is that edge, so it must be darker than row 10.
    auto shadowed = solid(Qt::white, 20, 20)->innerShadow(Qt::gray, Qt::black, foundation::Point(0, -1), 1);
    ASSERT_TRUE(shadowed);
    // The shadow falls inside from the top edge.
    EXPECT_LT(shadowed->qimage().pixelColor(10, 0).red(), shadowed->qimage().pixelColor(10, 10).red());
    // A picture Qt gave a pixel ratio of 2 (as it does "@2x" files) keeps its whole shape.
    QImage hiDpi(20, 20, QImage::Format_ARGB32_Premultiplied);
    hiDpi.fill(Qt::white);
    hiDpi.setDevicePixelRatio(2);
    Image twice(hiDpi, 2);
    // The scale is kept by the Image alone. Leaving the ratio in the QImage too would make Qt
    // treat the 20 pixels as 10 units when the picture is painted.
    EXPECT_EQ(twice.qimage().devicePixelRatio(), 1.0);
    for (const auto &made :
         {twice.innerShadow(Qt::gray, Qt::black, foundation::Point(0, -1), 1), twice.rounded(2)}) {
        ASSERT_TRUE(made);
        // Pixel (15, 15) lies outside the first 10 × 10 pixels, so it would stay transparent if
        // the result had been drawn at half its size.
        EXPECT_EQ(made->qimage().pixelColor(15, 15).alpha(), 255);
    }
}

class SpinnerTest : public VirtualTimeTest {};

TEST_F(SpinnerTest, TurnsOnTheClockAndHidesWhenStopped) {
    auto s = std::make_shared<Spinner>(Rect(0, 0, 20, 20));
    EXPECT_TRUE(s->isHidden());
    s->startAnimating();
    EXPECT_FALSE(s->isHidden());
    advance(0.25);
    EXPECT_EQ(s->phase(), 3);
    s->stopAnimating();
    EXPECT_TRUE(s->isHidden());
    // A whole further second leaves the phase at 3, which shows that stopping ends the ticking and
    // does not merely hide the view.
    advance(1);
    EXPECT_EQ(s->phase(), 3);
}

TEST(ImageViewTest, ShowsItsPictureAsLayerContents) {
    auto v = std::make_shared<ImageView>(Rect(0, 0, 8, 8));
    auto pic = solid(Qt::red, 8, 8);
    v->setImage(pic);
    v->displayIfNeeded();
    // The layer holds the very picture that was set, not a drawn copy of it. The view hands it
    // over when it is displayed, hence the displayIfNeeded call first.
    EXPECT_EQ(v->layer().contents(), pic);
    EXPECT_EQ(v->sizeThatFits(Size()), Size(8, 8));
}

TEST(WindowTest, FramesAreYUpAndSheetsHangFromTheirRectangle) {
    auto w = Window::create(Rect(100, 100, 400, 300), Window::Borderless);
    EXPECT_EQ(w->frame(), Rect(100, 100, 400, 300));
    w->setFrame(Rect(50, 60, 400, 300));
    EXPECT_EQ(w->frame(), Rect(50, 60, 400, 300));
    w->makeKeyAndOrderFront();
    auto sheet = Window::create(Rect(0, 0, 280, 120), Window::Borderless);
    // Starts at -1, so the 7 seen later can only have come through the callback.
    int ended = -1;
    // The rectangle is in the parent's y-up coordinates and has no height, so it is a line at y =
    // 250. The sheet's top edge hangs from it and its middle sits at the line's middle, x = 400 /
    // 2 = 200.
    w->beginSheetAtRect(sheet, Rect(0, 250, 400, 0), [&](int code) { ended = code; });
    EXPECT_EQ(w->attachedSheet(), sheet);
    const Rect sf = sheet->frame();
    const foundation::Point origin = w->hostView()->originOnScreen();
    EXPECT_DOUBLE_EQ(sf.midX(), origin.x + 200);
    EXPECT_DOUBLE_EQ(sf.maxY(), origin.y + 250);
    // Ending the sheet passes the code to the callback, detaches the sheet from its parent and
    // hides it.
    w->endSheet(sheet, 7);
    EXPECT_EQ(ended, 7);
    EXPECT_EQ(w->attachedSheet(), nullptr);
    EXPECT_FALSE(sheet->isVisible());
    w->orderOut();
}

TEST(WindowTest, NeverKeyWindowsTakeNoFocus) {
    auto w = Window::create(Rect(0, 0, 100, 100), Window::Borderless);
    w->setCanBecomeKey(false);
    w->setLevel(Window::Level::Floating);
    // Both flags are checked after both setters have run, so setting the level must not drop the
    // flag that refuses focus.
    EXPECT_TRUE(w->widget()->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(w->widget()->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->widget()->testAttribute(Qt::WA_ShowWithoutActivating));
    w->makeKeyAndOrderFront();
    EXPECT_FALSE(w->isKeyWindow());
    w->orderOut();
}

} // namespace

namespace {

TEST(WindowTest, KeyChangesNotifyAndRedrawTheViewsThatAskForIt) {
    auto w = Window::create(Rect(0, 0, 100, 100), Window::Borderless);
    auto v = std::make_shared<View>(Rect(0, 0, 10, 10));
    auto plain = std::make_shared<View>(Rect(0, 0, 10, 10));
    v->setRedrawsOnKeyWindowChange(true);
    w->rootView()->addSubview(v);
    w->rootView()->addSubview(plain);
    // Clears the need to display that both new views start with. Otherwise the plain view would
    // still report it after the window becomes key.
    w->hostView()->prepareForComposition();
    std::vector<QString> names;
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        QString(), w, [&](const foundation::Notification &n) {
            // Other notifications from this window are left out, so the comparison below holds
            // just the key changes in the order they were posted.
            if (n.name.contains("Key")) names.push_back(n.name);
        });
    w->makeKeyAndOrderFront();
    EXPECT_TRUE(v->needsDisplay());
    EXPECT_FALSE(plain->needsDisplay());
    w->widgetActivationChanged(false);
    EXPECT_EQ(names,
              (std::vector<QString>{Window::DidBecomeKeyNotification, Window::DidResignKeyNotification}));
    w->orderOut();
}

class WindowAnimationTest : public VirtualTimeTest {};

TEST_F(WindowAnimationTest, TheEngineMovesAWindowsXOrigin) {
    auto w = Window::create(Rect(100, 100, 200, 100), Window::Borderless);
    // No start value is given, so the animation begins at the window's current x. Linear motion
    // from 100 to 300 over 0.2 seconds passes 200 at 0.1 seconds, and y is left alone.
    Animator::shared().addAnimation(
        BasicAnimation::make(AnimatableProperty::windowOriginX(), {300}, 0.2, AnimationCurve::Linear), w,
        "x");
    advance(0.1);
    EXPECT_NEAR(w->frame().x(), 200, 1);
    advance(0.1);
    EXPECT_EQ(w->frame().x(), 300);
    EXPECT_EQ(w->frame().y(), 100);
}

} // namespace

namespace {

// The inner scope ends the parent's life while its sheet is still attached. Qt deletes child
// widgets together with their parent, so the sheet's widget must be detached before the parent's
// widget goes, or the sheet would be left without one.
TEST(WindowTest, AWindowGoingAwayWithItsSheetAttachedLeavesTheSheetIntact) {
    auto sheet = Window::create(Rect(0, 0, 100, 50), Window::Borderless);
    {
        auto w = Window::create(Rect(0, 0, 300, 200), Window::Borderless);
        w->orderFront();
        w->beginSheet(sheet);
        ASSERT_EQ(sheet->sheetParent(), w);
    }
    EXPECT_EQ(sheet->sheetParent(), nullptr);
    EXPECT_EQ(sheet->widget()->parentWidget(), nullptr);
    sheet->orderFront(); // still usable
    EXPECT_TRUE(sheet->isVisible());
    sheet->orderOut();
}

TEST(WindowTest, SettingTheFrameItAnswersKeepsAShownWindowAsItIs) {
    auto w = Window::create(Rect(100, 100, 401, 200));
    w->orderFront();
    // This window is not borderless, so its frame may be larger than the rectangle it was created
    // with. The later checks compare with this value for that reason, and setting it again must
    // not add the decorations twice.
    const Rect before = w->frame(); // decorations included
    w->setFrame(before, false);
    EXPECT_EQ(w->frame(), before);
    w->setFrameOrigin(foundation::Point(150, 120));
    EXPECT_EQ(w->frame(), Rect(150, 120, before.width(), before.height()));
}

} // namespace

// A megabyte of text is measured and drawn as its bound, so measure and drawing agree.
TEST(StringDrawingTest, AHugeTextIsMeasuredAndDrawnAsItsBound) {
    QString huge;
    // Adds a line break after the first word and then after every eleventh one, so the text has
    // many lines as well as a great length.
    for (int i = 0; huge.size() < 1'000'000; ++i)
        huge += QStringLiteral("word%1 ").arg(i % 97) + (i % 11 == 0 ? QStringLiteral("\n") : QString());
    TextStyle wrap;
    wrap.font = Font::systemFont(12);
    EXPECT_EQ(StringDrawing::size(huge, wrap, Size(200, 0)),
              StringDrawing::size(foundation::boundedText(huge), wrap, Size(200, 0)));
    TextStyle line = wrap;
    line.lineBreak = LineBreakMode::TruncateTail;
    // A width of 1,000,000 leaves about 15 points for each of the 65,536 letters, more than a
    // 12-point x takes. The cut therefore comes from the length bound and not from the width, and
    // the extra 1 allowed below is the ellipsis.
    const QString shown = StringDrawing::truncated(QString(65'536, u'x'), line, 1e6);
    EXPECT_LE(shown.size(), foundation::kMaximumLineLength + 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
}

TEST(WindowTest, ATitleIsOneBoundedLine) {
    auto w = Window::create(Rect(0, 0, 200, 100));
    // Six characters repeated 200,000 times make 1,200,000, with a break in every repeat, so both
    // the length and the breaks must be dealt with.
    w->setTitle(QString(QStringLiteral("title\n")).repeated(200'000));
    EXPECT_LE(w->title().size(), foundation::kMaximumLineLength + 1);
    EXPECT_FALSE(w->title().contains(u'\n'));
    w->setTitle(QStringLiteral("Timeline"));
    EXPECT_EQ(w->title(), "Timeline");
}

// Before a menu shows, each of its lines and its submenus' becomes one bounded line
// that fits the screen; a menu is as wide as its widest line.
TEST(ContextMenuPresenterTest, MenuLinesAreBoundedLinesWithinTheScreen) {
    QMenu menu;
    QAction *plain = menu.addAction(QStringLiteral("Copy"));
    QAction *name =
        menu.addAction(QStringLiteral("@") + QString(65'536, u'n') + QStringLiteral(" is following you"));
    QAction *wide =
        menu.addAction(QString(300, QChar(0x6C49))); // 300 wide ideographs: within the units, not the screen
    QMenu *sub = menu.addMenu(QStringLiteral("More"));
    QAction *nested = sub->addAction(QString(QStringLiteral("line\n")).repeated(200'000));
    // One call on the outer menu also has to reach the action inside the submenu, which is checked
    // with the others below.
    ContextMenuPresenter::boundLines(menu);
    EXPECT_EQ(plain->text(), "Copy");
    const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
    for (QAction *a : {name, wide, nested}) {
        EXPECT_LE(a->text().size(), foundation::kMaximumLineLength + 1);
        EXPECT_FALSE(a->text().contains(u'\n'));
    }
    EXPECT_TRUE(name->text().startsWith(QStringLiteral("@nnn")));
    // A width check is needed besides the length check: 300 ideographs are few characters but can
    // be wider than the screen.
    EXPECT_LE(menu.sizeHint().width(), screen);
    EXPECT_LE(sub->sizeHint().width(), screen);
}
