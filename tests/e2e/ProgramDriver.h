#pragma once

// The test's side of the program's test driver: starts the built program in its
// own process with private folders, connects to its driver socket and sends
// commands, each answered on one line. Waits are on answers and on the
// program's virtual clock; a real-time guard only turns a hang into a failure.

#include "CheckoutPaths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QPointF>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRectF>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace e2e {

constexpr int kGuardMs = 60000;

// Private folders of one simulated person: home, XDG folders, the fake
// browser's record and the driver socket's folder (0700).
struct Desk {
    QTemporaryDir root;
    QString path(const QString &name) const { return root.path() + "/" + name; }
    bool prepare(const QString &settingsFile) {
        if (!root.isValid()) return false;
        for (const char *sub : {"home", "config", "cache", "data", "runtime", "bin", "driver"})
            if (!QDir().mkpath(path(sub))) return false;
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path("driver"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The browser the program opens pages with: it only notes the address.
        QFile opener(path("bin/xdg-open"));
        if (!opener.open(QIODevice::WriteOnly)) return false;
        opener.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(path("opened.txt")).toUtf8());
        opener.close();
        opener.setPermissions(opener.permissions() | QFile::ExeOwner);
        settings = settingsFile;
        return true;
    }
    QProcessEnvironment environment(bool withDriver) const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", path("home"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_CACHE_HOME", path("cache"));
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        env.insert("PATH", path("bin") + ":" + env.value("PATH"));
        env.insert("PLIRO_SETTINGS", settings);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        if (geteuid() == 0) env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (withDriver)
            env.insert("PLIRO_TEST_DRIVER", socketPath());
        else
            env.remove("PLIRO_TEST_DRIVER");
        return env;
    }
    QString socketPath() const { return path("driver/driver.sock"); }
    QStringList opened() const {
        QFile f(path("opened.txt"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QString settings;
};

inline QRectF frameOf(const QJsonValue &view) {
    const QJsonArray f = view.toObject().value("frame").toArray();
    if (f.size() != 4) return {};
    return QRectF(f.at(0).toDouble(), f.at(1).toDouble(), f.at(2).toDouble(), f.at(3).toDouble());
}
inline QPointF centre(const QJsonValue &view) {
    return frameOf(view).center();
}
inline QJsonObject info(const QJsonValue &view) {
    return view.toObject().value("info").toObject();
}

class Program {
public:
    explicit Program(const Desk &desk) : desk_(desk) {}
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(kGuardMs);
        }
        // An instance the program started itself is not this process's child.
        if (attachedPid_ > 0) ::kill(pid_t(attachedPid_), SIGKILL);
    }
    // Starts the program and connects to its driver.
    bool start(const QStringList &arguments = {}) {
        QFile::remove(desk_.socketPath());
        process_.setProcessEnvironment(desk_.environment(true));
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        // Never outlives the test, even one that crashes; started with the usual
        // mask, under which new files are readable by others unless the program says no.
        process_.setChildProcessModifier([] {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::umask(022);
        });
        process_.start(checkout::pliroExecutable(), arguments);
        if (!process_.waitForStarted(kGuardMs)) return false;
        // The socket appears in the private folder once the program listens.
        QFileSystemWatcher watcher({QFileInfo(desk_.socketPath()).path()});
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
        QObject::connect(&process_, &QProcess::finished, &loop, &QEventLoop::quit);
        guard.start(kGuardMs);
        while (!QFile::exists(desk_.socketPath()) && guard.isActive() &&
               process_.state() == QProcess::Running)
            loop.exec();
        if (!QFile::exists(desk_.socketPath())) return false;
        socket_.connectToServer(desk_.socketPath());
        return socket_.waitForConnected(kGuardMs);
    }
    // A second start, without the driver, that hands its arguments over and ends.
    int handOver(const QStringList &arguments) const {
        QProcess second;
        second.setProcessEnvironment(desk_.environment(false));
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(checkout::pliroExecutable(), arguments);
        if (!second.waitForFinished(kGuardMs)) return -1;
        return second.exitCode();
    }
    bool waitForExit(int ms = kGuardMs) {
        socket_.abort();
        return process_.waitForFinished(ms) && process_.exitStatus() == QProcess::NormalExit;
    }
    int exitCode() const { return process_.exitCode(); }
    bool running() const {
        if (attachedPid_ > 0) return ::kill(pid_t(attachedPid_), 0) == 0;
        return process_.state() == QProcess::Running;
    }
    qint64 pid() const { return attachedPid_ > 0 ? attachedPid_ : process_.processId(); }
    // A signal as the session or `kill` sends it.
    bool signal(int number) const { return pid() > 0 && ::kill(pid_t(pid()), number) == 0; }
    // Connects to an instance that the program started itself (a relaunch): the
    // first driver on the socket that answers with a process other than `notPid`.
    bool attach(qint64 notPid) {
        QElapsedTimer guard;
        guard.start();
        while (guard.elapsed() < kGuardMs) {
            socket_.abort();
            socket_.connectToServer(desk_.socketPath());
            if (socket_.waitForConnected(1000)) {
                const qint64 answered = qint64(send({{"cmd", "pid"}}).value("pid").toDouble());
                if (answered > 0 && answered != notPid) {
                    attachedPid_ = answered;
                    return true;
                }
            }
            QEventLoop wait;
            QTimer::singleShot(100, &wait, &QEventLoop::quit);
            wait.exec();
        }
        return false;
    }

    QJsonObject send(QJsonObject command) {
        command["id"] = ++lastId_;
        // What a person types in secret stays out of the test's own messages.
        QJsonObject shown = command;
        if (shown.value("secret").toBool()) shown["text"] = QStringLiteral("(hidden)");
        socket_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        socket_.flush();
        QElapsedTimer guard;
        guard.start();
        while (guard.elapsed() < kGuardMs) {
            while (socket_.canReadLine()) {
                const QJsonObject answer = QJsonDocument::fromJson(socket_.readLine()).object();
                if (answer.value("id").toInt() == lastId_) {
                    EXPECT_TRUE(answer.value("ok").toBool())
                        << QJsonDocument(shown).toJson().toStdString() << " → "
                        << QJsonDocument(answer).toJson().toStdString();
                    return answer;
                }
            }
            if (socket_.state() != QLocalSocket::ConnectedState) break;
            socket_.waitForReadyRead(1000);
        }
        ADD_FAILURE() << "no answer to " << QJsonDocument(shown).toJson().toStdString();
        return {};
    }

    // --- commands
    QJsonArray windows() { return send({{"cmd", "windows"}}).value("windows").toArray(); }
    // The first listed window of a class (0 when none).
    int window(const QString &className, bool visibleOnly = true) {
        for (const auto &w : windows()) {
            const QJsonObject o = w.toObject();
            if (o.value("class").toString() == className && (!visibleOnly || o.value("visible").toBool()))
                return o.value("id").toInt();
        }
        return 0;
    }
    // The first visible window whose object name is `name` (0 when none).
    int windowNamed(const QString &name) {
        for (const auto &w : windows()) {
            const QJsonObject o = w.toObject();
            if (o.value("name").toString() == name && o.value("visible").toBool())
                return o.value("id").toInt();
        }
        return 0;
    }
    QRectF windowFrame(int window) {
        for (const auto &w : windows())
            if (w.toObject().value("id").toInt() == window) return frameOf(w);
        return {};
    }
    bool isKey(int window) {
        for (const auto &w : windows())
            if (w.toObject().value("id").toInt() == window) return w.toObject().value("key").toBool();
        return false;
    }
    void advance(double seconds) { send({{"cmd", "advance"}, {"seconds", seconds}}); }
    QJsonArray views(int window, const QString &className) {
        return send({{"cmd", "views"}, {"window", window}, {"class", className}}).value("views").toArray();
    }
    QJsonObject columns() { return send({{"cmd", "columns"}}); }
    // The shown widgets of a Qt widget window (of one class, or all).
    QJsonArray widgets(int window, const QString &className = {}) {
        return send({{"cmd", "widgets"}, {"window", window}, {"class", className}})
            .value("widgets")
            .toArray();
    }
    void click(int window, QPointF p, QJsonArray modifiers = {}, const QString &type = "click") {
        send({{"cmd", "mouse"},
              {"window", window},
              {"type", type},
              {"x", p.x()},
              {"y", p.y()},
              {"modifiers", modifiers}});
    }
    void wheel(int window, QPointF p, int dy) {
        send({{"cmd", "wheel"}, {"window", window}, {"x", p.x()}, {"y", p.y()}, {"dy", dy}});
    }
    void key(int window, const QString &key, const QString &text = {}) {
        send({{"cmd", "key"}, {"window", window}, {"key", key}, {"text", text}});
    }
    void type(int window, const QString &text) {
        send({{"cmd", "type"}, {"window", window}, {"text", text}});
    }
    // Typing into a field that hides what it shows (a password).
    void typeSecret(int window, const QString &text) {
        send({{"cmd", "type"}, {"window", window}, {"text", text}, {"secret", true}});
    }
    void png(int window, const QString &name) {
        QDir().mkpath("test-output/e2e");
        send({{"cmd", "png"},
              {"window", window},
              {"path", QDir::current().absoluteFilePath("test-output/e2e/" + name + ".png")}});
    }

    // Runs the program's clock a frame at a time until `done` holds (each step is
    // an answer from the program, so its network and queues move meanwhile).
    bool until(const std::function<bool()> &done, double step = 1.0 / 60.0) {
        QElapsedTimer guard;
        guard.start();
        while (guard.elapsed() < kGuardMs) {
            if (done()) return true;
            if (!running()) return false;
            advance(step);
        }
        return done();
    }

private:
    const Desk &desk_;
    QProcess process_;
    QLocalSocket socket_;
    int lastId_ = 0;
    qint64 attachedPid_ = 0;
};

