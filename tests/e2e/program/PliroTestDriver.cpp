/*
 * Lets an end-to-end test drive the running application over a local socket: it sends one JSON
 * object per line and gets one JSON line back. Startup installs a virtual clock and opens the
 * socket. Incoming bytes are split into lines and queued, and each line is carried out from its
 * own event-loop turn, so commands run in order. Queries answer from the live windows, views and
 * widgets. Input is packed into a deferred function that runs after the answer is written. Windows
 * are named by small ids handed out in answers and used in later commands.
 */
#include "PliroTestDriver.h"

#include "Animator.h"
#include "Button.h"
#include "Clock.h"
#include "Control.h"
#include "Event.h"
#include "HostView.h"
#include "KQStatusCell.h"
#include "Log.h"
#include "PMColumnViewController.h"
#include "PMConversationCell.h"
#include "PMMessageCell.h"
#include "PMRootViewController.h"
#include "PMSatelliteWindow.h"
#include "PMSideBarItemView.h"
#include "PMStatusAvatarView.h"
#include "PliroBaseStatus.h"
#include "PliroDirectMessage.h"
#include "PliroDirectMessageConversation.h"
#include "PliroForMacAppDelegate.h"
#include "PliroUser.h"
#include "QtEventTranslator.h"
#include "ScrollView.h"
#include "TextView.h"
#include "View.h"
#include "Window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QProcess>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace {

const char *const kIdProperty = "pliroTestDriverId";

// The demangler returns status 0 and a malloc'd buffer on success, so the name is copied into the
// QString before it is freed. On failure the raw type name is used, and free accepts the null
// pointer.
QString demangled(const std::type_info &type) {
    int status = 0;
    char *name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString result = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(type.name());
    std::free(name);
    return result;
}

// Gives the name of the object's dynamic type, with its namespace, so a test asks for
// "toolkit::Button" and not "Button".
QString classOf(const foundation::Object &object) {
    return demangled(typeid(object));
}

// The number is kept as a property on the widget, so it goes when the widget does, and since the
// counter only rises a new window never takes over an old one's id. Numbers begin at 1 and are
// given on first request.
int idOf(QWidget *widget) {
    static int next = 1;
    QVariant id = widget->property(kIdProperty);
    if (!id.isValid()) {
        id = next++;
        widget->setProperty(kIdProperty, id);
    }
    return id.toInt();
}

// Searches the live top-level widgets on each call and keeps no table, so a destroyed window gives
// null and no dangling pointer.
QWidget *windowWithId(int id) {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->property(kIdProperty).toInt() == id) return w;
    return nullptr;
}

// The host may be the top-level widget itself or sit anywhere below it. Null means a plain Qt
// window, and callers use that to choose between the toolkit way and the Qt way of reading and
// sending input.
toolkit::HostView *hostOf(QWidget *window) {
    if (!window) return nullptr;
    if (auto *host = qobject_cast<toolkit::HostView *>(window)) return host;
    return window->findChild<toolkit::HostView *>();
}

