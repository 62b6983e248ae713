#include "Window.h"

#include <algorithm>

#include "NotificationCenter.h"
#include "PointerHover.h"
#include "QtGeometry.h"
#include "TextUtils.h"
#include "WindowWidget.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace toolkit {

using foundation::Point;
using foundation::Rect;

const foundation::AttachmentKey kWindowSheetPositionRect{"kWindowSheetPositionRect"};

namespace {
// A sheet ended while the window was not key yet (the window manager gives the
// activation back a little later): its hover follows the pointer once it is.
const foundation::AttachmentKey kHoverWhenKey{"toolkit.hoverWhenKey"};
} // namespace

const QString Window::DidBecomeKeyNotification = QStringLiteral("ToolkitWindowDidBecomeKeyNotification");
const QString Window::DidResignKeyNotification = QStringLiteral("ToolkitWindowDidResignKeyNotification");
const QString Window::WillEnterFullScreenNotification =
    QStringLiteral("ToolkitWindowWillEnterFullScreenNotification");
const QString Window::DidEnterFullScreenNotification =
    QStringLiteral("ToolkitWindowDidEnterFullScreenNotification");
const QString Window::WillExitFullScreenNotification =
    QStringLiteral("ToolkitWindowWillExitFullScreenNotification");
const QString Window::DidExitFullScreenNotification =
    QStringLiteral("ToolkitWindowDidExitFullScreenNotification");
const QString Window::WillCloseNotification = QStringLiteral("ToolkitWindowWillCloseNotification");
const QString Window::DidMoveNotification = QStringLiteral("ToolkitWindowDidMoveNotification");
const QString Window::DidResizeNotification = QStringLiteral("ToolkitWindowDidResizeNotification");

std::shared_ptr<Window> Window::create(const Rect &contentRect, uint32_t styleMask) {
    std::shared_ptr<Window> w(new Window());
    w->setUp(contentRect, styleMask);
    return w;
}

