#include "BoundedReader.h"

#include "Clock.h"
#include "Scheduler.h"

#include <QNetworkRequest>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <atomic>

namespace foundation {

namespace {
std::atomic<qint64> gPeakHeld{0};
std::atomic<qint64> gTaken{0};

void notePeak(qint64 held) {
    qint64 peak = gPeakHeld.load(std::memory_order_relaxed);
    while (held > peak && !gPeakHeld.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
}
} // namespace

// The road from the schedule (which fires on the main thread) back to the
// reply's thread; emptied when the reader goes.
struct BoundedReader::Mailbox {
    std::mutex mutex;
    QObject *target = nullptr;
};

namespace {
// Runs `work` on the reply's thread, the mailbox's, unless the reader is gone by then.
void postThrough(BoundedReader::Mailbox &box, std::weak_ptr<BoundedReader> weak,
                 std::function<void(BoundedReader &)> work) {
    std::lock_guard lock(box.mutex);
    if (!box.target) return;
    QMetaObject::invokeMethod(
        box.target,
        [weak = std::move(weak), work = std::move(work)] {
            if (auto reader = weak.lock()) work(*reader);
        },
        Qt::QueuedConnection);
}
} // namespace

qint64 BoundedReader::peakHeldBytes() {
    return gPeakHeld.load(std::memory_order_relaxed);
}

void BoundedReader::resetPeakHeldBytes() {
    gPeakHeld.store(0, std::memory_order_relaxed);
}

qint64 BoundedReader::takenBytes() {
    return gTaken.load(std::memory_order_relaxed);
}

void BoundedReader::prepareRequest(QNetworkRequest &request) {
    request.setRawHeader("Connection", "close");
}

std::shared_ptr<BoundedReader> BoundedReader::start(QNetworkReply *reply, Limits limits, Handlers handlers) {
    auto reader = std::make_shared<BoundedReader>(reply, limits, std::move(handlers));
    reader->connectReply();
    return reader;
}

BoundedReader::BoundedReader(QNetworkReply *reply, Limits limits, Handlers handlers)
    : reply_(reply), limits_(limits), handlers_(std::move(handlers)), mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->target = new QObject;
}

BoundedReader::~BoundedReader() {
    Scheduler::shared().remove(idleEntry_);
    Scheduler::shared().remove(deadlineEntry_);
    for (const auto &connection : connections_)
        QObject::disconnect(connection);
    QObject *target;
    {
        std::lock_guard lock(mailbox_->mutex);
        target = std::exchange(mailbox_->target, nullptr);
    }
    if (target->thread() == QThread::currentThread())
        delete target;
    else
        target->deleteLater();
}

void BoundedReader::connectReply() {
    QNetworkReply *reply = reply_.data();
    // The network thread reads no further ahead than this. It takes the size only
    // from a reply that has started: a GET starts at once, one with a body on the
    // next turn of the queue, so it is given again then.
    reply->setReadBufferSize(kReadBufferSize);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(kReadBufferSize); }, Qt::QueuedConnection);

    std::weak_ptr<BoundedReader> weak = weak_from_this();
    connections_.push_back(QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [weak] {
        auto reader = weak.lock();
        if (!reader || reader->ending_ || !reader->reply_) return;
        // Refused as soon as the announced length shows it.
        const QVariant length = reader->reply_->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > reader->limits_.maximumBytes)
            reader->stop(Ending::TooLarge);
    }));
    connections_.push_back(QObject::connect(reply, &QNetworkReply::readyRead, reply, [weak] {
        auto reader = weak.lock();
        if (!reader || reader->ending_) return;
        reader->noteActivity();
        if (!reader->takeArrived()) {
            reader->stop(Ending::TooLarge);
            return;
        }
        if (reader->handlers_.arrived) reader->handlers_.arrived();
    }));
    connections_.push_back(QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                                            [weak](qint64 received, qint64 total) {
                                                auto reader = weak.lock();
                                                if (!reader || reader->ending_) return;
                                                reader->noteActivity();
                                                // What the network layer counted, taken or not, announced or
                                                // not.
                                                if (received > reader->limits_.maximumBytes) {
                                                    reader->stop(Ending::TooLarge);
                                                    return;
                                                }
                                                if (reader->handlers_.downloadProgress)
                                                    reader->handlers_.downloadProgress(received, total);
                                            }));
    connections_.push_back(
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [weak](qint64 sent, qint64 total) {
            auto reader = weak.lock();
            if (!reader || reader->ending_) return;
            reader->noteActivity();
            if (reader->handlers_.uploadProgress) reader->handlers_.uploadProgress(sent, total);
        }));
    connections_.push_back(QObject::connect(reply, &QNetworkReply::finished, reply, [weak] {
        if (auto reader = weak.lock()) reader->finished();
    }));
    // A reply destroyed unfinished (its manager went at exit) ends nothing: the
    // handlers, and what they hold, are let go.
    connections_.push_back(QObject::connect(reply, &QObject::destroyed, [weak] {
        auto reader = weak.lock();
        if (reader && !reader->delivered_) reader->handlers_ = Handlers();
    }));

    noteActivity();
    const double now = Clock::current().now();
    if (limits_.idleTimeout > 0) armIdleCheck(now + limits_.idleTimeout);
    if (limits_.deadline > 0) armDeadline(now + limits_.deadline);
}

