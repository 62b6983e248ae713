/*
 * Downloads pictures over http and https, sharing one transfer between callers that ask for the
 * same URL while it is open. A request is entered in a table under a mutex, posted to a worker
 * thread that owns the network manager, and launched when a slot is free. When the transfer ends,
 * the entry is closed to new callers and its callbacks are taken out; decoding and the final
 * completions then run on a global queue. Table removals pass through a serial queue, which posts
 * a notification when the table is empty. The worker must be joined before the state it points to
 * goes away.
 */
#include "ImageDownloader.h"

#include "BoundedReader.h"
#include "Dispatch.h"
#include "ImageCache.h"
#include "ImageDecoder.h"
#include "NotificationCenter.h"
#include "PrivateFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHostAddress>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace pictures {

using foundation::Error;
using foundation::ErrorRef;

// Posted when a removal leaves the table empty, not once per download: if two URLs are in the
// table, removing the first posts nothing.
const QString ImageDownloader::kDidFinishDownloadNotification =
    QStringLiteral("KQWebImageDownloaderDidFinishDownloadNotification");
const QString ImageDownloader::kErrorDomain = QStringLiteral("NSURLErrorDomain");

namespace {

// One caller's share in an entry. The id lets a cancel take out this caller alone and leave the
// others on the same transfer.
struct Callback {
    uint64_t id;
    ImageDownloader::Progress progress;
    ImageDownloader::Completed completed;
};

// One transfer and its callers. The table, the worker's queues and the reader's handlers hold it
// by shared pointer, so it can outlive its place in the table.
struct Entry {
    uint64_t id = 0;
    QString key;
    QUrl url;
    // Taken from the caller that made the entry; callers that join later do not change them.
    unsigned options = 0;
    // Guarded by the state's mutex.
    std::vector<Callback> callbacks;
    bool finished = false; // no request joins it any more
    // Worker thread only.
    foundation::BoundedReaderRef reader; // while the request is on the wire
    // Marks an abandoned transfer: pump() skips it if it is still queued, and finished() reports
    // nothing for it if it was launched.
    bool aborted = false;
    // Set before the reader is cancelled, so that errorForReply() can name the refused redirect as
    // the cause.
    bool badRedirect = false;
};

using EntryRef = std::shared_ptr<Entry>;

ErrorRef makeError(int code, const QString &text) {
    return Error::make(ImageDownloader::kErrorDomain, code, text);
}

bool isHttp(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool isLoopbackHost(const QString &host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// No interface but loopback is up: the machine is not connected at all.
bool machineIsOffline() {
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &i : interfaces) {
        const auto flags = i.flags();
        if ((flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning) &&
            !(flags & QNetworkInterface::IsLoopBack))
            return false;
    }
    return true;
}

using Ending = foundation::BoundedReader::Ending;

// Turns the end of a transfer into an error, or null for success. The redirect flag and the
// reader's ending are tested first because they name a more exact cause than the reply's own error
// code.
ErrorRef errorForReply(QNetworkReply *reply, const Entry &entry, Ending ending) {
    if (entry.badRedirect)
        return makeError(ImageDownloader::kErrorBadURL,
                         QStringLiteral("redirect to a URL that is not http or https"));
    if (ending == Ending::TooLarge)
        return makeError(ImageDownloader::kErrorTooLarge, QStringLiteral("picture too large to download"));
    if (ending == Ending::PastDeadline)
        return makeError(ImageDownloader::kErrorTimedOut, QStringLiteral("download took too long"));
    if (ending == Ending::IdleTimedOut)
        return makeError(ImageDownloader::kErrorTimedOut, QStringLiteral("download stalled"));
    const QNetworkReply::NetworkError code = reply->error();
    const QString text = reply->errorString();
    const bool offline = !isLoopbackHost(entry.url.host()) && machineIsOffline();
    switch (code) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::HostNotFoundError:
        return makeError(
            offline ? ImageDownloader::kErrorNotConnected : ImageDownloader::kErrorCannotFindHost, text);
    case QNetworkReply::ConnectionRefusedError:
        return makeError(offline ? ImageDownloader::kErrorNotConnected : ImageDownloader::kErrorCannotConnect,
                         text);
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return makeError(offline ? ImageDownloader::kErrorNotConnected : ImageDownloader::kErrorNetworkFailed,
                         text);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer time-out cancels the reply
        return makeError(ImageDownloader::kErrorTimedOut, text);
    case QNetworkReply::RemoteHostClosedError:
        return makeError(ImageDownloader::kErrorNetworkFailed, text);
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::InsecureRedirectError:
    case QNetworkReply::TooManyRedirectsError:
        return makeError(ImageDownloader::kErrorBadURL, text);
    default:
        // HTTP failures leave the switch so that the status itself is reported: a 404 arrives as
        // ContentNotFoundError, lies in this range, and ends below as "HTTP status 404".
        if (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownServerError) break;
        return makeError(ImageDownloader::kErrorBadServerResponse, text);
    }
    // No network error is not enough; the status must be 2xx. A reply without a status attribute
    // converts to 0 and is refused too.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        return makeError(ImageDownloader::kErrorBadServerResponse,
                         QStringLiteral("HTTP status %1").arg(status));
    return nullptr;
}

} // namespace