// The order is x, y, width, height, not two corners, and fractions are kept.
QJsonArray rectArray(const QRectF &r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

// Names combine, so ["ctrl","shift"] gives both flags. An unknown name is ignored, and a missing
// list means no modifiers.
Qt::KeyboardModifiers modifiersOf(const QJsonObject &c) {
    Qt::KeyboardModifiers m;
    for (const auto &v : c.value("modifiers").toArray()) {
        const QString name = v.toString();
        if (name == "ctrl")
            m |= Qt::ControlModifier;
        else if (name == "alt")
            m |= Qt::AltModifier;
        else if (name == "shift")
            m |= Qt::ShiftModifier;
        else if (name == "meta")
            m |= Qt::MetaModifier;
    }
    return m;
}

// A missing or unknown name counts as the left button.
Qt::MouseButton buttonOf(const QJsonObject &c) {
    const QString b = c.value("button").toString();
    if (b == "right") return Qt::RightButton;
    if (b == "middle") return Qt::MiddleButton;
    return Qt::LeftButton;
}

QJsonObject failure(const QString &why) {
    return {{"ok", false}, {"error", why}};
}

// A view's frame in its host widget's coordinates (y down).
QRectF frameInHost(const toolkit::View &view, const toolkit::HostView &host) {
    // The null target asks for the frame in window coordinates, which run upwards from the bottom
    // edge, as the flip on the next line relies on.
    const foundation::Rect r = view.convertRectToView(view.bounds(), nullptr);
    // The top edge is what remains above the view: in a host 600 high, a view at y 100 with height
    // 50 starts at 600 - 100 - 50 = 450.
    return QRectF(r.x(), host.height() - r.y() - r.height(), r.width(), r.height());
}

// The casts are separate tests, not a chain, so a view that matches several types collects the
// keys of each: a button reports both its title and whether it is enabled. A key whose source is
// missing or empty is mostly left out, so a test should check for presence.
QJsonObject infoOf(const std::shared_ptr<toolkit::View> &view, const toolkit::HostView &host) {
    QJsonObject info;
    if (!view->toolTip().isEmpty()) info["toolTip"] = view->toolTip();
    if (auto cell = std::dynamic_pointer_cast<KQStatusCell>(view); cell && cell->status()) {
        // Ids go out as strings because a JSON number is commonly read as a double, which is exact
        // only up to 2^53.
        info["statusID"] = QString::number(cell->status()->sid());
        info["text"] = cell->status()->text();
        if (auto user = cell->status()->user()) info["screenName"] = user->screenName();
        // Its controls that show (on hover), and the avatar.
        QJsonObject parts;
        const std::pair<const char *, std::shared_ptr<toolkit::View>> named[] = {
            {"avatar", cell->avatar()},
            {"reply", cell->replyButton()},
            {"repost", cell->retweetButton()},
            {"viewPhoto", cell->viewPicButton()},
            {"details", cell->viewCommentButton()}};
        for (const auto &[name, part] : named) {
            // A part counts as shown when it is in a window and neither it nor an ancestor below
            // the cell is hidden or nearly transparent. The walk stops at the cell, whose own
            // alpha is not looked at.
            bool shown = part && part->window();
            for (auto v = part; shown && v && v != view; v = v->superview())
                shown = !v->isHidden() && v->alpha() > 0.01;
            if (shown) parts[QString::fromLatin1(name)] = rectArray(frameInHost(*part, host));
        }
        info["parts"] = parts;
    }
    if (auto cell = std::dynamic_pointer_cast<PMConversationCell>(view); cell && cell->conversation()) {
        if (auto user = cell->conversation()->correspondent()) info["screenName"] = user->screenName();
        if (auto last = cell->conversation()->mostRecentMessage()) info["text"] = last->text();
    }
    if (auto cell = std::dynamic_pointer_cast<PMMessageCell>(view); cell && cell->message()) {
        info["messageID"] = QString::number(cell->message()->messageID());
        info["text"] = cell->message()->text();
        info["mine"] = cell->message()->isMine();
    }
    if (auto item = std::dynamic_pointer_cast<PMSideBarItemView>(view)) {
        info["section"] = double(item->indexPath().section);
        info["row"] = double(item->indexPath().row);
        info["highlight"] = item->highlight();
    }
    if (auto scroll = std::dynamic_pointer_cast<toolkit::ScrollView>(view)) {
        info["offsetY"] = scroll->contentOffset().y;
        info["contentHeight"] = scroll->contentSize().height;
    }
    if (auto text = std::dynamic_pointer_cast<toolkit::TextView>(view)) info["text"] = text->text();
    if (auto control = std::dynamic_pointer_cast<toolkit::Control>(view))
        info["enabled"] = control->isEnabled();
    if (auto button = std::dynamic_pointer_cast<toolkit::Button>(view); button && !button->title().isEmpty())
        info["title"] = button->title();
    return info;
}

// Walks depth first, a parent before its subviews. The class must match exactly, so subclasses are
// not found under their base's name, and an empty name finds nothing.
void collect(const std::shared_ptr<toolkit::View> &view, const QString &className,
             const toolkit::HostView &host, QJsonArray &out) {
    // A hidden view ends the walk here, which leaves out its whole subtree.
    if (!view || view->isHidden()) return;
    if (classOf(*view) == className) {
        const QRectF frame = frameInHost(*view, host);
        // Views scrolled or placed outside the host are still listed. The onScreen flag tells them
        // apart, and it is true even if only a part overlaps the host.
        out.append(QJsonObject{{"frame", rectArray(frame)},
                               {"onScreen", frame.intersects(QRectF(host.rect()))},
                               {"info", infoOf(view, host)}});
    }
    for (const auto &sub : view->subviews())
        collect(sub, className, host, out);
}

// What a person sees of a Qt widget window: its shown widgets with their frames in
// the window, texts and state. A field that hides its text (a password) tells only
// whether it is empty.
void collectWidgets(QWidget *window, QWidget *widget, const QString &className, QJsonArray &out) {
    for (QObject *child : widget->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        // Child dialogs and pop-ups have a widget parent too but are windows of their own, so they
        // are left to their own command. Skipping an invisible widget loses nothing, as its
        // children are not visible either.
        if (!w || w->isWindow() || !w->isVisible()) continue;
        // This is the meta-object's name, so a class declared without Q_OBJECT appears under its
        // nearest base that has one. An empty filter accepts every class, unlike the search for
        // views.
        const QString cls = QString::fromLatin1(w->metaObject()->className());
        if (className.isEmpty() || cls == className) {
            // Mapped into the window and not the parent, so the frame can be used directly as the
            // coordinates of a mouse command.
            const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
            QJsonObject entry{{"class", cls},
                              {"name", w->objectName()},
                              {"frame", rectArray(QRectF(r))},
                              {"enabled", w->isEnabled()},
                              {"focus", window->focusWidget() == w}};
            if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                if (edit->echoMode() == QLineEdit::Normal)
                    entry["text"] = edit->text();
                else
                    entry["empty"] = edit->text().isEmpty();
            } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                entry["text"] = button->text();
                // The default action's object name identifies the button even when it shows only
                // an icon and its text is empty.
                if (auto *tool = qobject_cast<QToolButton *>(w); tool && tool->defaultAction())
                    entry["action"] = tool->defaultAction()->objectName();
            } else if (auto *label = qobject_cast<QLabel *>(w)) {
                entry["text"] = label->text();
            } else if (auto *list = qobject_cast<QAbstractItemView *>(w); list && list->model()) {
                // The rows of its first column that show, with their rectangles in the window.
                QJsonArray rows;
                for (int row = 0; row < list->model()->rowCount(); ++row) {
                    // Each row gives at most one entry: the first column that has text and a
                    // non-empty rectangle. If column 0 holds only an icon and column 1 says
                    // "Inbox", the row is reported with the text and frame of column 1.
                    for (int column = 0; column < list->model()->columnCount(); ++column) {
                        const QModelIndex index = list->model()->index(row, column);
                        const QString text = index.data(Qt::DisplayRole).toString();
                        if (text.isEmpty()) continue;
                        // The view gives this rectangle in viewport coordinates, so below it is
                        // mapped through the viewport. Mapping through the list itself would be
                        // off by its frame and headers.
                        const QRect cell = list->visualRect(index);
                        if (cell.isEmpty()) continue;
                        rows.append(QJsonObject{
                            {"row", row},
                            {"text", text},
                            {"frame", rectArray(QRectF(QRect(list->viewport()->mapTo(window, cell.topLeft()),
                                                             cell.size())))},
                            {"selected",
                             list->selectionModel() && list->selectionModel()->isSelected(index)}});
                        break;
                    }
                }
                entry["rows"] = rows;
            }
            out.append(entry);
        }
        // Recurses even when this widget did not match the filter, since a match may lie deeper.
        // The results form one flat list with no nesting.
        collectWidgets(window, w, className, out);
    }
}

