#include "Log.h"

#include <cstdio>
#include <mutex>

namespace foundation {

namespace {
// One lock for the capture list and for writing, so lines from several threads
// never interleave.
std::mutex gMutex;
LogCapture *gCapture = nullptr;
} // namespace

void deliver(LogChannel channel, const QString &text) {
    std::lock_guard lock(gMutex);
    if (gCapture) {
        gCapture->lines_.push_back(LogCapture::Line{channel, text});
        return;
    }
    const QByteArray bytes = text.toUtf8();
    if (channel == LogChannel::System)
        std::fprintf(stderr, "pliro: %s\n", bytes.constData());
    else
        std::fprintf(stderr, "%s\n", bytes.constData());
    std::fflush(stderr);
}

void log(const QString &message) {
    deliver(LogChannel::System, message);
}

void logLine(const QString &line) {
    deliver(LogChannel::StandardError, line);
}

LogCapture::LogCapture() {
    std::lock_guard lock(gMutex);
    outer_ = gCapture;
    gCapture = this;
}

LogCapture::~LogCapture() {
    std::lock_guard lock(gMutex);
    // Unlink this capture wherever it sits, so destruction out of order is safe.
    for (LogCapture **link = &gCapture; *link; link = &(*link)->outer_) {
        if (*link == this) {
            *link = outer_;
            break;
        }
    }
}

std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard lock(gMutex);
    return lines_;
}

QString LogCapture::joined() const {
    std::lock_guard lock(gMutex);
    QStringList parts;
    for (const Line &l : lines_)
        parts << l.text;
    return parts.join(QLatin1Char('\n'));
}

void LogCapture::clear() {
    std::lock_guard lock(gMutex);
    lines_.clear();
}

} // namespace foundation
