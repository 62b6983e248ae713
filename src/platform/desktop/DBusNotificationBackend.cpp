/*
 * Shows notifications through the desktop's notification server, without waiting for the answers
 * to what it sends there. Once the server's capabilities are known, show() leads straight to
 * sendNotify(); until then notifications queue in waiting_. Each Notify adds an entry with id 0 to
 * shown_, and the answer fills in the id and the bus name of the server that gave it; later
 * signals are matched by that pair. An entry withdrawn before its id arrives is only flagged, and
 * the answer's handler closes it. When the service changes owner, entries with ids are dropped and
 * a new owner is asked for its capabilities.
 */
#include "DBusNotificationBackend.h"

#include "Log.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QGuiApplication>

#include <algorithm>

namespace desktop {

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

const QString kDefaultAction = QStringLiteral("default");
const QString kActionButton = QStringLiteral("action");
const QString kReplyAction = QStringLiteral("reply");
const QString kInlineReplyAction = QStringLiteral("inline-reply");

// The sound theme's name for an incoming message.
const QString kDefaultSoundThemeName = QStringLiteral("message-new-instant");

// The body is markup where the server says so; only these three characters are special there.
QString escapeMarkup(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}
} // namespace

DBusNotificationBackend::DBusNotificationBackend(const QDBusConnection &bus, const QString &desktopEntry,
                                                 QObject *parent)
    : QObject(parent), bus_(bus), desktopEntry_(desktopEntry) {
    // Without a bus the state goes straight to Known, so show() queues nothing and sendNotify()
    // returns at once. Setting failureLogged_ keeps this the only failure logged.
    if (!bus_.isConnected()) {
        foundation::log(QStringLiteral("desktop notifications: no session bus"));
        failureLogged_ = true;
        capsState_ = CapsState::Known;
        return;
    }
    // The slots are bound by signature strings, so a changed parameter list must be changed here
    // too. The trailing QDBusMessage tells the slot who sent the signal.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString, QDBusMessage)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationReplied"), this,
                 SLOT(onNotificationReplied(uint, QString, QDBusMessage)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(onNotificationClosed(uint, uint, QDBusMessage)));
    watcher_ = new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            &DBusNotificationBackend::onOwnerChanged);
    requestCapabilities();
}

DBusNotificationBackend::~DBusNotificationBackend() = default;

bool DBusNotificationBackend::isAvailable() const {
    if (!bus_.isConnected()) return false;
    // The result is kept until onOwnerChanged() resets it, so the blocking questions below are not
    // repeated on each call.
    if (!available_) {
        // Questions to the bus itself, which answers at once whether or not a server runs.
        QDBusConnectionInterface *iface = bus_.interface();
        bool found = false;
        if (iface) {
            QDBusReply<bool> owned = iface->isServiceRegistered(kService);
            found = owned.isValid() && owned.value();
            // A server that is not running still counts if the bus can start it on demand.
            if (!found) {
                QDBusReply<QStringList> activatable = iface->activatableServiceNames();
                found = activatable.isValid() && activatable.value().contains(kService);
            }
        }
        available_ = found;
    }
    return *available_;
}

bool DBusNotificationBackend::supportsReply() const {
    // Until the capabilities are known this says yes, while supportsInlineReply() says no.
    return capsState_ != CapsState::Known || caps_.contains(QLatin1String("actions"));
}

bool DBusNotificationBackend::supportsInlineReply() const {
    return capsState_ == CapsState::Known && caps_.contains(kInlineReplyAction);
}

void DBusNotificationBackend::requestCapabilities() {
    // This also happens when a new server takes over: show() goes back to queueing until that
    // server has answered.
    capsState_ = CapsState::Requested;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto *watch = send(call);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<QStringList> reply = *w;
        // An error leaves the list empty but still ends in Known, so queued notifications go out
        // without inline reply or markup escaping instead of waiting for good.
        if (reply.isError()) {
            logFailure("GetCapabilities", reply.error());
            caps_.clear();
        } else {
            failureLogged_ = false;
            caps_ = reply.value();
        }
        // Known must be set before the queue is sent, because supportsInlineReply() says no in any
        // other state. Swapping the queue out first lets the loop run over a list that nobody else
        // changes.
        capsState_ = CapsState::Known;
        std::vector<NotificationRef> waiting;
        waiting.swap(waiting_);
        for (const NotificationRef &n : waiting)
            sendNotify(n);
    });
}