// Lists class names from the bottom of the stack to the top. A null screen keeps its place as an
// empty string, and a null column gives an empty stack with an empty top.
QJsonObject stackOf(const std::shared_ptr<PMColumnViewController> &column) {
    QJsonArray stack;
    if (column)
        for (const auto &screen : column->viewControllers())
            stack.append(screen ? classOf(*screen) : QString());
    return {{"stack", stack}, {"top", stack.isEmpty() ? QString() : stack.last().toString()}};
}

void sendMouse(QWidget *target, QEvent::Type type, QPointF p, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, bool focusByClick) {
    // In a Qt widget window a press from the window system focuses the first widget up
    // the chain that takes the focus by click; a synthetic one does not, so it is done
    // here. (A toolkit window's host keeps its own first responder.)
    if (focusByClick && type == QEvent::MouseButtonPress)
        for (QWidget *w = target; w; w = w->isWindow() ? nullptr : w->parentWidget())
            if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
                w->setFocus(Qt::MouseFocusReason);
                break;
            }
    // The point p is in the target's own coordinates, and the global one is derived from it. The
    // argument buttons is the state after the event: a left press carries the left button, and its
    // release carries none.
    QMouseEvent e(type, p, target->mapToGlobal(p), button, buttons, modifiers);
    // Delivery is synchronous, so the event can live on the stack, and this call does not return
    // until the handler does, including any event loop the handler opens.
    QApplication::sendEvent(target, &e);
}

} // namespace