void Window::setUp(const Rect &contentRect, uint32_t styleMask) {
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    style_ = styleMask;
    widget_ = std::make_unique<WindowWidget>(self);
    auto *layout = new QVBoxLayout(widget_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    host_ = new HostView(widget_.get());
    layout->addWidget(host_);
    host_->setWindow(self);
    applyFlags();
    setFrame(contentRect, false);
}

void Window::setMinSize(foundation::Size size) {
    minSize_ = size;
    widget_->setMinimumSize(int(std::ceil(std::max(0.0, size.width))),
                            int(std::ceil(std::max(0.0, size.height))));
}

void Window::setMaxSize(foundation::Size size) {
    maxSize_ = size;
    const auto side = [](double v) {
        return v > 0 ? int(std::floor(std::min(v, double(QWIDGETSIZE_MAX)))) : QWIDGETSIZE_MAX;
    };
    widget_->setMaximumSize(side(size.width), side(size.height));
}

Window::Window() = default;

Window::~Window() {
    // An attached sheet's widget is our child but belongs to its own window: take it back first.
    if (sheet_ && sheet_->widget_) {
        sheet_->widget_->hide();
        sheet_->widget_->setParent(nullptr);
        sheet_->sheetParent_.reset();
    }
    if (!widget_) return;
    if (hungOnWidget_) {
        // Hung from a Qt window: gone with it when that window went first.
        if (!widgetSheetParent_) {
            (void)widget_.release();
            return;
        }
        widget_->hide();
        widget_->setParent(nullptr);
    }
    widget_->hide();
    // Freed inside one of its own events (an alert's button let go of the alert): the
    // widgets go once that event has returned.
    if (widget_->isHandlingEvent() || (host_ && host_->isHandlingEvent())) {
        if (host_) host_->setWindow({});
        widget_.release()->deleteLater();
    }
}

QWidget *Window::widget() const {
    return widget_.get();
}

QString Window::title() const {
    return widget_->windowTitle();
}
void Window::setTitle(const QString &t) {
    // The window manager lays the title out on one line in its own process.
    widget_->setWindowTitle(foundation::boundedLine(t));
}

void Window::applyFlags() {
    const bool visible = widget_->isVisible();
    Qt::WindowFlags f = canBecomeKey_ ? Qt::Window : Qt::Tool;
    if (!(style_ & Titled)) f |= Qt::FramelessWindowHint;
    if (level_ == Level::Floating) f |= Qt::WindowStaysOnTopHint;
    if (!shadow_ && !(style_ & Titled)) f |= Qt::NoDropShadowWindowHint;
    if (!canBecomeKey_) f |= Qt::WindowDoesNotAcceptFocus;
    if (sheetParent_.lock() || widgetSheetParent_) f = Qt::Dialog | Qt::FramelessWindowHint;
    widget_->setWindowFlags(f);
    widget_->setAttribute(Qt::WA_ShowWithoutActivating, !canBecomeKey_);
    widget_->setAttribute(Qt::WA_TranslucentBackground, !opaque_ || cornerRadius_ > 0);
    if (visible) widget_->show();
}

void Window::setHasShadow(bool s) {
    shadow_ = s;
    applyFlags();
}

void Window::setLevel(Level l) {
    level_ = l;
    applyFlags();
}

void Window::setCanBecomeKey(bool c) {
    canBecomeKey_ = c;
    applyFlags();
}

void Window::setCornerRadius(double r) {
    cornerRadius_ = std::max(0.0, r);
    if (auto root = rootView()) {
        root->layer().setCornerRadius(cornerRadius_);
        root->setClipsToBounds(cornerRadius_ > 0);
    }
    applyFlags();
}

void Window::setOpaque(bool o) {
    opaque_ = o;
    applyFlags();
}

Rect Window::frame() const {
    const QRect g = widget_->isVisible() ? widget_->frameGeometry() : widget_->geometry();
    return QtGeometry::screenFromQt(QRectF(g));
}

void Window::setFrame(const Rect &frame, bool display) {
    const QRectF q = QtGeometry::screenToQt(frame);
    // frame() of a shown window includes its decorations: take them off again, so
    // that setFrame(frame()) keeps the window where and as large as it is.
    QMargins m;
    if (widget_->isVisible()) {
        const QRect outer = widget_->frameGeometry(), inner = widget_->geometry();
        m = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                     outer.bottom() - inner.bottom());
    }
    widget_->setGeometry(QRect(int(std::round(q.x())) + m.left(), int(std::round(q.y())) + m.top(),
                               int(std::round(q.width())) - m.left() - m.right(),
                               int(std::round(q.height())) - m.top() - m.bottom()));
    if (!widget_->isVisible() && host_) {
        // A hidden widget lays out its children only when it shows, but views are laid
        // out before that (columns restored at launch size themselves from the root
        // view): the host and its root take the content size now.
        host_->setGeometry(widget_->contentsRect());
        if (auto root = host_->rootView()) root->setFrame(Rect(0, 0, host_->width(), host_->height()));
    }
    if (display && widget_->isVisible()) widget_->repaint();
}

void Window::setFrameOrigin(Point origin) {
    const Rect f = frame();
    setFrame(Rect(origin, f.size), false);
}

Rect Window::contentRectInWindow() const {
    return Rect(0, 0, widget_->width(), widget_->height());
}

Rect Window::screenFrame() const {
    QScreen *s = widget_->screen() ? widget_->screen() : QGuiApplication::primaryScreen();
    return s ? QtGeometry::screenFromQt(QRectF(s->geometry())) : Rect();
}

Rect Window::screenVisibleFrame() const {
    QScreen *s = widget_->screen() ? widget_->screen() : QGuiApplication::primaryScreen();
    return s ? QtGeometry::screenFromQt(QRectF(s->availableGeometry())) : Rect();
}

void Window::bringToFront(QWidget *widget, bool activate) {
    if (!widget) return;
    // Shown and raised is not enough for a minimized window: it stays in the window
    // manager's list until its state is cleared (maximized or full screen stay so).
    if (widget->isMinimized()) widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
    widget->show();
    widget->raise();
    if (activate) widget->activateWindow();
}

void Window::orderFront() {
    bringToFront(widget_.get(), false);
}

void Window::makeKeyAndOrderFront() {
    bringToFront(widget_.get(), canBecomeKey_);
    // Platforms without a window manager (offscreen) report activation late or not at all.
    if (canBecomeKey_ && QGuiApplication::platformName() == QLatin1String("offscreen")) setKey(true);
}

void Window::orderOut() {
    widget_->hide();
    setKey(false);
}

