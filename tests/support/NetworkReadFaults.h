#pragma once

// The faults every network read of the program must survive, one table for
// every road (service calls and pictures): each ends by the road's byte bound or
// by its overall deadline, with no more of the answer held than a small
// multiple of the bound, and the next read then works.

#include "Answer.h"
#include "BoundedReader.h"
#include "Clock.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct NetworkReadFault {
    const char *name;
    enum Ending { TooLarge, PastDeadline } ending;
    std::function<sandbox::Answer(qint64 bound)> answer;
};

// An answer of the stand-in's own making: status 200, never compressed.
inline sandbox::Answer plainAnswer(std::string body) {
    sandbox::Answer a;
    a.status = 200;
    a.body = std::move(body);
    a.contentType = "application/octet-stream";
    return a;
}

inline std::vector<NetworkReadFault> networkReadFaults() {
    return {
        {"an endless body in chunks, no length", NetworkReadFault::TooLarge,
         [](qint64) {
             sandbox::Answer a = plainAnswer("endless ");
             a.endless = true;
             return a;
         }},
        {"an endless body under a false length", NetworkReadFault::TooLarge,
         [](qint64) {
             sandbox::Answer a = plainAnswer("endless ");
             a.endless = true;
             a.falseLength = 1LL << 40;
             return a;
         }},
        {"a byte at a time, never silent, never ending", NetworkReadFault::PastDeadline,
         [](qint64) {
             sandbox::Answer a = plainAnswer("drip ");
             a.dripMs = 20;
             return a;
         }},
        {"one byte over the bound, in chunks", NetworkReadFault::TooLarge,
         [](qint64 bound) {
             sandbox::Answer a = plainAnswer(std::string(size_t(bound) + 1, 'x'));
             a.chunked = true;
             return a;
         }},
    };
}

// Most of an answer a reader may have held: the bound, what the network layer
// may read ahead of it, and a socket read's worth more.
inline qint64 heldAnswerLimit(qint64 bound) {
    return bound + 2 * foundation::BoundedReader::kReadBufferSize;
}

// The growth of the process's resident peak since made (Linux resets the peak
// on request): what a read took in memory, wherever it was held.
class ResidentPeak {
public:
    ResidentPeak() {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly)) reset.write("5");
        start_ = field("VmRSS:");
    }
    qint64 growth() const { return field("VmHWM:") - start_; }
    // What the stand-in, the test and the network layer's own reading (a few tens
    // of MB while the reading thread is busy) may take besides the answer; a
    // network layer let to read without limit takes hundreds.
    static qint64 limitFor(qint64 bound) { return 8 * bound + 64 * 1024 * 1024; }

private:
    static qint64 field(const char *name) {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(name))
                return line.mid(qsizetype(qstrlen(name))).trimmed().split(' ').value(0).toLongLong() * 1024;
        return 0;
    }
    qint64 start_ = 0;
};

// Moves a virtual clock on by `total` seconds in steps shorter than any idle
// time-out, each after more of a dripping answer arrived (`arrived` says so),
// so only an overall deadline can end the request. False when no byte came.
// The bytes of any reader count (a heartbeat's answers too), so keep `step`
// small: every step taken on another answer's bytes eats into the idle time-out.
inline bool advanceThroughADrip(foundation::VirtualClock &clock, double total, double step,
                                const std::function<bool(const std::function<bool()> &)> &waitFor,
                                const std::function<bool()> &ended) {
    const auto taken = [] { return foundation::BoundedReader::takenBytes(); };
    for (double done = 0; done < total && !ended();) {
        const qint64 before = taken();
        if (!waitFor([&] { return taken() > before || ended(); })) return false;
        const double now = std::min(step, total - done);
        clock.advance(now);
        done += now;
    }
    return true;
}

} // namespace testsupport