// Kept apart from the downloader so that queued table work can hold it after the downloader is
// gone. The mutex guards the table, each entry's callbacks and finished flag, the owner, the next
// id and the context pointer.
struct ImageDownloader::State : std::enable_shared_from_this<ImageDownloader::State> {
    std::mutex mutex;
    std::map<QString, EntryRef> table;
    // Copy of table.size(), stored under the mutex after each change, so that downloading() can
    // read it without locking.
    std::atomic<size_t> count{0};
    // Weak, because a strong pointer would make the downloader and its state keep each other
    // alive.
    std::weak_ptr<ImageDownloader> owner;
    // Serves entries and callbacks alike: a first request takes 1 for its entry and 2 for its
    // callback, and a caller joining it takes 3.
    uint64_t nextId = 1;
    QObject *context = nullptr; // lives on the worker thread; guarded by mutex
    foundation::dispatch::SerialQueue tableQueue{"pictures.downloader.table"};
    std::atomic<int> maxConcurrent{kDefaultMaxConcurrentDownloads};
    std::atomic<int> timeoutMs{15000};
    std::atomic<int> deadlineMs{int(kDefaultDownloadDeadline * 1000)};
    std::atomic<uint64_t> started{0};
    std::atomic<qint64> maxBytes{kMaxDownloadBytes};
    std::unique_ptr<QThread> thread;

    // Worker thread only.
    QNetworkAccessManager *network = nullptr;
    // Low-priority entries wait in their own queue, which pump() turns to only when the normal one
    // is empty.
    std::deque<EntryRef> pending, pendingLow;
    // Transfers launched and not yet ended; launch() raises it and finished() lowers it.
    int active = 0;

    // Posts work onto the worker thread; false when it has stopped.
    bool onWorker(std::function<void()> work) {
        // The lock is held across the post. The worker clears context under the same mutex before
        // the object dies, so it cannot vanish between the check and the call.
        std::lock_guard lock(mutex);
        if (!context) return false;
        QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
        return true;
    }

    void enqueue(const EntryRef &entry) {
        if (entry->options & LowPriority)
            pendingLow.push_back(entry);
        else
            pending.push_back(entry);
        pump();
    }

    // Fills the free slots, first come first served within each queue. The limit is read on each
    // turn: if it drops from 6 to 2 with 5 active, nothing is stopped, and the next launch waits
    // until only 1 is left. An aborted entry is dropped without taking a slot.
    void pump() {
        while (active < std::max(1, maxConcurrent.load())) {
            EntryRef next;
            if (!pending.empty()) {
                next = pending.front();
                pending.pop_front();
            } else if (!pendingLow.empty()) {
                next = pendingLow.front();
                pendingLow.pop_front();
            } else {
                return;
            }
            if (!next->aborted) launch(next);
        }
    }

