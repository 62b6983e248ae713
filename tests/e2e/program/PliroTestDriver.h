#pragma once

// A remote control for tests that run the real program in its own process.
// Built only into the end-to-end program (pliro-e2e), never into pliro. When
// PLIRO_TEST_DRIVER names a local socket path, the program runs on a virtual
// clock and answers line-delimited JSON commands on that socket (windows,
// clock, synthetic input to a window's host widget, pictures of windows, and a
// few read-only queries of the view tree and of Qt widget windows, which never
// answer what a password field holds). Without the variable it runs as pliro.

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <deque>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QUrl;
class QWidget;

namespace foundation {
class VirtualClock;
}

class PliroTestDriver : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kEnvironmentVariable = "PLIRO_TEST_DRIVER";
    // Starts the driver when the variable is set (once per process); answers
    // whether it runs.
    static bool startIfRequested();

    // One command; `deferred` is what runs after the answer has been written
    // (input that may open a nested event loop). Public for the tests.
    QJsonObject perform(const QJsonObject &command, std::function<void()> &deferred);

public slots:
    // The off-screen platform opens no URLs: hand them to the desktop's opener, as X11 does.
    void openWithDesktop(const QUrl &url);

private:
    explicit PliroTestDriver(std::shared_ptr<foundation::VirtualClock> clock);
    bool listen(const QString &path);
    void takeConnection();
    void readLines();
    void scheduleNext();
    void performNext();

    void giveFocusBack();
    QJsonObject windows() const;
    QJsonObject advance(double seconds);
    QJsonObject views(QWidget *window, const QString &className) const;
    QJsonObject columns() const;

    std::shared_ptr<foundation::VirtualClock> clock_;
    QLocalServer *server_ = nullptr;
    QPointer<QLocalSocket> peer_;
    QByteArray buffer_;
    std::deque<QByteArray> pending_;
    bool scheduled_ = false;
    bool busy_ = false;
    bool standInForWindowManager_ = false;
    std::vector<QPointer<QWindow>> recentFocus_; // most recent last
};
