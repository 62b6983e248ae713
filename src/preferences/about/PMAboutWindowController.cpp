/*
 * Builds the about window once, in the constructor, and places it on a screen whenever it is shown
 * from hidden. Closing by Ctrl+W or Escape only hides the widget, so a later showWindow finds it
 * with its old position and size. The placing itself is a pure calculation in placeInside, which
 * needs no window. Labels, text view and actions belong to the window and go with it.
 */
#include "PMAboutWindowController.h"

#include "LocalizedStrings.h"
#include "Window.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

#ifndef PLIRO_VERSION
// Used when the build defines no version; a definition must be a string literal, as QStringLiteral
// takes nothing else.
#define PLIRO_VERSION "0"
#endif
#ifndef PLIRO_BUILD_NUMBER
#define PLIRO_BUILD_NUMBER "0"
#endif

QString PMAboutWindowController::shortVersionString() {
    return QStringLiteral(PLIRO_VERSION);
}

QString PMAboutWindowController::buildVersionString() {
    return QStringLiteral(PLIRO_BUILD_NUMBER);
}

QString PMAboutWindowController::licensesText() {
    // When the resource cannot be opened the text is empty and the window still works.
    QFile file(QStringLiteral(":/about/Licenses.html"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

PMAboutWindowController::PMAboutWindowController(const QString &shortVersion, const QString &buildVersion)
    : window_(std::make_unique<QWidget>()) {
    window_->setObjectName(QStringLiteral("PMAboutWindowController"));
    window_->setWindowTitle(foundation::localized("About Pliro"));
    auto *layout = new QVBoxLayout(window_.get());
    auto *name = new QLabel(QStringLiteral("Pliro"));
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignHCenter);
    layout->addWidget(name);
    versionLabel_ = new QLabel;
    versionLabel_->setObjectName(QStringLiteral("versionLabel"));
    versionLabel_->setTextFormat(Qt::PlainText);
    versionLabel_->setAlignment(Qt::AlignHCenter);
    // "%@ (%@)" filled in order.
    QString text = foundation::localized("%@ (%@)");
    // With "1.2" and "34" the first marker is at 0, giving "1.2 (%@)"; the second search starts at
    // 0 + 3 and finds 5, giving "1.2 (34)". Starting behind the inserted version keeps a "%@"
    // inside it from being filled. A translation without markers stays as it is.
    const int first = int(text.indexOf(QStringLiteral("%@")));
    if (first >= 0) text.replace(first, 2, shortVersion);
    const int second = int(text.indexOf(QStringLiteral("%@"), first + int(shortVersion.size())));
    if (second >= 0) text.replace(second, 2, buildVersion);
    versionLabel_->setText(text);
    layout->addWidget(versionLabel_);
    licensesTextView_ = new QTextBrowser;
    licensesTextView_->setObjectName(QStringLiteral("licensesTextView"));
    licensesTextView_->setReadOnly(true);
    // A click on a link neither leaves the licences text nor opens a browser.
    licensesTextView_->setOpenLinks(false);
    licensesTextView_->setHtml(licensesText());
    layout->addWidget(licensesTextView_, 1);
    window_->resize(420, 380);
    auto *close = new QAction(window_.get());
    close->setObjectName(QStringLiteral("performClose"));
    close->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_W));
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, window_.get(), [w = window_.get()] { w->close(); });
    // The shortcut works only once the action is added to a widget; on the window it also works
    // while the text view has the focus.
    window_->addAction(close);
    // Escape closes it, as every other small window of the program.
    auto *cancel = new QAction(window_.get());
    cancel->setObjectName(QStringLiteral("cancelOperation"));
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    cancel->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(cancel, &QAction::triggered, window_.get(), [w = window_.get()] { w->close(); });
    window_->addAction(cancel);
}

// For an area of 1000 x 800 at 0,0, a size of 420 x 380 and a frame of 4, 32, 4, 4, the inner area
// is 992 x 764 at 4,32. Centred, the window goes to 290,224; a previous place of 700,500 is pulled
// back to 576,416.
QRect PMAboutWindowController::placeInside(const QRect &area, QSize size, const QMargins &frame,
                                           const std::optional<QPoint> &previous) {
    const int w = std::max(1, std::min(size.width(), area.width() - frame.left() - frame.right()));
    const int h = std::max(1, std::min(size.height(), area.height() - frame.top() - frame.bottom()));
    const QRect inner = area.marginsRemoved(frame);
    QPoint at = previous.value_or(
        QPoint(inner.left() + (inner.width() - w) / 2, inner.top() + (inner.height() - h) / 2));
    // QRect::right() is the last pixel inside, hence the + 1. The inner max keeps the upper bound
    // from falling below the lower one, which std::clamp does not allow, when the area is smaller
    // than the frame.
    at.setX(std::clamp(at.x(), inner.left(), std::max(inner.left(), inner.right() + 1 - w)));
    at.setY(std::clamp(at.y(), inner.top(), std::max(inner.top(), inner.bottom() + 1 - h)));
    return QRect(at, QSize(w, h));
}

void PMAboutWindowController::showWindow() {
    // A window already visible stays where the user put it.
    if (!window_->isVisible()) {
        // The window manager puts a window nobody placed where it likes, which on a
        // small screen can be partly below its bottom edge.
        QScreen *screen = nullptr;
        // The first screen found wins: the one the window was last on, that of the active window,
        // the one under the pointer, the primary one. screenAt gives null for a point on no
        // screen, as after a monitor was unplugged.
        if (shown_) screen = QGuiApplication::screenAt(window_->frameGeometry().center());
        if (!screen && QApplication::activeWindow()) screen = QApplication::activeWindow()->screen();
        if (!screen) screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) {
            // Before the first showing the decorations are not known: room for a title bar.
            const QRect outer = window_->frameGeometry(), inner = window_->geometry();
            // The frame is the difference between the outer and inner rectangles, side by side:
            // outer left 100 and inner left 104 make a left margin of 4.
            const QMargins frame =
                shown_ ? QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                  outer.right() - inner.right(), outer.bottom() - inner.bottom())
                       : QMargins(4, 32, 4, 4);
            // setGeometry takes the place without the frame, so the previous place is the inner
            // corner, not that of the frame.
            window_->setGeometry(placeInside(screen->availableGeometry(), window_->size(), frame,
                                             shown_ ? std::optional<QPoint>(inner.topLeft()) : std::nullopt));
        }
        shown_ = true;
    }
    toolkit::Window::bringToFront(window_.get(), true);
}