    void launch(const EntryRef &entry) {
        ++active;
        // Counts transfers, not requests: a caller that joins an entry adds nothing.
        ++started;
        QNetworkRequest request(entry->url);
        // Under this policy Qt follows a redirect only after redirectAllowed() is emitted, which
        // leaves the choice to the redirected handler below.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::UserVerifiedRedirectPolicy);
        request.setMaximumRedirectsAllowed(5);
        // Both time-outs run in the reader, on the program's clock.
        request.setTransferTimeout(0);
        foundation::BoundedReader::prepareRequest(request);
        request.setRawHeader("Accept", "image/*,*/*;q=0.8");
        if (entry->options & LowPriority) request.setPriority(QNetworkRequest::LowPriority);
        if (entry->options & UseURLCache) {
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferNetwork);
        } else {
            // Without UseURLCache the HTTP disk cache is neither read nor written for this
            // request.
            request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
            request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        }
        QNetworkReply *reply = network->get(request);
        using Reader = foundation::BoundedReader;
        Reader::Handlers handlers;
        handlers.downloadProgress = [this, entry](qint64 received, qint64 total) {
            for (const Callback &c : callbacksOf(entry))
                if (c.progress) c.progress(received, total);
        };
        if (entry->options & ProgressiveDownload) handlers.arrived = [this, entry] { deliverPartial(entry); };
        handlers.ended = [this, entry, reply](Reader::Ending ending) { finished(entry, reply, ending); };
        // The limits are read here, so a changed setting applies to transfers launched afterwards
        // and not to those on the wire.
        entry->reader =
            Reader::start(reply, {maxBytes.load(), timeoutMs.load() / 1000.0, deadlineMs.load() / 1000.0},
                          std::move(handlers));

        // The target is resolved against the entry's URL first, so a relative one such as "/b.png"
        // gains a scheme and host before it is tested.
        QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, entry](const QUrl &target) {
            // A picture may move between http and https hosts, never to another scheme.
            if (isHttp(entry->url.resolved(target))) {
                emit reply->redirectAllowed();
            } else if (entry->reader) {
                entry->badRedirect = true;
                entry->reader->cancel();
            }
        });
    }

    // Returns a copy so that callbacks run without the mutex. It is not recursive, and a callback
    // that cancels or starts a download locks it again.
    std::vector<Callback> callbacksOf(const EntryRef &entry) {
        std::lock_guard lock(mutex);
        return entry->callbacks;
    }

    // Decodes what has arrived so far and hands it out as an unfinished picture with no bytes and
    // no error. It runs on the worker thread and reads the image directly, since
    // ImageDecoder::decode() refuses a JPEG that is cut short.
    void deliverPartial(const EntryRef &entry) {
        if (!entry->reader) return;
        QByteArray data = entry->reader->body();
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        // The header's size is tested before any pixels are decoded. Until enough bytes have come
        // to tell the size, this part is passed over.
        if (!size.isValid() || size.width() > ImageDecoder::kMaxDimension ||
            size.height() > ImageDecoder::kMaxDimension ||
            qint64(size.width()) * size.height() > ImageDecoder::kMaxPixels)
            return;
        const QImage partial = reader.read();
        if (partial.isNull()) return;
        for (const Callback &c : callbacksOf(entry))
            if (c.completed) c.completed(partial, {}, nullptr, false);
    }

    // Ends one transfer on the worker thread: frees its slot, takes the body, closes the entry and
    // starts the next one. An aborted entry skips the reporting but still gives back its slot and
    // pumps.
    void finished(const EntryRef &entry, QNetworkReply *reply, Ending ending) {
        --active;
        reply->deleteLater();
        QByteArray data = entry->reader ? entry->reader->takeBody() : QByteArray();
        // From here a null reader tells late redirects, partial deliveries and cancels that
        // nothing is on the wire.
        entry->reader.reset();
        if (!entry->aborted) {
            ErrorRef error = errorForReply(reply, *entry, ending);
            const bool fromCache = reply->attribute(QNetworkRequest::SourceIsFromCacheAttribute).toBool();
            std::vector<Callback> callbacks;
            {
                // Closing the entry and taking its callbacks under one lock leaves no gap: a new
                // caller is either in the list taken here or finds the entry finished and starts a
                // fresh one.
                std::lock_guard lock(mutex);
                entry->finished = true;
                callbacks = std::move(entry->callbacks);
                entry->callbacks.clear();
            }
            // The table forgets the URL before its completions run.
            removeEntry(entry->key, entry->id);
            // Reported as a null image with no bytes and no error, which tells the caller that the
            // picture came from the HTTP cache.
            const bool unchanged = !error && fromCache && (entry->options & IgnoreCachedResponse);
            // Decoding happens off the worker so that a large picture does not hold up the other
            // transfers. It is done once, and the callers share the result.
            foundation::dispatch::globalAsync([callbacks = std::move(callbacks), data, error, unchanged] {
                QImage image;
                ErrorRef failure = error;
                QByteArray bytes = data;
                if (unchanged) {
                    bytes.clear();
                } else if (!failure) {
                    QString why;
                    image = ImageDecoder::decode(data, &why);
                    if (image.isNull()) failure = makeError(kErrorCannotDecode, why);
                }
                if (failure) bytes.clear();
                for (const Callback &c : callbacks)
                    if (c.completed) c.completed(image, bytes, failure, true);
            });
        }
        pump();
    }

    // The barrier on the table queue: drops the entry when it is still this one.
    void removeEntry(const QString &key, uint64_t id);
    // Ends the worker thread; later downloads fail at once.
    void stopWorker();
    void removeAny(const QString &key);
    void postIdleIfEmpty();
};

