#pragma once

// Notifications through the desktop's notification server (org.freedesktop.Notifications
// on the session bus). Every call is asynchronous, so a missing or stuck server
// never blocks the program; failures are logged once until a call succeeds again.
//
// The server's signals are taken only from the bus name that issued the notification
// id and only for ids this program was given: any other process on the session bus
// could otherwise make the program act (post a reply) as if the user had.

#include "UserNotificationBackend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

#include <optional>
#include <vector>

class QDBusError;
class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace desktop {

class DBusNotificationBackend : public QObject, public UserNotificationBackend {
    Q_OBJECT
public:
    // `desktopEntry`: the desktop file id without ".desktop", sent as the "desktop-entry" hint.
    DBusNotificationBackend(const QDBusConnection &bus, const QString &desktopEntry,
                            QObject *parent = nullptr);
    ~DBusNotificationBackend() override;

    // A server owns the name, or the bus can start one.
    bool isAvailable() const override;
    // Until the server has listed its capabilities, a reply button is assumed possible.
    bool supportsReply() const override;
    bool supportsInlineReply() const override;

    void show(const NotificationRef &notification) override;
    void withdraw(const NotificationRef &notification) override;
    void withdrawAll() override;

    bool capabilitiesKnown() const { return capsState_ == CapsState::Known; }
    QStringList capabilities() const { return caps_; }
    // The server's id of a shown notification; 0 while none has been given.
    uint serverId(const NotificationRef &notification) const;
    // Calls sent and not yet answered.
    int pendingCalls() const { return pendingCalls_; }

private slots:
    void onActionInvoked(uint id, const QString &actionKey, const QDBusMessage &message);
    void onNotificationReplied(uint id, const QString &text, const QDBusMessage &message);
    void onNotificationClosed(uint id, uint reason, const QDBusMessage &message);
    void onOwnerChanged(const QString &service, const QString &oldOwner, const QString &newOwner);

private:
    struct Shown {
        NotificationRef notification;
        uint id = 0;    // 0 while Notify is unanswered
        QString issuer; // the unique bus name that answered Notify
        bool withdrawn = false;
    };
    enum class CapsState { Unknown, Requested, Known };

    void requestCapabilities();
    void sendNotify(const NotificationRef &n);
    void closeOnServer(uint id);
    std::shared_ptr<Shown> find(uint id, const QString &sender) const;
    void erase(const std::shared_ptr<Shown> &entry);
    void logFailure(const char *call, const QDBusError &error);
    QDBusPendingCallWatcher *send(const QDBusMessage &call);

    QDBusConnection bus_;
    QString desktopEntry_;
    QDBusServiceWatcher *watcher_ = nullptr;
    CapsState capsState_ = CapsState::Unknown;
    QStringList caps_;
    std::vector<NotificationRef> waiting_; // held back until the capabilities are known
    std::vector<std::shared_ptr<Shown>> shown_;
    mutable std::optional<bool> available_;
    bool failureLogged_ = false;
    int pendingCalls_ = 0;
};

} // namespace desktop
