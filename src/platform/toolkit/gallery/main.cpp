// toolkit-gallery: one window of sample views, buttons, labels, spinners, a
// sheet and a few animations. With --screenshot FILE it renders the window
// offscreen into a PNG and exits.

#include "Animator.h"
#include "BasicAnimation.h"
#include "Button.h"
#include "Dispatch.h"
#include "DrawingContext.h"
#include "ImageView.h"
#include "Label.h"
#include "Path.h"
#include "PlatformSelection.h"
#include "Spinner.h"
#include "SpringAnimation.h"
#include "StringDrawing.h"
#include "ViewAnimation.h"
#include "Window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

using namespace toolkit;
using foundation::Point;
using foundation::Rect;
using foundation::Size;

namespace {

// A button background drawn in code: a rounded, vertically shaded capsule.
ImageRef buttonBackground(bool pressed) {
    // The caps of 7 and 12 put the stretched part in the middle of the 15 by 24 image, clear of
    // the corners of radius 4, so the ends keep their shape at any button width.
    return Image::draw(Size(15, 24), 2.0,
                       [pressed](DrawingContext &ctx, const Rect &r) {
                           // Half of the stroke falls outside the path, and the inset of 0.5
                           // leaves room for it within the image.
                           const Path outline = Path::roundedRect(r.insetBy(0.5, 0.5), 4);
                           ctx.drawAngleGradient(outline,
                                                 pressed ? QColor(150, 150, 150) : QColor(205, 205, 205),
                                                 pressed ? QColor(190, 190, 190) : QColor(250, 250, 250), 90);
                           ctx.setStrokeColor(QColor(120, 120, 120));
                           ctx.strokePath(outline);
                       })
        ->stretchable(7, 12);
}

std::shared_ptr<Label> label(const QString &text, const Rect &frame, double size, const QColor &color) {
    auto l = std::make_shared<Label>(frame);
    l->setText(text);
    l->setFont(Font::systemFont(size));
    l->setTextColor(color);
    return l;
}

} // namespace