// Checks under the mutex but posts after releasing it, so that an observer may start another
// download from its handler. The sender is null when the downloader is already gone.
void ImageDownloader::State::postIdleIfEmpty() {
    std::shared_ptr<ImageDownloader> sender;
    {
        std::lock_guard lock(mutex);
        if (!table.empty()) return;
        sender = owner.lock();
    }
    foundation::NotificationCenter::defaultCenter().post(kDidFinishDownloadNotification, sender);
}

// The id guards a newer download of the same URL. If entry 1 has finished and entry 4 has taken
// its key, the removal queued for 1 finds 4 and leaves it, and no notification is posted.
void ImageDownloader::State::removeEntry(const QString &key, uint64_t id) {
    tableQueue.async([self = shared_from_this(), this, key, id] {
        bool removed = false;
        {
            std::lock_guard lock(mutex);
            auto it = table.find(key);
            if (it != table.end() && it->second->id == id) {
                table.erase(it);
                removed = true;
            }
            count.store(table.size());
        }
        if (removed) postIdleIfEmpty();
    });
}

// Takes no id, so it drops whichever entry holds the key when the task runs.
void ImageDownloader::State::removeAny(const QString &key) {
    tableQueue.async([self = shared_from_this(), this, key] {
        bool removed;
        {
            std::lock_guard lock(mutex);
            removed = table.erase(key) > 0;
            count.store(table.size());
        }
        if (removed) postIdleIfEmpty();
    });
}

namespace {

// The worker thread: its event loop owns the network manager.
class WorkerThread : public QThread {
public:
    WorkerThread(std::mutex &m, std::condition_variable &cv, bool &ready) : m_(m), cv_(cv), ready_(ready) {}

    // Members of State that the worker reaches.
    std::function<void(QNetworkAccessManager *, QObject *)> attach;
    std::function<void()> detach;

protected:
    // The manager and context are made here so that they belong to this thread. They live on its
    // stack, so detach() must run before returning to withdraw the pointers that State holds.
    void run() override {
        QNetworkAccessManager network;
        auto *cache = new QNetworkDiskCache(&network);
        const QString folder = ImageCache::defaultRootFolder() + QStringLiteral("/http");
        foundation::PrivateFiles::makeFolder(folder);
        // The cache lays out its folders ("dataN/" and its sixteen, "prepared/")
        // with the umask; its files it makes 0600 itself.
        cache->setCacheDirectory(folder);
        foundation::PrivateFiles::restrictFolders(folder, 2);
        network.setCache(cache);
        QObject context;
        attach(&network, &context);
        {
            std::lock_guard lock(m_);
            ready_ = true;
        }
        cv_.notify_all();
        exec();
        detach();
    }

private:
    std::mutex &m_;
    std::condition_variable &cv_;
    bool &ready_;
};

} // namespace

namespace {

// Worker threads still running when the application object goes away are
// stopped then, while Qt can still end their event loops; the shared
// downloader is never destroyed, so this is where its thread ends.
std::mutex gLiveMutex;

// Allocated once and never deleted, so the list stays usable while other statics are being
// destroyed.
std::vector<std::weak_ptr<ImageDownloader::State>> &liveStates() {
    static auto &live = *new std::vector<std::weak_ptr<ImageDownloader::State>>;
    return live;
}

void stopLiveWorkers();

// Adds the state to the list that stopLiveWorkers() walks, dropping the entries of destroyed
// downloaders on the way.
void registerLive(const std::shared_ptr<ImageDownloader::State> &state) {
    static std::once_flag routine;
    // The once flag is spent only when the condition holds. A downloader made before the
    // application object, or on another thread, leaves the registration to a later one.
    if (QCoreApplication::instance() && foundation::dispatch::isMainThread())
        std::call_once(routine, [] { qAddPostRoutine(stopLiveWorkers); });
    std::lock_guard lock(gLiveMutex);
    std::erase_if(liveStates(), [](const auto &weak) { return weak.expired(); });
    liveStates().push_back(state);
}

} // namespace