void DBusNotificationBackend::show(const NotificationRef &notification) {
    if (!notification) return;
    if (capsState_ != CapsState::Known) {
        waiting_.push_back(notification);
        // In the Requested state a call is already on its way, and its answer sends the queue.
        if (capsState_ == CapsState::Unknown) requestCapabilities();
        return;
    }
    sendNotify(notification);
}

void DBusNotificationBackend::sendNotify(const NotificationRef &n) {
    if (!bus_.isConnected()) return;
    // Showing the same notification again, or one with the same identifier, replaces it on screen.
    uint replacesId = 0;
    // Runs over a copy because erase() changes shown_. If the earlier showing has id 7, the new
    // call carries 7 and takes its place. If that id has not arrived yet, the new call carries 0
    // and the earlier entry is flagged for closing.
    for (const auto &entry : std::vector<std::shared_ptr<Shown>>(shown_)) {
        const bool same = entry->notification == n || (!n->identifier().isEmpty() &&
                                                       entry->notification->identifier() == n->identifier());
        if (!same || entry->withdrawn) continue;
        if (entry->id != 0 && replacesId == 0) {
            replacesId = entry->id;
            erase(entry);
        } else {
            entry->withdrawn = true; // closed once its id arrives
        }
    }

    const bool inlineReply = supportsInlineReply();
    // Keys and labels alternate, and the key is what onActionInvoked() gets back. The plain reply
    // key brings only a click, without text.
    QStringList actions{kDefaultAction, tr("Open")};
    if (!n->actionButtonTitle().isEmpty()) actions << kActionButton << n->actionButtonTitle();
    if (n->hasReplyButton()) actions << (inlineReply ? kInlineReplyAction : kReplyAction) << tr("Reply");

    QVariantMap hints;
    if (!desktopEntry_.isEmpty()) hints.insert(QStringLiteral("desktop-entry"), desktopEntry_);
    // Silence has to be asked for, since a server may otherwise play a sound of its own.
    if (n->soundName().isEmpty())
        hints.insert(QStringLiteral("suppress-sound"), true);
    else
        hints.insert(QStringLiteral("sound-name"), n->soundName() == UserNotification::defaultSoundName()
                                                       ? kDefaultSoundThemeName
                                                       : n->soundName());
    if (inlineReply && n->hasReplyButton() && !n->responsePlaceholder().isEmpty())
        hints.insert(QStringLiteral("x-kde-reply-placeholder-text"), n->responsePlaceholder());

    QString body = n->subtitle().isEmpty() ? n->informativeText()
                                           : n->subtitle() + QLatin1Char('\n') + n->informativeText();
    // A server that does not read markup would show the escaped characters literally.
    if (caps_.contains(QLatin1String("body-markup"))) body = escapeMarkup(body);

    QString appName = QGuiApplication::applicationDisplayName();
    if (appName.isEmpty()) appName = QCoreApplication::applicationName();

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The empty string is the icon argument, and -1 leaves the display time to the server.
    call << appName << replacesId << QString() << n->title() << body << actions << hints << int(-1);

    auto entry = std::make_shared<Shown>();
    entry->notification = n;
    // Listed before the call is answered, so that a withdrawal or a second showing in the meantime
    // finds the entry and can flag it.
    shown_.push_back(entry);

    auto *watch = send(call);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this, entry](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            logFailure("Notify", reply.error());
            erase(entry);
            return;
        }
        failureLogged_ = false;
        const uint id = reply.value();
        const bool stillListed = std::find(shown_.begin(), shown_.end(), entry) != shown_.end();
        // The id needed to close a notification withdrawn during the call is known only now, so
        // the close is sent from here.
        if (entry->withdrawn || !stillListed) {
            closeOnServer(id);
            erase(entry);
            return;
        }
        // A reused id belongs to the newest notification only.
        for (const auto &other : std::vector<std::shared_ptr<Shown>>(shown_))
            if (other != entry && other->id == id) erase(other);
        // From here on find() can match the entry, as it needs both id and issuer. The issuer is
        // the answering server's own connection name, which its signals carry too.
        entry->id = id;
        entry->issuer = reply.reply().service();
    });
}

void DBusNotificationBackend::withdraw(const NotificationRef &notification) {
    if (!notification) return;
    // Queued copies have not been sent, so removing them is enough.
    std::erase(waiting_, notification);
    for (const auto &entry : std::vector<std::shared_ptr<Shown>>(shown_)) {
        if (entry->notification != notification) continue;
        if (entry->id != 0) {
            closeOnServer(entry->id);
            erase(entry);
        } else {
            entry->withdrawn = true;
        }
    }
}

