/*
 * Builds the main window, keeps its frame between runs and paints its background. create()
 * constructs the window and then sets it up at initialFrame(), which reads back the text stored by
 * updateAutoSavedFrame() and moves that frame into a screen, or takes the default frame. Menus
 * reach the window by action name: validateMenuItem() sets the state of an item,
 * respondsToAction() says whether a name is known, and performAction() carries it out. An attached
 * sheet blocks closing, miniaturizing and zooming, both in the menu state and in the methods
 * themselves.
 */
#include "PliroMac2Window.h"

#include "KQComposeWindow.h"

#include "DrawingContext.h"
#include "HostView.h"
#include "Image.h"
#include "KQStatusCell.h"
#include "PMRootViewController.h"
#include "PMUserPreferences.h"
#include "Path.h"
#include "PliroForMacAppDelegate.h"
#include "QtGeometry.h"
#include "UserDefaults.h"

#include <QAction>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QUuid>
#include <QWindow>

#include <algorithm>
#include <cmath>

using foundation::Rect;

const QString PliroMac2Window::kFrameAutoSaveKey = QStringLiteral("PliroMac2WindowFrameAutoSave");

namespace {

// The key window's screen, else the primary one.
Rect mainVisibleFrame() {
    QScreen *s = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->screen() : nullptr;
    if (!s) s = QGuiApplication::primaryScreen();
    // Without a screen, 1280 by 800 stands in, so the frame computations still have an area to
    // work on.
    return s ? toolkit::QtGeometry::screenFromQt(QRectF(s->availableGeometry())) : Rect(0, 0, 1280, 800);
}

std::vector<Rect> visibleFrames() {
    std::vector<Rect> frames;
    for (QScreen *s : QGuiApplication::screens())
        frames.push_back(toolkit::QtGeometry::screenFromQt(QRectF(s->availableGeometry())));
    return frames;
}

// The side-bar strip: a dark slate band with a lighter edge at its right, drawn
// here rather than shipped as a file.
toolkit::ImageRef sidebarImage() {
    const QString name = QStringLiteral("sidebar.png");
    // The drawn image is registered under its name, so later calls find it here and do not draw
    // again. An image registered earlier under that name wins over the drawing.
    if (auto image = toolkit::Image::named(name)) return image;
    auto image =
        toolkit::Image::draw(foundation::Size(76, 40), 2.0, [](toolkit::DrawingContext &ctx, const Rect &r) {
            ctx.drawLinearGradient(QColor(58, 63, 71), QColor(44, 48, 54), foundation::Point(0, r.height()),
                                   foundation::Point(0, 0));
            ctx.fillRect(Rect(r.width() - 1, 0, 1, r.height()), QColor(255, 255, 255, 28));
        });
    toolkit::Image::registerNamed(name, image);
    return image;
}

} // namespace

std::shared_ptr<PliroMac2Window> PliroMac2Window::create() {
    // The constructor is protected, so std::make_shared cannot reach it. Set-up waits until the
    // object is complete, so that virtual calls made during it reach this class's overrides.
    std::shared_ptr<PliroMac2Window> w(new PliroMac2Window());
    w->setUpMainWindow();
    return w;
}