bool BoundedReader::takeArrived() {
    if (!reply_ || !reply_->isOpen()) return true;
    const qint64 bound = limits_.maximumBytes;
    while (reply_->bytesAvailable() > 0) {
        const qint64 room = std::max<qint64>(bound - body_.size(), 0);
        // One byte past the bound is enough to know.
        const QByteArray piece = reply_->read(std::min(reply_->bytesAvailable(), room + 1));
        if (piece.isEmpty()) break;
        body_ += piece;
        gTaken.fetch_add(piece.size(), std::memory_order_relaxed);
        notePeak(body_.size() + reply_->bytesAvailable());
        if (body_.size() > bound) return false;
    }
    return true;
}

void BoundedReader::cancel() {
    stop(Ending::Cancelled);
}

void BoundedReader::stop(Ending ending) {
    if (ending_ || !reply_) return;
    ending_ = ending;
    body_ = QByteArray();
    // abort() finishes the reply before it returns; the ending goes out later.
    reply_->abort();
    post([](BoundedReader &reader) { reader.deliver(); });
}

void BoundedReader::finished() {
    if (ending_) return; // ours: delivered from the queue
    // The rest of the answer; an oversized one is dropped unread with the reply.
    ending_ = takeArrived() ? Ending::Finished : Ending::TooLarge;
    if (*ending_ == Ending::TooLarge) body_ = QByteArray();
    deliver();
}

void BoundedReader::deliver() {
    if (delivered_ || !ending_) return;
    delivered_ = true;
    Scheduler::shared().remove(std::exchange(idleEntry_, 0));
    Scheduler::shared().remove(std::exchange(deadlineEntry_, 0));
    for (const auto &connection : connections_)
        QObject::disconnect(connection);
    connections_.clear();
    // The handler may drop the last hold on this reader.
    auto keepAlive = shared_from_this();
    if (auto ended = std::move(handlers_.ended)) ended(*ending_);
}

void BoundedReader::noteActivity() {
    lastActivity_ = Clock::current().now();
}

void BoundedReader::restartDeadline() {
    if (ending_ || limits_.deadline <= 0) return;
    Scheduler::shared().remove(std::exchange(deadlineEntry_, 0));
    armDeadline(Clock::current().now() + limits_.deadline);
}

void BoundedReader::post(std::function<void(BoundedReader &)> work) {
    postThrough(*mailbox_, weak_from_this(), std::move(work));
}

uint64_t BoundedReader::postAt(double due, std::function<void(BoundedReader &)> work) {
    std::weak_ptr<BoundedReader> weak = weak_from_this();
    std::weak_ptr<Mailbox> mailbox = mailbox_;
    // Fires on the main thread: only the mailbox is touched there.
    return Scheduler::shared().add(due, [weak, mailbox, work = std::move(work)](const Scheduler::Firing &) {
        if (auto box = mailbox.lock()) postThrough(*box, weak, work);
    });
}

void BoundedReader::armIdleCheck(double due) {
    idleEntry_ = postAt(due, [](BoundedReader &reader) { reader.checkIdle(); });
}

void BoundedReader::checkIdle() {
    idleEntry_ = 0;
    if (ending_) return;
    // Activity since the check was set moves it on.
    const double now = Clock::current().now();
    const double left = limits_.idleTimeout - (now - lastActivity_);
    if (left > 1e-6) {
        armIdleCheck(now + left);
        return;
    }
    stop(Ending::IdleTimedOut);
}

void BoundedReader::armDeadline(double due) {
    deadlineEntry_ = postAt(due, [](BoundedReader &reader) {
        reader.deadlineEntry_ = 0;
        reader.stop(Ending::PastDeadline);
    });
}

} // namespace foundation
