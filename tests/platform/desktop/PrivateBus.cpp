/*
 * Starts a dbus-daemon as a child process and hands out named connections to it. start() writes a
 * configuration into the temporary folder, launches the daemon and reads the address it prints;
 * connect() needs that address, so it comes after a successful start(). The names handed out are
 * remembered so that the destructor can close them.
 */
#include "PrivateBus.h"

#include <QFile>
#include <QStandardPaths>

PrivateBus::~PrivateBus() {
    // Connections are closed before the daemon is killed, so none of them sees its bus vanish.
    for (const QString &name : names_)
        QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.kill();
        daemon_.waitForFinished(5000);
    }
}

bool PrivateBus::start() {
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (exe.isEmpty() || !dir_.isValid()) return false;
    const QString config = dir_.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The socket lies in the temporary folder, and the policy lets any client own any name, so a
    // test can claim a well-known service name.
    file.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:dir=%1</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
            .arg(dir_.path())
            .toUtf8());
    // Closing flushes the text to disk before the daemon reads it.
    file.close();
    // "--nofork" keeps the daemon as our direct child; otherwise killing the child would leave the
    // real daemon running.
    daemon_.start(exe, {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address"),
                        QStringLiteral("--nofork")});
    if (!daemon_.waitForStarted(10000)) return false;
    // Waits for a whole line, as the address may arrive in pieces. A daemon that exits or stays
    // silent for 10 seconds ends the wait with false.
    while (!daemon_.canReadLine())
        if (!daemon_.waitForReadyRead(10000)) return false;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return !address_.isEmpty();
}

// Qt looks connections up by name across the process, so reusing an open name gives the existing
// connection, not a second one.
QDBusConnection PrivateBus::connect(const QString &name) {
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
}