// The function-local static makes concurrent first calls build a single downloader.
std::shared_ptr<ImageDownloader> ImageDownloader::sharedDownloader() {
    static auto *shared = new std::shared_ptr<ImageDownloader>(std::make_shared<ImageDownloader>());
    return *shared;
}

// Starts the worker and waits until it has attached its manager and context. Without the wait, an
// early downloadImage() could find no context and fail as if the downloader had stopped.
ImageDownloader::ImageDownloader() : state_(std::make_shared<State>()) {
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    auto thread = std::make_unique<WorkerThread>(m, cv, ready);
    State *state = state_.get();
    // Plain pointers to the state are used on the worker because the state owns the thread;
    // stopWorker() joins it before the state is released.
    thread->attach = [state](QNetworkAccessManager *network, QObject *context) {
        state->network = network;
        std::lock_guard lock(state->mutex);
        state->context = context;
    };
    thread->detach = [state] {
        {
            std::lock_guard lock(state->mutex);
            state->context = nullptr;
        }
        // Replies still open are aborted quietly: nobody waits for them any more.
        for (auto *queue : {&state->pending, &state->pendingLow})
            queue->clear();
        state->network = nullptr;
    };
    thread->setObjectName(QStringLiteral("pictures.downloader"));
    thread->start();
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return ready; });
    }
    state_->thread = std::move(thread);
    registerLive(state_);
}

// May be called twice, at application exit and again by the destructor; the second time nothing
// can be posted and the join returns at once.
void ImageDownloader::State::stopWorker() {
    if (!thread) return;
    onWorker([this] {
        for (auto *queue : {&pending, &pendingLow})
            for (auto &entry : *queue)
                entry->aborted = true;
        if (network)
            for (QNetworkReply *reply : network->findChildren<QNetworkReply *>()) {
                // Disconnected first, so that the signals abort() emits no longer reach the
                // handlers.
                reply->disconnect();
                reply->abort();
            }
    });
    // The worker never waits for anyone, so joining it cannot hang.
    thread->quit();
    thread->wait();
}

namespace {
// Takes strong pointers under the lock and joins the threads after releasing it, so a slow join
// does not block downloaders being made elsewhere.
void stopLiveWorkers() {
    std::vector<std::shared_ptr<ImageDownloader::State>> live;
    {
        std::lock_guard lock(gLiveMutex);
        for (const auto &weak : liveStates())
            if (auto state = weak.lock()) live.push_back(std::move(state));
        liveStates().clear();
    }
    for (const auto &state : live)
        state->stopWorker();
}
} // namespace

ImageDownloader::~ImageDownloader() {
    // Queued table work keeps the state alive by itself.
    state_->stopWorker();
}