// Does nothing unless the environment variable names a socket path, so a normal run keeps its real
// clock. Once listening has succeeded, further calls return true without setting up again.
bool PliroTestDriver::startIfRequested() {
    static bool started = false;
    const QString path = qEnvironmentVariable(kEnvironmentVariable);
    if (started || path.isEmpty()) return started;
    // Dates the stand-in serves are near the real now: start there.
    auto clock = std::make_shared<foundation::VirtualClock>(QDateTime::currentMSecsSinceEpoch() / 1000.0);
    foundation::Clock::install(clock);
    // Lives until the process ends (a destroyed URL handler would outlive its registration).
    auto *driver = new PliroTestDriver(std::move(clock));
    started = driver->listen(path);
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), driver, "openWithDesktop");
        // The off-screen platform activates every window it shows, and none when the
        // active one hides; a window manager leaves the focus where it was for a window
        // that takes none (pop-ups, lists) and gives it back to the window below.
        driver->standInForWindowManager_ = true;
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, driver, [driver](QWindow *now) {
            auto &recent = driver->recentFocus_;
            // The list runs from oldest to newest and holds each window once: the new focus window
            // is taken out before it is added at the end, and destroyed windows drop out. Focusing
            // A, B, then A again leaves B, A, so when A hides, B is next in line.
            std::erase_if(recent, [now](const QPointer<QWindow> &w) { return !w || w == now; });
            if (now && !(now->flags() & Qt::WindowDoesNotAcceptFocus))
                recent.push_back(now);
            else
                QMetaObject::invokeMethod(driver, &PliroTestDriver::giveFocusBack, Qt::QueuedConnection);
        });
    }
    return started;
}