bool Window::isVisible() const {
    return widget_->isVisible();
}
bool Window::isMiniaturized() const {
    return widget_->isMinimized();
}
bool Window::isFullScreen() const {
    return fullScreen_;
}

void Window::toggleFullScreen() {
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    auto &nc = foundation::NotificationCenter::defaultCenter();
    if (!fullScreen_) {
        nc.post(WillEnterFullScreenNotification, self);
        widget_->showFullScreen();
    } else {
        nc.post(WillExitFullScreenNotification, self);
        widget_->showNormal();
    }
    widgetStateChanged();
}

void Window::widgetStateChanged() {
    const bool fs = widget_->isFullScreen();
    if (fs == fullScreen_) return;
    fullScreen_ = fs;
    if (fs)
        style_ |= FullScreen;
    else
        style_ &= ~uint32_t(FullScreen);
    foundation::NotificationCenter::defaultCenter().post(
        fs ? DidEnterFullScreenNotification : DidExitFullScreenNotification, shared_from_this());
}

double Window::alphaValue() const {
    return widget_->windowOpacity();
}

void Window::setAlphaValue(double alpha) {
    widget_->setWindowOpacity(std::clamp(alpha, 0.0, 1.0));
}

void Window::close() {
    closingByProgram_ = true;
    widget_->close();
    closingByProgram_ = false;
}
void Window::miniaturize() {
    widget_->showMinimized();
}

void Window::zoom() {
    if (widget_->isMaximized())
        widget_->showNormal();
    else
        widget_->showMaximized();
}

void Window::beginLiveDrag() {
    if (liveDrag_) return;
    liveDrag_ = true;
    windowWillStartLiveDrag();
}

void Window::endLiveDrag() {
    if (!liveDrag_) return;
    liveDrag_ = false;
    windowDidEndLiveDrag();
}

void Window::setKey(bool key) {
    if (key == key_) return;
    key_ = key;
    if (!key) resignKeyWindow();
    if (auto root = rootView()) root->windowKeyStateChanged(key);
    if (key && attachment(kHoverWhenKey)) {
        removeAttachment(kHoverWhenKey);
        if (host_) PointerHover::refresh(*host_);
    }
    foundation::NotificationCenter::defaultCenter().post(
        key ? DidBecomeKeyNotification : DidResignKeyNotification, shared_from_this());
}

void Window::widgetActivationChanged(bool active) {
    setKey(active && canBecomeKey_);
}

void Window::widgetClosing() {
    setKey(false);
    foundation::NotificationCenter::defaultCenter().post(WillCloseNotification, shared_from_this());
}

void Window::widgetGeometryChanged(bool moved) {
    if (cornerRadius_ > 0 && !(style_ & Titled)) {
        QPainterPath p;
        p.addRoundedRect(QRectF(widget_->rect()), cornerRadius_, cornerRadius_);
        widget_->setMask(QRegion(p.toFillPolygon().toPolygon()));
    }
    if (sheet_) placeSheet();
    foundation::NotificationCenter::defaultCenter().post(moved ? DidMoveNotification : DidResizeNotification,
                                                         shared_from_this());
}

void Window::beginSheet(const std::shared_ptr<Window> &sheet, std::function<void(int)> completion) {
    const Rect content = contentRectInWindow();
    beginSheetAtRect(sheet, Rect(0, content.height(), content.width(), 0), std::move(completion));
}

void Window::beginSheetAtRect(const std::shared_ptr<Window> &sheet, const Rect &rect,
                              std::function<void(int)> completion) {
    if (!sheet || sheet_) return;
    sheetRect_ = sheetPositioner_ ? sheetPositioner_(*this, *sheet, rect) : rect;
    sheetHostSize_ = host_ ? foundation::Size(host_->width(), host_->height()) : frame().size;
    sheet_ = sheet;
    sheetCompletion_ = std::move(completion);
    sheet->sheetParent_ = std::static_pointer_cast<Window>(shared_from_this());
    sheetReturn_ = QuestionFocus::keysOf(widget_.get());
    // Qt drops the focus inside a widget that changes parents; a field of the sheet keeps it.
    QPointer<QLineEdit> field = qobject_cast<QLineEdit *>(sheet->widget_->focusWidget());
    sheet->widget_->setParent(widget_.get());
    sheet->applyFlags();
    sheet->widget_->setWindowModality(Qt::WindowModal);
    // Placed before it shows: a window manager keeps where a window asks to be mapped.
    placeSheet();
    QuestionFocus::prepare(*sheet->widget_);
    sheet->makeKeyAndOrderFront();
    // Opens at its first field or its default button, never where it was left.
    QuestionFocus::open(*sheet->widget_);
    if (field && sheet->widget_->isAncestorOf(field) && field->isEnabled())
        field->setFocus(Qt::OtherFocusReason);
}

