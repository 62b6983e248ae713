#pragma once

// Shared by the programs the start-up benchmark starts: the moment the first
// window is shown (or the program's restored window is drawn), print
// "shown <resident KiB>" and quit.

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace startupprobe {

inline long residentKiB() {
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Prints "shown <resident KiB>" (and, for a closer look, copies the memory map
// to the file STARTUP_PROBE_SMAPS names), then quits on the next turn.
inline void report() {
    std::printf("shown %ld\n", residentKiB());
    if (const char *dump = std::getenv("STARTUP_PROBE_SMAPS")) {
        QFile in(QStringLiteral("/proc/self/smaps")), out(QString::fromLocal8Bit(dump));
        if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)) out.write(in.readAll());
    }
    std::fflush(stdout);
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
}

class FirstWindowReporter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!reported_ && event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            reported_ = true;
            // Reported at once: what the start does after the window is not counted.
            report();
        }
        return false;
    }

private:
    bool reported_ = false;
};

} // namespace startupprobe