// Activates the most recently focused window that is still visible. Without the flag it returns at
// once, which is why it can be called before every command on any platform.
void PliroTestDriver::giveFocusBack() {
    if (!standInForWindowManager_) return;
    QWindow *focus = QGuiApplication::focusWindow();
    // A focus window that is visible and takes focus is left alone. A hidden one, or a pop-up that
    // takes none, counts as no focus.
    if (focus && focus->isVisible() && !(focus->flags() & Qt::WindowDoesNotAcceptFocus)) return;
    for (auto it = recentFocus_.rbegin(); it != recentFocus_.rend(); ++it)
        if (QWindow *back = *it; back && back->isVisible()) {
            back->requestActivate();
            return;
        }
}

void PliroTestDriver::openWithDesktop(const QUrl &url) {
    // An argument list, never a shell line.
    QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

PliroTestDriver::PliroTestDriver(std::shared_ptr<foundation::VirtualClock> clock)
    : clock_(std::move(clock)) {}

bool PliroTestDriver::listen(const QString &path) {
    server_ = new QLocalServer(this);
    // Only this user may connect; the test makes the folder private too.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // An instance this one replaced (a relaunch) may have left its socket behind.
    QLocalServer::removeServer(path);
    if (!server_->listen(path)) {
        // A failure is logged and reported to the caller, and the application goes on running.
        foundation::log(QStringLiteral("test driver: cannot listen: %1").arg(server_->errorString()));
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &PliroTestDriver::takeConnection);
    return true;
}

void PliroTestDriver::takeConnection() {
    // One signal may stand for several waiting connections, so all are drained and the newest one
    // stays.
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        // One test at a time: a later connection replaces the earlier one.
        if (peer_) peer_->deleteLater();
        peer_ = socket;
        // Half a line from the earlier connection must not be joined to the first line of the new
        // one.
        buffer_.clear();
        connect(socket, &QLocalSocket::readyRead, this, &PliroTestDriver::readLines);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// A read may end anywhere in a line. If two full lines and the start of a third arrive, the two
// are queued and the rest waits in the buffer for its newline.
void PliroTestDriver::readLines() {
    if (!peer_) return;
    buffer_ += peer_->readAll();
    for (qsizetype end = buffer_.indexOf('\n'); end >= 0; end = buffer_.indexOf('\n')) {
        pending_.push_back(buffer_.left(end));
        buffer_.remove(0, end + 1);
    }
    scheduleNext();
}

// Keeps at most one call posted, however many lines wait, and each command posts the next. Going
// through the event loop lets queued events and repaints in between take effect, and keeps
// commands out of the socket's read handler.
void PliroTestDriver::scheduleNext() {
    if (scheduled_ || pending_.empty()) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(this, &PliroTestDriver::performNext, Qt::QueuedConnection);
}

void PliroTestDriver::performNext() {
    // Cleared before anything else, so that lines arriving while this command runs can post a new
    // call.
    scheduled_ = false;
    // A command that spins the event loop (the clock's handlers) finishes first.
    if (busy_ || pending_.empty()) return;
    // A window that hid while active (the off-screen platform says nothing) gave the focus back.
    giveFocusBack();
    const QByteArray line = pending_.front();
    pending_.pop_front();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    std::function<void()> deferred;
    busy_ = true;
    QJsonObject answer = document.isObject()
                             ? perform(document.object(), deferred)
                             : failure(QStringLiteral("not a JSON object: %1").arg(error.errorString()));
    busy_ = false;
    // The client's id is echoed unchanged, whatever its JSON type, so it can match answers to
    // commands. Failures carry it too.
    if (document.isObject() && document.object().contains("id")) answer["id"] = document.object().value("id");
    if (peer_) {
        peer_->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
        peer_->flush();
    }
    // With busy_ already false and the next call posted here, a loop opened by the deferred input
    // can carry on with the queue. If no loop is opened, the input finishes first and the next
    // command sees its effect.
    scheduleNext();
    // Input goes in after the answer: a press may open a menu's or dialog's own loop,
    // in which later commands are still answered.
    if (deferred) deferred();
}

// Queries do their work here and return the result. Commands that act on a window only fill
// deferred and return ok, which then means accepted, not finished. The commands that need no
// window come first, so they work even when no window is active.
QJsonObject PliroTestDriver::perform(const QJsonObject &c, std::function<void()> &deferred) {
    const QString command = c.value("cmd").toString();
    if (command == "windows") return windows();
    if (command == "advance") return advance(c.value("seconds").toDouble());
    if (command == "columns") return columns();
    if (command == "pid") return {{"ok", true}, {"pid", double(QCoreApplication::applicationPid())}};

    if (command == "clipboard") {
        // What a person copied elsewhere: a picture file's image.
        const QImage image(c.value("image").toString());
        if (image.isNull()) return failure(QStringLiteral("not a picture"));
        QGuiApplication::clipboard()->setImage(image);
        return {{"ok", true}};
    }

    QWidget *window =
        c.contains("window") ? windowWithId(c.value("window").toInt()) : QApplication::activeWindow();
    if (!window) return failure(QStringLiteral("no such window"));
    toolkit::HostView *host = hostOf(window);
    // Deferred work runs after this function has returned, by which time the window may be gone.
    // Captures therefore use guarded pointers that turn null, never the raw one.
    const QPointer<QWidget> windowGuard(window);

    if (command == "views") {
        if (!host) return failure(QStringLiteral("not a toolkit window"));
        return views(window, c.value("class").toString());
    }
    if (command == "close") {
        // The window's close button.
        deferred = [windowGuard] {
            if (windowGuard) windowGuard->close();
        };
        return {{"ok", true}};
    }
    if (command == "widgets") {
        QJsonArray found;
        collectWidgets(window, window, c.value("class").toString(), found);
        return {{"ok", true}, {"widgets", found}};
    }
    if (command == "png") {
        // The window's widgets as shown: the composed view tree and embedded editors.
        QImage image = window->grab().toImage();
        // Falls back to the host's own rendering when grabbing yields no picture, as for a window
        // without size.
        if (image.isNull() && host) image = host->renderImage();
        const bool saved = image.save(c.value("path").toString(), "PNG");
        return saved ? QJsonObject{{"ok", true}} : failure(QStringLiteral("cannot save"));
    }
    if (command == "mouse" || command == "wheel") {
        // The point uses the same coordinates as the frames in the answers: the host's for a
        // toolkit window, the window's for a Qt one.
        const QPointF p(c.value("x").toDouble(), c.value("y").toDouble());
        // A toolkit window takes input through its host; a Qt window through the child under the point.
        QWidget *target = host ? static_cast<QWidget *>(host) : window;
        QPointF local = p;
        if (!host)
            if (QWidget *child = window->childAt(p.toPoint())) {
                // The event needs the child's own coordinates: for a child at (100, 40), the
                // window point (120, 50) becomes (20, 10). Where no child lies under the point,
                // the window itself gets the event.
                local = child->mapFrom(window, p);
                target = child;
            }
        const QPointer<QWidget> guard(target);
        const auto modifiers = modifiersOf(c);
        if (command == "wheel") {
            // This is Qt's angle delta in eighths of a degree, so one notch of a usual wheel is
            // 120, and a positive value rolls away from the user. No pixel delta is sent.
            const QPoint delta(0, c.value("dy").toInt());
            deferred = [guard, local, delta, modifiers] {
                if (!guard) return;
                QWheelEvent e(local, guard->mapToGlobal(local), QPoint(), delta, Qt::NoButton, modifiers,
                              Qt::NoScrollPhase, false);
                QApplication::sendEvent(guard, &e);
            };
            return {{"ok", true}};
        }
        const QString type = c.value("type").toString("click");
        const Qt::MouseButton button = buttonOf(c);
        const bool focusByClick = !host;
        deferred = [guard, local, type, button, modifiers, focusByClick] {
            // The keys held during the click (those it names, no others), for code that asks
            // the keyboard rather than the event.
            toolkit::Event::setCurrentModifierFlagsForTesting(
                int64_t(toolkit::QtEventTranslator::modifierFlags(modifiers)));
            // Checks the guard before each event, as a press or release may destroy the target and
            // the rest of the gesture must then be dropped. A move names no causing button; a drag
            // shows only in the held buttons.
            auto send = [&](QEvent::Type t, Qt::MouseButtons held) {
                if (guard)
                    sendMouse(guard, t, local, t == QEvent::MouseMove ? Qt::NoButton : button, held,
                              modifiers, focusByClick);
            };
            if (type == "move")
                send(QEvent::MouseMove, Qt::NoButton);
            else if (type == "drag")
                send(QEvent::MouseMove, button);
            else if (type == "press")
                send(QEvent::MouseButtonPress, button);
            else if (type == "release")
                send(QEvent::MouseButtonRelease, Qt::NoButton);
            else {
                // The pointer moves there first, so code that reacts to hovering has run before
                // the press. A missing or unrecognised type also ends up here as a plain click.
                send(QEvent::MouseMove, Qt::NoButton);
                send(QEvent::MouseButtonPress, button);
                send(QEvent::MouseButtonRelease, Qt::NoButton);
                if (type == "doubleClick") {
                    // Qt reports the second press of a double click as its own event type in place
                    // of a press, so the sequence is press, release, double click, release.
                    send(QEvent::MouseButtonDblClick, button);
                    send(QEvent::MouseButtonRelease, Qt::NoButton);
                }
            }
            toolkit::Event::setCurrentModifierFlagsForTesting(-1);
        };
        return {{"ok", true}};
    }
    if (command == "key" || command == "type") {
        // Keys go where the window's focus is: an embedded editor, else the host.
        QWidget *focus = window->focusWidget();
        QWidget *target = focus ? focus : (host ? static_cast<QWidget *>(host) : window);
        const QPointer<QWidget> guard(target);
        if (command == "type") {
            const QString text = c.value("text").toString();
            deferred = [guard, text] {
                // One event per code point, so characters beyond the BMP stay whole.
                for (const char32_t u : text.toUcs4()) {
                    // Typing stops as soon as the target is gone, for instance when a character
                    // closes its editor.
                    if (!guard) return;
                    const QString ch = QString::fromUcs4(&u, 1);
                    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
                    QApplication::sendEvent(guard, &press);
                    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
                    if (guard) QApplication::sendEvent(guard, &release);
                }
            };
            return {{"ok", true}};
        }
        const QKeySequence sequence =
            QKeySequence::fromString(c.value("key").toString(), QKeySequence::PortableText);
        if (sequence.isEmpty()) return failure(QStringLiteral("unknown key"));
        // Only the first combination of a sequence is sent: "Ctrl+K, Ctrl+C" presses Ctrl+K alone.
        const QKeyCombination combination = sequence[0];
        // The text is not derived from the key. Without it the event has only a key code, which
        // suits shortcuts and arrows but inserts nothing in an editor that reads the text.
        const QString text = c.value("text").toString();
        deferred = [guard, combination, text] {
            if (!guard) return;
            QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers(), text);
            QApplication::sendEvent(guard, &press);
            // The press may have closed its window (a send): the keys still come up, where
            // the focus is now, so the application's idea of the modifiers held (which clicks
            // consult) ends with none, as with a keyboard.
            QPointer<QWidget> to = guard;
            if (!to) to = QApplication::focusWidget();
            if (!to) to = QApplication::activeWindow();
            if (!to && !QApplication::topLevelWidgets().isEmpty())
                to = QApplication::topLevelWidgets().first();
            if (!to) return;
            QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers(), text);
            QApplication::sendEvent(to, &release);
            Qt::KeyboardModifiers held = combination.keyboardModifiers();
            const std::pair<Qt::KeyboardModifier, Qt::Key> keys[] = {{Qt::ControlModifier, Qt::Key_Control},
                                                                     {Qt::AltModifier, Qt::Key_Alt},
                                                                     {Qt::ShiftModifier, Qt::Key_Shift},
                                                                     {Qt::MetaModifier, Qt::Key_Meta}};
            for (const auto &[modifier, key] : keys) {
                if (!(held & modifier) || !to) continue;
                // Each modifier is removed before its own release is sent. For Ctrl+Shift+S, S
                // comes up with both held, then Control with Shift left, then Shift with none.
                held &= ~modifier;
                QKeyEvent up(QEvent::KeyRelease, key, held);
                QApplication::sendEvent(to, &up);
            }
        };
        return {{"ok", true}};
    }
    return failure(QStringLiteral("unknown command"));
}