void Window::beginSheetOnWidget(QWidget *parent) {
    QWidget *top = parent ? parent->window() : nullptr;
    if (!top || widgetSheetParent_ || sheetParent_.lock()) return;
    widgetSheetParent_ = top;
    hungOnWidget_ = true;
    sheetReturn_ = QuestionFocus::keysOf(top);
    widget_->setParent(top);
    applyFlags();
    widget_->setWindowModality(Qt::WindowModal);
    QPointer<QWidget> guard(top);
    QWidget *sheet = widget_.get();
    auto place = [sheet, guard] {
        if (guard) sheet->move(guard->mapToGlobal(QPoint((guard->width() - sheet->width()) / 2, 0)));
    };
    place();
    if (QWindow *handle = top->windowHandle())
        for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged})
            widgetSheetFollow_.push_back(QObject::connect(handle, signal, sheet, place));
    makeKeyAndOrderFront();
    QuestionFocus::open(*widget_);
}

void Window::endSheetOnWidget() {
    if (!widgetSheetParent_) return;
    for (const auto &c : widgetSheetFollow_)
        QObject::disconnect(c);
    widgetSheetFollow_.clear();
    const bool hadKeys = QuestionFocus::holdsKeys(widget_.get(), widgetSheetParent_);
    orderOut();
    widget_->setWindowModality(Qt::NonModal);
    widget_->setParent(nullptr);
    widgetSheetParent_ = nullptr;
    hungOnWidget_ = false;
    applyFlags();
    if (hadKeys) QuestionFocus::giveBack(sheetReturn_);
    sheetReturn_ = {};
}

void Window::placeSheet() {
    if (!sheet_) return;
    // Centred on the rectangle, hanging from its top edge. A resize keeps the edge's
    // distance from the window's top, and a rectangle as wide as the window its centre.
    const Rect sf = sheet_->frame();
    const Point origin = host_ ? host_->originOnScreen() : frame().origin;
    const foundation::Size now = host_ ? foundation::Size(host_->width(), host_->height()) : frame().size;
    const bool fullWidth = sheetRect_.minX() <= 0 && sheetRect_.width() >= sheetHostSize_.width;
    const double midX = fullWidth ? now.width / 2 : sheetRect_.midX();
    const double top = sheetRect_.maxY() + now.height - sheetHostSize_.height;
    const Rect want(std::round(origin.x + midX - sf.width() / 2), std::round(origin.y + top - sf.height()),
                    sf.width(), sf.height());
    if (want != sf) sheet_->setFrame(want, false);
}

void Window::endSheet(const std::shared_ptr<Window> &sheet, int returnCode) {
    if (!sheet || sheet != sheet_) return;
    auto completion = std::move(sheetCompletion_);
    sheetCompletion_ = nullptr;
    sheet_.reset();
    // The keys come back here only from a sheet that had them (not one ended while the
    // person works in another window).
    const bool hadKeys = QuestionFocus::holdsKeys(sheet->widget_.get(), widget_.get());
    sheet->orderOut();
    sheet->widget_->setWindowModality(Qt::NonModal);
    sheet->widget_->setParent(nullptr);
    sheet->sheetParent_.reset();
    sheet->applyFlags();
    // A window of its own gets the activation back from the window manager; a sheet it
    // was shown over (a question on a question) is given it here.
    if (hadKeys && sheetParent_.lock())
        QuestionFocus::giveBack(sheetReturn_);
    else if (QWidget *focus = sheetReturn_.focus;
             hadKeys && focus && focus->isVisible() && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
    sheetReturn_ = {};
    // The pointer's moves went to the sheet meanwhile. Rows follow the hover only in a
    // key window: one not key yet follows the pointer once it is.
    if (host_ && key_)
        PointerHover::refresh(*host_);
    else if (host_)
        setAttachment(kHoverWhenKey, foundation::Box<bool>::make(true));
    if (completion) completion(returnCode);
}

} // namespace toolkit
