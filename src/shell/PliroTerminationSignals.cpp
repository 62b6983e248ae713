/*
 * Turns termination signals into a call from the Qt event loop. writeSignal() puts the signal
 * number into one end of a socket pair, and the notifier takes one byte at a time from the other
 * end and passes it to the callback.
 */
#include "PliroTerminationSignals.h"

#include "Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int gPipe[2] = {-1, -1};

extern "C" void writeSignal(int signal) {
    // A handler can interrupt code that is about to read errno, so the value is put back after the
    // write.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool PliroTerminationSignals::install(std::function<void(int)> onSignal) {
    // A repeated call keeps the first callback and discards the new one.
    if (gPipe[0] >= 0) return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gPipe) != 0) {
        foundation::log(
            QStringLiteral("signal pipe cannot be made: %1").arg(QString::fromLocal8Bit(strerror(errno))));
        return false;
    }
    ::fcntl(gPipe[1], F_SETFL, ::fcntl(gPipe[1], F_GETFL) | O_NONBLOCK);
    auto *notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onSignal = std::move(onSignal)] {
        unsigned char byte = 0;
        if (::read(gPipe[0], &byte, 1) == 1 && onSignal) onSignal(byte);
    });
    struct sigaction action {};
    action.sa_handler = writeSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The handlers go in last, when the socket pair and the notifier are ready for a first byte.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    return true;
}