void DBusNotificationBackend::withdrawAll() {
    waiting_.clear();
    for (const auto &entry : std::vector<std::shared_ptr<Shown>>(shown_)) {
        if (entry->id != 0) {
            closeOnServer(entry->id);
            erase(entry);
        } else {
            // The entry stays listed until the answer to its Notify arrives and that handler
            // closes it.
            entry->withdrawn = true;
        }
    }
}

// Returns 0 for a notification that is not shown, is withdrawn or still waits for its id.
uint DBusNotificationBackend::serverId(const NotificationRef &notification) const {
    for (const auto &entry : shown_)
        if (entry->notification == notification && !entry->withdrawn) return entry->id;
    return 0;
}

// The caller's own finished handler must call deleteLater() on the watcher, or it stays until this
// object is destroyed.
QDBusPendingCallWatcher *DBusNotificationBackend::send(const QDBusMessage &call) {
    ++pendingCalls_;
    auto *watch = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    // Connected first, so the count is down before any handler of the answer runs.
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this] { --pendingCalls_; });
    return watch;
}

void DBusNotificationBackend::closeOnServer(uint id) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    auto *watch = send(call);
    connect(watch, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (w->isError()) logFailure("CloseNotification", w->error());
    });
}

std::shared_ptr<DBusNotificationBackend::Shown> DBusNotificationBackend::find(uint id,
                                                                              const QString &sender) const {
    // Entries still waiting for their answer have id 0, so 0 must not match. The sender is
    // compared as well, because two servers can give out the same number: id 7 from a former owner
    // is not id 7 from the present one.
    if (id == 0 || sender.isEmpty()) return nullptr;
    for (const auto &entry : shown_)
        if (entry->id == id && entry->issuer == sender) return entry;
    return nullptr;
}

void DBusNotificationBackend::erase(const std::shared_ptr<Shown> &entry) {
    std::erase(shown_, entry);
}

void DBusNotificationBackend::onActionInvoked(uint id, const QString &actionKey,
                                              const QDBusMessage &message) {
    auto entry = find(id, message.service());
    if (!entry || entry->withdrawn) return;
    using Type = UserNotification::ActivationType;
    // Stays empty for an unknown key, or for a button the notification does not have, and the
    // signal is then ignored.
    std::optional<Type> type;
    if (actionKey == kDefaultAction)
        type = Type::ContentsClicked;
    else if (actionKey == kActionButton && !entry->notification->actionButtonTitle().isEmpty())
        type = Type::ActionButtonClicked;
    else if ((actionKey == kReplyAction || actionKey == kInlineReplyAction) &&
             entry->notification->hasReplyButton())
        type = Type::Replied; // no text: the program asks for it itself
    if (!type) return;
    NotificationRef n = entry->notification;
    // The entry stays in shown_ after a click; the server's closing signal removes it.
    reportActivation(n, *type, QString());
}

void DBusNotificationBackend::onNotificationReplied(uint id, const QString &text,
                                                    const QDBusMessage &message) {
    auto entry = find(id, message.service());
    if (!entry || entry->withdrawn || !entry->notification->hasReplyButton()) return;
    NotificationRef n = entry->notification;
    // Never null, so a reply typed inline differs from a bare "Reply" click even when empty.
    reportActivation(n, UserNotification::ActivationType::Replied, text.isNull() ? QStringLiteral("") : text);
}

void DBusNotificationBackend::onNotificationClosed(uint id, uint reason, const QDBusMessage &message) {
    // The entry goes whatever the reason. After withdraw() has closed a notification its entry is
    // already gone, so the signal that follows finds nothing.
    if (auto entry = find(id, message.service())) erase(entry);
}

void DBusNotificationBackend::onOwnerChanged(const QString &service, const QString &oldOwner,
                                             const QString &newOwner) {
    // A server may have appeared or gone, so isAvailable() has to ask again. Entries with id 0
    // survive the loop below because the answer or error for their Notify is still to come.
    available_.reset();
    // The ids of a server that went away mean nothing to its successor.
    for (const auto &entry : std::vector<std::shared_ptr<Shown>>(shown_))
        if (entry->id != 0) erase(entry);
    if (!newOwner.isEmpty()) requestCapabilities();
}

void DBusNotificationBackend::logFailure(const char *call, const QDBusError &error) {
    // Logs one line per run of failures: a successful GetCapabilities or Notify clears the flag, a
    // successful CloseNotification does not.
    if (failureLogged_) return;
    failureLogged_ = true;
    foundation::log(
        QStringLiteral("desktop notifications: %1 failed: %2").arg(QLatin1String(call), error.name()));
}

} // namespace desktop