QJsonObject PliroTestDriver::windows() const {
    QJsonArray list;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        toolkit::HostView *host = hostOf(w);
        // Hidden toolkit windows are listed with visible false, while hidden plain Qt top-levels
        // are left out.
        if (!w->isVisible() && !host) continue;
        auto window = host ? host->window() : nullptr;
        QJsonObject entry{
            {"id", idOf(w)},
            {"class", window ? classOf(*window) : QString::fromLatin1(w->metaObject()->className())},
            {"title", w->windowTitle()},
            {"name", w->objectName()},
            {"frame", rectArray(QRectF(w->geometry()))},
            {"visible", w->isVisible()},
            {"active", w->isActiveWindow()},
            {"key", window && window->isKeyWindow()}};
        if (host)
            entry["host"] = rectArray(QRectF(QPointF(host->mapTo(w, QPoint(0, 0))), QSizeF(host->size())));
        list.append(entry);
    }
    return {{"ok", true}, {"windows", list}};
}

QJsonObject PliroTestDriver::advance(double seconds) {
    // The limit bounds the number of frames one command can run. A missing value reads as 0, which
    // runs no frame and just reports the time.
    if (seconds < 0 || seconds > 3600) return failure(QStringLiteral("bad span"));
    // Frame by frame, so animations run as their timer would run them.
    const double step = toolkit::Animator::kFrameInterval;
    // The last step is cut to fit: with a frame of 0.25, advancing 0.6 runs 0.25, 0.25 and 0.1.
    // The small tolerance stops rounding in the summed t from adding one more, nearly empty frame.
    for (double t = 0; t < seconds - 1e-9; t += step) {
        clock_->advance(std::min(step, seconds - t));
        // Ticks after the clock has moved, so animations see the time of the new frame.
        toolkit::Animator::shared().tick();
    }
    return {{"ok", true}, {"now", clock_->now()}};
}

QJsonObject PliroTestDriver::views(QWidget *window, const QString &className) const {
    // The caller has already made sure that there is a host, so it is used here without a test.
    toolkit::HostView *host = hostOf(window);
    host->prepareForComposition();
    QJsonArray found;
    collect(host->rootView(), className, *host, found);
    return {{"ok", true}, {"views", found}};
}

QJsonObject PliroTestDriver::columns() const {
    QJsonArray main;
    auto *delegate = PliroForMacAppDelegate::currentDelegate();
    // Before the delegate or its root controller exists, the main list is simply empty and the
    // command still succeeds.
    if (auto root = delegate ? delegate->rootViewController() : nullptr)
        for (const auto &column : root->columns())
            main.append(stackOf(column));
    QJsonArray satellites;
    for (const auto &satellite : PMSatelliteWindow::satelliteWindows()) {
        QJsonObject entry = stackOf(satellite->columnViewController());
        // Uses the same numbering as the window list, so this id can be passed straight to a
        // window command, even if the windows were never listed.
        if (satellite->widget()) entry["window"] = idOf(satellite->widget());
        satellites.append(entry);
    }
    return {{"ok", true}, {"columns", main}, {"satellites", satellites}};
}