void PliroMac2Window::setUpMainWindow() {
    setUp(initialFrame(), windowMask());
    setUpAutoHide();
    setMinSize(foundation::Size(310, 380));
    setMaxSize(foundation::Size(610, 2000));
    setMovableByWindowBackground(true);
    // The identifier is made anew for each window and is not stored, so it does not recognise a
    // window across runs.
    identifier_ = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

bool PliroMac2Window::autoHiddenEnabled() const {
    return !isPureWayland() && !PMUserPreferences::sharedPreferences()->disablesEdgeWindowAutoHide();
}

void PliroMac2Window::toggleKeepsOnTop(QAction *sender) {
    // Any level other than Normal, not just Floating, goes back to Normal.
    setLevel(level() == Level::Normal ? Level::Floating : Level::Normal);
    if (sender) {
        sender->setCheckable(true);
        sender->setChecked(level() == Level::Floating);
    }
}

bool PliroMac2Window::respondsToAction(const QString &action) const {
    // These are the names performAction() dispatches. A name added only here would be claimed and
    // then do nothing, so the two lists must change together.
    return action == QLatin1String("performClose") || action == QLatin1String("performMiniaturize") ||
           action == QLatin1String("performZoom") || action == QLatin1String("toggleKeepsOnTop");
}

void PliroMac2Window::performAction(const QString &action, QAction *sender) {
    if (action == QLatin1String("performClose")) return performClose();
    if (action == QLatin1String("performMiniaturize")) return performMiniaturize();
    if (action == QLatin1String("performZoom")) return performZoom();
    if (action == QLatin1String("toggleKeepsOnTop")) return toggleKeepsOnTop(sender);
}

bool PliroMac2Window::validateMenuItem(QAction &item) const {
    const QString action = item.objectName();
    if (action == QLatin1String("performClose") || action == QLatin1String("performMiniaturize") ||
        action == QLatin1String("performZoom"))
        return !presentingSheet();
    if (action == QLatin1String("toggleKeepsOnTop")) {
        item.setCheckable(true);
        item.setChecked(level() != Level::Normal);
        return true;
    }
    return true;
}

namespace {
// Rows that still show their hover controls once the host has let go of the hover.
void endRowHovers(const std::shared_ptr<toolkit::View> &view) {
    if (auto cell = std::dynamic_pointer_cast<KQStatusCell>(view)) {
        // A cell ends the descent: its own subviews are not searched.
        if (cell->isMouseInside()) cell->forceToTakeMouseOut();
        return;
    }
    for (const auto &sub : view->subviews())
        endRowHovers(sub);
}
} // namespace

void PliroMac2Window::resignKeyWindow() {
    auto root = rootView();
    auto *host = hostView();
    if (!root || !host) return;
    host->dropHoverStateForView(*root);
    // A row would keep its controls with no exit to come (a sheet or another window took
    // the pointer): it ends its hover, and the row under the pointer takes it again once
    // this window is key.
    endRowHovers(root);
}

uint32_t PliroMac2Window::windowMask() {
    return Closable | Miniaturizable | Resizable;
}

Rect PliroMac2Window::defaultFrame() {
    const Rect visible = mainVisibleFrame();
    // With a visible height of 800 the window is 645 high and y is 77, floored from 77.5. With 600
    // it fills the height and y is 0.
    const double height = std::min(645.0, visible.height());
    // Whole points: a window frame is whole pixels, and the default must compare equal to it.
    return Rect(135, std::floor((visible.height() - height) / 2), 380, std::floor(height));
}

Rect PliroMac2Window::frameMovedOnScreen(const Rect &frame, const std::vector<Rect> &visibleFrames,
                                         const Rect &mainVisible) {
    Rect visible = mainVisible;
    const foundation::Point centre(frame.midX(), frame.midY());
    // The first frame in the list that contains the centre wins, even if a later one contains it
    // too.
    for (const Rect &v : visibleFrames)
        if (v.contains(centre)) {
            visible = v;
            break;
        }
    Rect r = frame;
    // The order decides which edge wins when the frame is larger than the screen: minX across,
    // maxY upwards. On a 1440 by 900 area at 0, 0, a frame at x 1200 and 380 wide moves to x 1060.
    // A frame 1000 high ends at y -100, so its maxY edge stays inside and the excess passes minY.
    if (r.maxX() > visible.maxX()) r.origin.x = visible.maxX() - r.width();
    r.origin.x = std::max(r.origin.x, visible.minX());
    r.origin.y = std::max(r.origin.y, visible.minY());
    if (r.maxY() > visible.maxY()) r.origin.y = visible.maxY() - r.height();
    return r;
}

Rect PliroMac2Window::initialFrame() {
    const auto saved = rectFromString(foundation::UserDefaults::standard().stringForKey(kFrameAutoSaveKey));
    // Text that rectFromString() refuses counts as no remembered frame.
    if (!saved) return defaultFrame();
    return frameMovedOnScreen(*saved, visibleFrames(), mainVisibleFrame());
}

QString PliroMac2Window::stringFromRect(const Rect &r) {
    // QString::number() ignores the locale, so the decimal sign stays a dot that rectFromString()
    // can read. Whole values come out without decimals, as in "{{135, 77}, {380, 645}}".
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(QString::number(r.origin.x, 'g', 15), QString::number(r.origin.y, 'g', 15),
             QString::number(r.width(), 'g', 15), QString::number(r.height(), 'g', 15));
}

std::optional<Rect> PliroMac2Window::rectFromString(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\{\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*,\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*\}\s*$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        // The pattern lets through any mix of digits, signs, dots and exponent letters, such as
        // "1-2"; the conversion is what refuses those.
        v[i] = m.captured(i + 1).toDouble(&ok);
        if (!ok || !std::isfinite(v[i])) return std::nullopt;
    }
    // Origins may be negative, as on a screen left of the main one, but the size must be positive.
    if (v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return Rect(v[0], v[1], v[2], v[3]);
}

void PliroMac2Window::updateAutoSavedFrame() {
    if (isPureWayland()) return;
    auto &defaults = foundation::UserDefaults::standard();
    const Rect f = frame();
    // An untouched default is not stored, so the next start works the default out again for the
    // screen it finds.
    if (f == defaultFrame())
        defaults.removeObject(kFrameAutoSaveKey);
    else
        defaults.setString(stringFromRect(f), kFrameAutoSaveKey);
}

void PliroMac2Window::performClose() {
    if (!presentingSheet()) close();
}
void PliroMac2Window::performMiniaturize() {
    if (!presentingSheet()) miniaturize();
}
void PliroMac2Window::performZoom() {
    if (!presentingSheet()) zoom();
}

void PliroMac2Window::drawBackground(toolkit::DrawingContext &ctx, const Rect &bounds) {
    // In full screen the side bar and columns lay out in a narrower rectangle
    // inside the window: the strip and the grey go under them there.
    Rect rect = bounds;
    // The narrower area applies only when the root controller's loaded view is the one shown in
    // this window; otherwise the whole bounds are painted.
    if (isFullScreen())
        if (auto *delegate = PliroForMacAppDelegate::currentDelegate())
            if (auto root = delegate->rootViewController())
                if (root->isViewLoaded() && root->view() == rootView()) rect = root->layoutArea();
    if (auto strip = sidebarImage()) {
        strip->stretchable(0, 20)->drawInRect(ctx, Rect(rect.minX(), rect.minY(), 76, rect.height()),
                                              toolkit::BlendMode::Normal, 0.92);
    }
    // The strip is 76 wide and the grey starts at 68, so they overlap by 8, the corner radius. The
    // strip therefore shows behind the rounded left corners, and the grey must be painted after
    // it.
    const Rect content(rect.minX() + 68, rect.minY(), rect.width() - 68, rect.height());
    // The saved state confines the clip to this fill; later drawing in the same context is not cut
    // by it.
    ctx.save();
    ctx.clipToPath(toolkit::Path::roundedRect(content, 8));
    const double grey = 245.0 / 255.0;
    ctx.fillRect(content, QColor::fromRgbF(grey, grey, grey));
    ctx.restore();
}

void PliroMac2Window::windowWillStartLiveDrag() {
    KQComposeWindow::dissociateAllNipples();
}
