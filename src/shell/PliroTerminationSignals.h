#pragma once

// SIGINT, SIGTERM and SIGHUP end the program the same way as quitting: the
// handler only writes the signal number into a pipe, and the main thread reads
// it under a QSocketNotifier and calls the handler given here.

#include <QObject>

#include <functional>

class QSocketNotifier;

class PliroTerminationSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers once; `onSignal` runs on the main thread.
    static bool install(std::function<void(int signal)> onSignal);

private:
    PliroTerminationSignals() = default;
};