// Joins an open transfer for the URL or starts one, and returns the operation that cancels this
// caller's share. The downloader must be owned by a shared_ptr, as shared_from_this() requires.
OperationRef ImageDownloader::downloadImage(const QUrl &url, unsigned options, Progress progress,
                                            Completed completed, OperationFactory operationFactory) {
    OperationRef operation = operationFactory ? operationFactory() : nullptr;
    if (!operation) operation = std::make_shared<Operation>();
    // The refusal also comes through the completion on a global queue, not before this returns. No
    // entry is made, so the operation gets no cancel handler.
    if (!isHttp(url)) {
        if (completed)
            foundation::dispatch::globalAsync([completed] {
                completed(QImage(), {}, makeError(kErrorBadURL, QStringLiteral("unsupported URL")), true);
            });
        return operation;
    }

    // The whole encoded URL is the key, so two URLs that differ only in their fragment are
    // downloaded separately.
    const QString key = url.toString(QUrl::FullyEncoded);
    EntryRef entry;
    bool fresh = false;
    uint64_t callbackId;
    {
        std::lock_guard lock(state_->mutex);
        // Set here because shared_from_this() does not work yet in the constructor.
        if (state_->owner.expired())
            state_->owner = std::static_pointer_cast<ImageDownloader>(shared_from_this());
        auto it = state_->table.find(key);
        // A finished entry may still await its removal. It takes no more callers, so a fresh entry
        // replaces it under the same key.
        if (it != state_->table.end() && !it->second->finished) {
            entry = it->second;
        } else {
            entry = std::make_shared<Entry>();
            entry->id = state_->nextId++;
            entry->key = key;
            entry->url = url;
            entry->options = options;
            state_->table[key] = entry;
            state_->count.store(state_->table.size());
            fresh = true;
        }
        callbackId = state_->nextId++;
        entry->callbacks.push_back(Callback{callbackId, std::move(progress), std::move(completed)});
    }

    std::weak_ptr<State> weakState = state_;
    const uint64_t entryId = entry->id;
    // Holds ids and a weak pointer, so an operation kept by its caller keeps neither the state nor
    // the entry alive. A cancelled caller gets no completion unless finished() has already taken
    // its callback.
    operation->setCancelHandler([weakState, key, entryId, callbackId] {
        auto state = weakState.lock();
        if (!state) return;
        EntryRef abandoned;
        {
            std::lock_guard lock(state->mutex);
            auto it = state->table.find(key);
            // The entry may have been removed, or replaced by a newer one for the same URL that
            // this operation has no part in.
            if (it == state->table.end() || it->second->id != entryId) return;
            auto &callbacks = it->second->callbacks;
            std::erase_if(callbacks, [callbackId](const Callback &c) { return c.id == callbackId; });
            // The last interested caller is gone: the download stops.
            if (callbacks.empty() && !it->second->finished) {
                it->second->finished = true;
                abandoned = it->second;
            }
        }
        if (!abandoned) return;
        State *raw = state.get();
        // The reader and the aborted flag belong to the worker thread. The flag is set before the
        // cancel so that finished() sees it even if the reader reports its end at once.
        raw->onWorker([abandoned] {
            abandoned->aborted = true;
            if (abandoned->reader) abandoned->reader->cancel();
        });
        state->removeEntry(key, entryId);
    });

    if (fresh) {
        State *raw = state_.get();
        // The worker has stopped, so nothing will ever launch this entry. It is closed like a
        // finished one, and its completions run here on the calling thread, before the operation
        // is returned.
        if (!raw->onWorker([raw, entry] { raw->enqueue(entry); })) {
            std::vector<Callback> callbacks;
            {
                std::lock_guard lock(state_->mutex);
                entry->finished = true;
                callbacks = std::move(entry->callbacks);
            }
            state_->removeEntry(key, entry->id);
            for (const Callback &c : callbacks)
                if (c.completed)
                    c.completed(QImage(), {},
                                makeError(kErrorNetworkFailed, QStringLiteral("downloader stopped")), true);
        }
    }
    return operation;
}

// A snapshot that may be out of date at once. It stays true after a transfer ends until the table
// queue has removed the entry.
bool ImageDownloader::downloading() const {
    return state_->count.load(std::memory_order_relaxed) > 0;
}

void ImageDownloader::removeCallbacksForURL(const QUrl &url) {
    state_->removeAny(url.toString(QUrl::FullyEncoded));
}

int ImageDownloader::maxConcurrentDownloads() const {
    return state_->maxConcurrent.load();
}

// Values below 1 become 1. The pump on the worker lets a raised limit start waiting downloads now
// instead of when the next transfer ends.
void ImageDownloader::setMaxConcurrentDownloads(int count) {
    state_->maxConcurrent.store(std::max(1, count));
    State *raw = state_.get();
    raw->onWorker([raw] { raw->pump(); });
}

double ImageDownloader::downloadTimeout() const {
    return state_->timeoutMs.load() / 1000.0;
}

// Kept in whole milliseconds between 100 and 3600000: 0 becomes 0.1 s and 5000 becomes 3600 s.
void ImageDownloader::setDownloadTimeout(double seconds) {
    state_->timeoutMs.store(int(std::clamp(seconds, 0.1, 3600.0) * 1000));
}

double ImageDownloader::downloadDeadline() const {
    return state_->deadlineMs.load() / 1000.0;
}

void ImageDownloader::setDownloadDeadline(double seconds) {
    state_->deadlineMs.store(int(std::clamp(seconds, 0.1, 3600.0) * 1000));
}

qint64 ImageDownloader::maximumDownloadBytes() const {
    return state_->maxBytes.load();
}

// Zero or a negative number restores the default limit; it does not mean unlimited.
void ImageDownloader::setMaximumDownloadBytes(qint64 bytes) {
    state_->maxBytes.store(bytes > 0 ? bytes : kMaxDownloadBytes);
}

uint64_t ImageDownloader::startedDownloadCount() const {
    return state_->started.load();
}

} // namespace pictures
