#pragma once

// The one way the program reads a network reply. Made right after the request
// goes out, on the reply's thread, it keeps the network layer from reading far
// ahead (a read-buffer size), takes the bytes as they arrive and refuses the
// answer past its byte bound whether or not a length was announced, and ends a
// request that stays silent too long or runs past its overall deadline, so a
// server that drips a byte at a time cannot hold it for ever. Both times run on
// foundation::Clock. Every handler runs on the reply's thread; the ending comes
// once, never from inside cancel() or another handler.

#include <QByteArray>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace foundation {

class BoundedReader : public std::enable_shared_from_this<BoundedReader> {
public:
    enum class Ending {
        Finished,     // the reply finished by itself (successfully or not)
        TooLarge,     // the answer passed the byte bound: what arrived is dropped
        IdleTimedOut, // nothing moved for the idle time-out
        PastDeadline, // the overall deadline passed, however much was still moving
        Cancelled,    // cancel()
    };

    struct Limits {
        qint64 maximumBytes = 0; // body bytes beyond which the answer is refused
        double idleTimeout = 0;  // seconds without transfer; 0: none
        double deadline = 0;     // seconds from the start; 0: none
    };

    struct Handlers {
        std::function<void(qint64 sent, qint64 total)> uploadProgress;
        std::function<void(qint64 received, qint64 total)> downloadProgress;
        // New bytes were taken into body().
        std::function<void()> arrived;
        // Once. The reply is still open for its status and headers.
        std::function<void(Ending)> ended;
    };

    // What the network layer holds of an answer before the reader takes it:
    // without a limit it buffers all that arrives, however much and however fast.
    static constexpr qint64 kReadBufferSize = 1024 * 1024;

    // Every request a reader will read asks for a connection of its own: on a
    // kept-alive connection the network thread may read a body ahead of any
    // read-buffer size, without limit.
    static void prepareRequest(QNetworkRequest &request);
    static std::shared_ptr<BoundedReader> start(QNetworkReply *reply, Limits limits, Handlers handlers);
    ~BoundedReader();
    BoundedReader(const BoundedReader &) = delete;
    BoundedReader &operator=(const BoundedReader &) = delete;

    // Aborts the reply; ended(Cancelled) follows on a later turn. Nothing once ended.
    void cancel();
    // Counts the deadline from now (an upload is done and the answer is awaited).
    void restartDeadline();

    const QByteArray &body() const { return body_; }
    QByteArray takeBody() { return std::exchange(body_, QByteArray()); }
    bool hasEnded() const { return ending_.has_value() && delivered_; }
    QNetworkReply *reply() const { return reply_.data(); }

    // The most bytes of an answer (taken, or waiting in the reply) a reader has
    // held at once since the last reset, and the bytes all readers have taken
    // since the start (tests).
    static qint64 peakHeldBytes();
    static void resetPeakHeldBytes();
    static qint64 takenBytes();

    struct Mailbox;
    explicit BoundedReader(QNetworkReply *reply, Limits limits, Handlers handlers);

private:
    void connectReply();
    bool takeArrived();
    void stop(Ending ending);
    void finished();
    void deliver();
    void noteActivity();
    void armIdleCheck(double due);
    void armDeadline(double due);
    void checkIdle();
    void post(std::function<void(BoundedReader &)> work);
    // Schedules `work` at `due` on the program's clock, run on the reply's thread.
    uint64_t postAt(double due, std::function<void(BoundedReader &)> work);

    QPointer<QNetworkReply> reply_;
    Limits limits_;
    Handlers handlers_;
    QByteArray body_;
    std::optional<Ending> ending_;
    bool delivered_ = false;
    double lastActivity_ = 0;
    uint64_t idleEntry_ = 0;
    uint64_t deadlineEntry_ = 0;
    std::shared_ptr<Mailbox> mailbox_;
    std::vector<QMetaObject::Connection> connections_;
};

using BoundedReaderRef = std::shared_ptr<BoundedReader>;

} // namespace foundation