// The first shown widget of a Qt window that `match` accepts (undefined when none).
inline QJsonValue widgetWhere(Program &program, int window,
                              const std::function<bool(const QJsonObject &)> &match) {
    for (const auto &w : program.widgets(window))
        if (match(w.toObject())) return w;
    return {};
}

// Preferences opened with Ctrl+, from `mainWindow`, its Account pane chosen and the
// account `name` selected in its table; answers the Preferences window (0 when it failed).
inline int openAccountPaneAt(Program &program, int mainWindow, const QString &name) {
    program.key(mainWindow, "Ctrl+,");
    int prefs = 0;
    if (!program.until([&] { return (prefs = program.windowNamed("PreferencesWindow")) != 0; })) return 0;
    const QJsonValue accountTab = widgetWhere(program, prefs, [](const QJsonObject &w) {
        return w.value("action").toString() == "AccountPreferences";
    });
    if (accountTab.isUndefined()) return 0;
    program.click(prefs, centre(accountTab));
    QJsonValue row;
    const bool found = program.until([&] {
        const QJsonValue table = widgetWhere(program, prefs, [](const QJsonObject &w) {
            return w.value("name").toString() == "accountsTableView";
        });
        for (const auto &r : table.toObject().value("rows").toArray())
            if (r.toObject().value("text").toString() == name) row = r;
        return !row.isUndefined();
    });
    if (!found) return 0;
    program.click(prefs, centre(row));
    return prefs;
}

} // namespace e2e