int main(int argc, char **argv) {
    // The arguments are scanned by hand because the platform has to be chosen before QApplication
    // is constructed, while the parser below runs only after it.
    const bool wantsScreenshot = [&] {
        for (int i = 1; i < argc; ++i)
            if (QByteArray(argv[i]) == "--screenshot") return true;
        return false;
    }();
    if (wantsScreenshot)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else
        PlatformSelection::preferXcb();
    QApplication app(argc, argv);
    // Background drawing ends before the application object and the statics go.
    struct EndBackgroundWork {
        // Locals are destroyed in reverse order. This one is declared after `app` and before the
        // windows, so the windows go first, then the background work, then the application.
        ~EndBackgroundWork() { foundation::dispatch::shutdown(); }
    } endBackgroundWork;
    QApplication::setApplicationName(QStringLiteral("toolkit-gallery"));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption shot(QStringLiteral("screenshot"),
                            QStringLiteral("Render the window into a PNG file."), QStringLiteral("file"));
    parser.addOption(shot);
    // Prints the help or reports an unknown option and ends the program itself in those cases.
    parser.process(app);

    auto window =
        Window::create(Rect(200, 200, 480, 320), Window::Titled | Window::Closable | Window::Resizable);
    window->setTitle(QStringLiteral("Toolkit gallery"));
    auto root = window->rootView();
    root->setBackgroundColor(QColor(236, 236, 236));

    // A toolbar strip at the top, kept there by its layout closure.
    auto toolbar = std::make_shared<View>();
    // Gives the frame in the superview's coordinates, with y up. In a root 320 high the strip
    // starts at 320 - 36 = 284. The closure reads the superview, so it can only run while the
    // toolbar has one.
    toolbar->setLayoutClosure([](View &v) {
        const Rect b = v.superview()->bounds();
        return Rect(0, b.height() - 36, b.width(), 36);
    });
    toolbar->setDrawingClosure([](View &, DrawingContext &ctx, const Rect &) {
        const Rect b = ctx.clipBoundingBox();
        // The gradient runs over the toolbar's height of 36 and has to change along with the
        // layout closure. The line drawn after it lies on top, along the bottom edge.
        ctx.drawLinearGradient(QColor(168, 168, 168), QColor(230, 230, 230), Point(0, 0), Point(0, 36));
        ctx.fillRect(Rect(0, 0, b.maxX(), 1), QColor(104, 104, 104));
    });
    root->addSubview(toolbar);
    auto title = label(QStringLiteral("A rather long toolbar title that is shortened in the middle"), Rect(),
                       14, QColor(77, 77, 77));
    title->setAlignment(TextAlignment::Center);
    title->setLineBreakMode(LineBreakMode::TruncateMiddle);
    // The title covers most of the toolbar. Without interaction it lets presses through to the
    // toolbar, which moves the window when dragged.
    title->setUserInteractionEnabled(false);
    TextStyle ts = title->style();
    ts.shadowColor = Qt::white;
    // `ts` is a copy, so the shadow colour takes effect only once the style is set again.
    title->setStyle(ts);
    // Leaves 60 free on each side, so a toolbar 480 wide gives the title 360.
    title->setLayoutClosure([](View &v) { return v.superview()->bounds().insetBy(60, 0); });
    toolbar->addSubview(title);
    toolbar->setMovesWindowWhenDragged(true);

    // Buttons.
    auto button = std::make_shared<Button>(Rect(20, 220, 0, 24));
    button->setBackgroundImage(buttonBackground(false));
    button->setBackgroundImage(buttonBackground(true), Control::Highlighted);
    button->setTitle(QStringLiteral("Show sheet"));
    button->setTitleColor(QColor(77, 77, 77));
    button->setTitleShadowColor(Qt::white);
    button->setTitleFont(Font::systemFont(12));
    button->setTitleEdgeInsets(foundation::EdgeInsets(0, 10, 0, 10));
    // The button starts with width 0 and takes its width from the title, so the title, font and
    // insets must be set before this. The frame set next keeps that width and fixes the origin and
    // the height of 24.
    button->sizeToFit();
    button->setFrame(Rect(20, 220, button->frame().width(), 24));
    button->setCrossfadeDuration(0.15);
    root->addSubview(button);

    auto animateButton = std::make_shared<Button>(Rect(140, 220, 0, 24));
    animateButton->setBackgroundImage(buttonBackground(false));
    animateButton->setBackgroundImage(buttonBackground(true), Control::Highlighted);
    animateButton->setTitle(QStringLiteral("Animate"));
    animateButton->setTitleColor(QColor(77, 77, 77));
    animateButton->setTitleFont(Font::systemFont(12));
    animateButton->setTitleEdgeInsets(foundation::EdgeInsets(0, 10, 0, 10));
    animateButton->sizeToFit();
    animateButton->setFrame(Rect(140, 220, animateButton->frame().width(), 24));
    root->addSubview(animateButton);

    // Views with corner radius, clipping, opacity and a transform.
    auto card = std::make_shared<View>(Rect(20, 40, 200, 150));
    card->setBackgroundColor(Qt::white);
    card->layer().setCornerRadius(8);
    // Clipping is what cuts the stripe and the label at the rounded corners.
    card->setClipsToBounds(true);
    root->addSubview(card);
    auto stripe = std::make_shared<View>(Rect(-20, 100, 240, 20));
    stripe->setBackgroundColor(QColor(31, 134, 255));
    // The stripe is 240 long and centred on a card 200 wide. Turned by 0.2 radians it still
    // reaches about 117 to each side of the centre, past the card's 100, so its ends stay out of
    // sight.
    stripe->setTransform(Transform::rotation(0.2));
    card->addSubview(stripe);
    card->addSubview(label(
        QStringLiteral("Labels wrap and truncate; this card clips its subviews to its rounded corners."),
        Rect(10, 20, 180, 60), 12, QColor(64, 64, 64)));
    // The cast relies on the label being the subview added last, so nothing may be added to the
    // card between these two statements.
    std::static_pointer_cast<Label>(card->subviews().back())->setLineBreakMode(LineBreakMode::WordWrap);

    auto bubble = std::make_shared<View>(Rect(250, 60, 90, 90));
    bubble->setDrawingClosure([](View &v, DrawingContext &ctx, const Rect &) {
        // The shadow applies to what is drawn after it, so it has to be set before the fill. The
        // inset of 8 leaves room for its offset of 3 and blur of 4.
        ctx.setShadow(Point(0, -3), 4, QColor(0, 0, 0, 120));
        ctx.setFillColor(QColor(255, 204, 0));
        ctx.fillEllipse(v.bounds().insetBy(8, 8));
    });
    root->addSubview(bubble);

    auto spinner = std::make_shared<Spinner>(Rect(370, 90, 24, 24));
    root->addSubview(spinner);
    spinner->startAnimating();
    root->addSubview(label(QStringLiteral("Loading"), Rect(400, 92, 70, 20), 12, QColor(90, 90, 90)));

    auto picture = std::make_shared<ImageView>(Rect(360, 150, 100, 50));
    picture->setImage(Image::draw(Size(40, 40), 2.0, [](DrawingContext &ctx, const Rect &r) {
                          ctx.drawAngleGradient(Path::rect(r), QColor(255, 90, 90), QColor(90, 90, 255), 45);
                      })->rounded(8));
    root->addSubview(picture);

    // The sheet: a small window hanging from the toolbar's bottom edge.
    auto sheet = Window::create(Rect(0, 0, 280, 120), Window::Borderless);
    // `sheet` stays owned by main, so the same window can be shown again after each endSheet.
    sheet->rootView()->setBackgroundColor(QColor(248, 248, 248));
    sheet->rootView()->addSubview(
        label(QStringLiteral("Please Enter:"), Rect(16, 84, 248, 20), 13, Qt::black));
    auto close = std::make_shared<Button>(Rect(168, 16, 100, 24));
    close->setBackgroundImage(buttonBackground(false));
    close->setBackgroundImage(buttonBackground(true), Control::Highlighted);
    close->setTitle(QStringLiteral("Done"));
    close->setTitleColor(Qt::black);
    sheet->rootView()->addSubview(close);
    std::weak_ptr<Window> weakWindow = window, weakSheet = sheet;
    // The sheet owns this button through its view tree, so capturing the sheet strongly would form
    // a cycle that keeps it alive for good. The same holds for `window` and the "Show sheet"
    // button.
    close->addAction([weakWindow, weakSheet](Control &) {
        if (auto w = weakWindow.lock()) w->endSheet(weakSheet.lock());
    });
    button->addAction([weakWindow, weakSheet, toolbar](Control &) {
        auto w = weakWindow.lock();
        // A second press while a sheet is attached does nothing.
        if (!w || w->attachedSheet()) return;
        // A rectangle of zero height at the toolbar's lower edge serves as the line to hang from.
        // The sheet is centred on it, so one 280 wide in a window 480 wide starts at x = 100.
        w->beginSheetAtRect(weakSheet.lock(),
                            Rect(0, toolbar->frame().minY(), w->rootView()->bounds().width(), 0));
    });

    // Animations: a view animation of the card and a spring on the bubble's scale.
    animateButton->addAction([card, bubble](Control &) {
        const Rect f = card->frame();
        // The completion runs after this action has returned, so it holds its own copies of `card`
        // and `f`. It moves the card back down by the 10 it rose.
        ViewAnimation::animate(
            0.3, [&] { card->setFrame(f.offsetBy(0, 10)); },
            [card, f](bool) { ViewAnimation::animate(0.3, [&] { card->setFrame(f); }); });
        // The bubble jumps to 0.3 of its size at once, and the spring then brings it back to full
        // scale.
        bubble->layer().setTransform(Transform::scale(0.3, 0.3));
        Animator::shared().addAnimation(
            SpringAnimation::make(AnimatableProperty::layerScaleXY(), {1, 1}, 18, 14), bubble->layerRef(),
            QStringLiteral("pop"));
    });

    if (parser.isSet(shot)) {
        window->makeKeyAndOrderFront();
        // The host view renders the window directly, so the event loop is never started for a
        // screenshot.
        const QImage img = window->hostView()->renderImage(1.0);
        QSaveFile out(parser.value(shot));
        // QSaveFile replaces the target only in commit(), which is reached only after a successful
        // save. A failure therefore leaves an earlier file as it was, and the program returns 1.
        if (!out.open(QIODevice::WriteOnly) || !img.save(&out, "PNG") || !out.commit()) {
            std::fprintf(stderr, "toolkit-gallery: cannot write %s\n", qPrintable(parser.value(shot)));
            return 1;
        }
        return 0;
    }
    window->makeKeyAndOrderFront();
    // By Qt's default the loop ends when the last visible window is closed.
    return app.exec();
}
