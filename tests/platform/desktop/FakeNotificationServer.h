/*
 * Stands in for the desktop's notification service so that tests can inspect the calls a client
 * makes and play the server's part in return. Qt routes incoming D-Bus calls to the scriptable
 * slots, which store their arguments in arrival order; tests read those lists directly in the same
 * process. Nothing is displayed and no signal is sent by itself, not even after a close.
 * registerOnBus() has to succeed before a client can reach the slots.
 */
#pragma once

// A tiny org.freedesktop.Notifications server: records what it is asked and emits
// the signals a test tells it to.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One Notify call as it came in; the icon argument is the one not kept.
    struct Call {
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout;
    };

    FakeNotificationServer(QDBusConnection bus, QStringList capabilities)
        : bus_(std::move(bus)), capabilities_(std::move(capabilities)) {}

    // The object is exported before the name is taken, so a client that sees the name appear finds
    // the slots already there.
    bool registerOnBus() {
        return bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                   QDBusConnection::ExportScriptableSlots) &&
               bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    const std::vector<Call> &calls() const { return calls_; }
    const std::vector<uint> &closed() const { return closed_; }

    // Emits a signal of the notification interface from `from` (the server's own
    // connection unless another is given).
    void emitSignal(const QString &name, const QVariantList &args, QDBusConnection *from = nullptr) {
        // The signal is built by hand rather than declared in the class, which lets a test send it
        // through a foreign connection as well.
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), name);
        signal.setArguments(args);
        (from ? *from : bus_).send(signal);
    }

public slots:
    Q_SCRIPTABLE QStringList GetCapabilities() { return capabilities_; }
    // The parameter types and their order make up the D-Bus signature that clients call, so
    // changing one breaks the match.
    Q_SCRIPTABLE uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                             const QString &summary, const QString &body, const QStringList &actions,
                             const QVariantMap &hints, int expireTimeout) {
        calls_.push_back({appName, replacesId, summary, body, actions, hints, expireTimeout});
        // A replacement keeps its id: 0 yields 7, then 8, while 7 yields 7 again. Zero is never
        // handed out at the start, since it means "new".
        return replacesId ? replacesId : nextId_++;
    }
    Q_SCRIPTABLE void CloseNotification(uint id) { closed_.push_back(id); }

private:
    QDBusConnection bus_;
    QStringList capabilities_;
    std::vector<Call> calls_;
    std::vector<uint> closed_;
    uint nextId_ = 7;
};
