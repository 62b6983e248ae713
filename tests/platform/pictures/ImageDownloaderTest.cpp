/*
 * Runs the downloader against local servers and checks what its callbacks report: picture, bytes,
 * error code, and whether the download has finished. Requests for one address share a single
 * download held in a table, and a notification is posted when that table empties. Callbacks arrive
 * off the main thread, so results are gathered in an Outcome under its mutex while the test polls
 * with waitUntil(). Delayed answers keep downloads open long enough to be joined or cancelled, and
 * a virtual clock brings deadlines forward without waiting for them.
 */
#include "ImageDownloader.h"
#include "Clock.h"
#include "ImageCache.h"
#include "NetworkReadFaults.h"
#include "NotificationCenter.h"
#include "PictureTestSupport.h"
#include "Server.h"
#include "ServiceSettings.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include "SandboxSuite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <sys/stat.h>

using foundation::ErrorRef;
using pictures::ImageDownloader;

namespace {

const char *kAvatar = "/pictures/avatar/180/1600000909.png";

// A hostile HTTP server on the main thread: answers every request with `head`,
// then one byte of body every few milliseconds, never finishing.
class TricklingServer {
public:
    explicit TricklingServer(QByteArray head) : head_(std::move(head)) {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                socket->setParent(&server_);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    // A request can arrive in pieces, each raising readyRead. The property makes
                    // sure the head is written once for each connection, and the later pieces are
                    // read and dropped.
                    if (socket->property("answered").toBool()) return;
                    socket->setProperty("answered", true);
                    socket->write(head_);
                    sockets_.push_back(socket);
                });
            }
        });
        QObject::connect(&drip_, &QTimer::timeout, [this] {
            // A closed socket may already be deleted. QPointer then reads as null, and the entry
            // is skipped.
            for (const QPointer<QTcpSocket> &socket : sockets_)
                if (socket) socket->write("x", 1);
        });
        drip_.start(10);
        // No port is given, so the system picks a free one, and url() reads it back.
        server_.listen(QHostAddress::LocalHost);
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/slow.png").arg(server_.serverPort()));
    }

private:
    QByteArray head_;
    QTcpServer server_;
    QTimer drip_;
    std::vector<QPointer<QTcpSocket>> sockets_;
};

// Collects Qt's own warnings (from any thread) while it exists.
class QtMessages {
public:
    // Qt has one message handler for the whole program. The previous one is kept and restored by
    // the destructor, so an early return from a failed assertion puts it back too.
    QtMessages() { previous_ = qInstallMessageHandler(&QtMessages::handle); }
    ~QtMessages() { qInstallMessageHandler(previous_); }
    static QStringList taken() {
        std::lock_guard lock(mutex_);
        // Hands over the lines and leaves the list empty in one step under the lock, so a message
        // from another thread is neither lost nor returned twice.
        return std::exchange(lines_, {});
    }

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &text) {
        std::lock_guard lock(mutex_);
        lines_ << text;
    }
    QtMessageHandler previous_;
    // Static because Qt takes a plain function pointer, which carries no object. Lines therefore
    // outlast an instance until taken() empties them.
    static inline std::mutex mutex_;
    static inline QStringList lines_;
};

// What one request's callbacks reported. The last call overwrites the fields, while the count
// shows how many there were. It holds a mutex and is captured by reference, so it can't be moved
// and must outlive its callbacks.
struct Outcome {
    std::mutex mutex;
    int calls = 0;
    QImage image;
    QByteArray data;
    ErrorRef error;
    bool finished = false;
    bool onMain = false;
    // The callback fills every field under the same lock, so once this returns 1 the whole first
    // result is in place, not just the count.
    int done() {
        std::lock_guard lock(mutex);
        return calls;
    }
};

class ImageDownloaderTest : public testsupport::SandboxSuite {
protected:
    void SetUp() override {
        SandboxSuite::SetUp();
        downloader = std::make_shared<ImageDownloader>();
    }
    void TearDown() override {
        // The downloader goes first and the queue is drained after it, so work that its end leaves
        // behind runs here and not in the next test.
        downloader.reset();
        foundation::dispatch::drainForTests();
    }

    static QUrl url(const std::string &path) {
        return QUrl(QString::fromStdString(server->baseUrl() + path));
    }

    // Returns a callback that only records. The assertions stay in the test body, because the
    // callback may run on another thread.
    ImageDownloader::Completed into(Outcome &o) {
        return [&o](const QImage &image, const QByteArray &data, const ErrorRef &error, bool finished) {
            std::lock_guard lock(o.mutex);
            ++o.calls;
            o.image = image;
            o.data = data;
            o.error = error;
            o.finished = finished;
            o.onMain = foundation::dispatch::isMainThread();
        };
    }

    std::shared_ptr<ImageDownloader> downloader;
};

TEST_F(ImageDownloaderTest, DownloadsAndDecodesOffTheMainThread) {
    Outcome o;
    // Atomic because the progress callback may run on another thread while the test waits.
    std::atomic<qint64> lastReceived{0};
    downloader->downloadImage(
        url(kAvatar), 0, [&](qint64 received, qint64) { lastReceived = received; }, into(o));
    ASSERT_TRUE(picturetest::waitUntil([&] { return o.done() == 1; }));
    EXPECT_FALSE(o.error) << (o.error ? o.error->description().toStdString() : "");
    EXPECT_FALSE(o.image.isNull());
    EXPECT_TRUE(o.data.startsWith("\x89PNG"));
    EXPECT_TRUE(o.finished);
    EXPECT_FALSE(o.onMain);
    // The last progress report has to equal the full size of the data, so progress can't stop
    // short of the end.
    EXPECT_EQ(lastReceived.load(), o.data.size());
}

// The HTTP cache sits in the program's own cache folder and is private whatever
// the umask, although Qt lays its folders out with it.
TEST_F(ImageDownloaderTest, TheHttpCacheIsPrivateInTheProgramsOwnFolder) {
    // This mask alone would give folders 0755 and files 0644, so finding 0700 and 0600 below shows
    // that the modes were set on purpose. The mask belongs to the whole process, so it is restored
    // only after the download and its queued work are done.
    const mode_t mask = ::umask(022);
    Outcome o;
    downloader->downloadImage(url(kAvatar), 0, nullptr, into(o));
    ASSERT_TRUE(picturetest::waitUntil([&] { return o.done() == 1; }));
    foundation::dispatch::drainForTests();
    ::umask(mask);
    const QString root = pictures::ImageCache::defaultRootFolder();
    EXPECT_EQ(root, QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/" +
                        foundation::ServiceSettings::current()->bundleIdentifier() + "/pictures");
    ASSERT_TRUE(QFileInfo(root + "/http/prepared").isDir());
    int folders = 0;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        // lstat() looks at a link itself and not at its target. The mask 07777 drops the file type
        // but keeps the set-id and sticky bits, so one of those would fail the comparison as well.
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, S_ISDIR(st.st_mode) ? 0700u : 0600u) << path.toStdString();
        folders += S_ISDIR(st.st_mode) ? 1 : 0;
    }
    // 1 + 1 + 16 + 1 = 19. The lower bound also keeps the loop above from passing on an almost
    // empty tree.
    EXPECT_GE(folders, 19); // http/, dataN/ and its sixteen, prepared/
}

TEST_F(ImageDownloaderTest, TwentyRequestsForOneURLMakeOneDownload) {
    sandbox::Answer slow;
    slow.path = kAvatar;
    slow.delayMs = 300; // keeps the first download open while the others join it
    server->setNextAnswers(slow);
    // Held by pointer, because the callbacks keep references to the outcomes while the vector
    // grows and moves its elements.
    std::vector<std::unique_ptr<Outcome>> outcomes;
    for (int i = 0; i < 20; ++i) {
        outcomes.push_back(std::make_unique<Outcome>());
        downloader->downloadImage(url(kAvatar), 0, nullptr, into(*outcomes.back()));
    }
    ASSERT_TRUE(picturetest::waitUntil([&] {
        for (auto &o : outcomes)
            if (o->done() != 1) return false;
        return true;
    }));
    for (auto &o : outcomes)
        EXPECT_FALSE(o->image.isNull());
    // Counted at both ends: the server saw one request, and the downloader believes it started
    // one.
    EXPECT_EQ(server->requestsTo(kAvatar).size(), 1u);
    EXPECT_EQ(downloader->startedDownloadCount(), 1u);
}

TEST_F(ImageDownloaderTest, DownloadingUntilTheTableEmptiesThenOneNotification) {
    std::atomic<int> notifications{0};
    // Starts as true, so the final check for false passes only if the observer ran and found the
    // table already empty.
    std::atomic<bool> busyWhenPosted{true};
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        ImageDownloader::kDidFinishDownloadNotification, downloader, [&](const foundation::Notification &) {
            busyWhenPosted = downloader->downloading();
            ++notifications;
        });
    EXPECT_FALSE(downloader->downloading());
    // Held back, both downloads are still open when looked at (the workers end them).
    sandbox::Answer slow;
    // The two pictures have different paths, so the answer names none and is good for two
    // requests.
    slow.count = 2;
    slow.delayMs = 300;
    server->setNextAnswers(slow);
    Outcome a, b;
    downloader->downloadImage(url(kAvatar), 0, nullptr, into(a));
    downloader->downloadImage(url("/pictures/avatar/180/1600037989.png"), 0, nullptr, into(b));
    EXPECT_TRUE(downloader->downloading());
    ASSERT_TRUE(picturetest::waitUntil([&] { return a.done() == 1 && b.done() == 1 && notifications > 0; }));
    EXPECT_TRUE(foundation::dispatch::drainForTests());
    EXPECT_FALSE(downloader->downloading());
    EXPECT_FALSE(busyWhenPosted.load());
    // Two downloads can empty the table at most twice, so a second notification is accepted.
    EXPECT_LE(notifications.load(), 2);
}

TEST_F(ImageDownloaderTest, FailuresAreReportedWithTheirCodes) {
    struct Case {
        const char *name;
        sandbox::Answer answer;
        std::string path;
        int code;
    };
    sandbox::Answer none;
    // A count of 0 marks a case without a prepared answer: the loop skips setNextAnswers(), and
    // the missing picture gets the server's ordinary reply.
    none.count = 0;
    sandbox::Answer notFound = none;
    sandbox::Answer notPicture;
    notPicture.body = "<html>hello</html>";
    sandbox::Answer toFile;
    toFile.redirect = "file:///etc/passwd";
    sandbox::Answer dropped;
    dropped.drop = true;
    dropped.count = 5; // the network layer resends a GET once when a kept-alive connection closes
    const std::vector<Case> cases = {
        {"missing picture", notFound, "/pictures/avatar/180/none.png",
         ImageDownloader::kErrorBadServerResponse},
        {"not a picture", notPicture, kAvatar, ImageDownloader::kErrorCannotDecode},
        {"redirect to another scheme", toFile, kAvatar, ImageDownloader::kErrorBadURL},
        {"dropped connection", dropped, kAvatar, ImageDownloader::kErrorNetworkFailed},
    };
    for (const Case &c : cases) {
        // Each case starts from a fresh server, so answers left over from the one before, such as
        // unused dropped connections, can't spill into it.
        server->reset();
        if (c.answer.count > 0) server->setNextAnswers(c.answer);
        Outcome o;
        downloader->downloadImage(url(c.path), 0, nullptr, into(o));
        ASSERT_TRUE(picturetest::waitUntil([&] { return o.done() == 1; })) << c.name;
        ASSERT_TRUE(o.error) << c.name;
        EXPECT_EQ(o.error->code(), c.code) << c.name << ": " << o.error->description().toStdString();
        EXPECT_TRUE(o.image.isNull()) << c.name;
        // The bytes are withheld along with the image, even for the page that arrived whole but
        // couldn't be decoded. Callers can't mistake it for picture data.
        EXPECT_TRUE(o.data.isEmpty()) << c.name;
        EXPECT_TRUE(o.finished) << c.name;
    }
}

TEST_F(ImageDownloaderTest, RedirectToAnotherHttpOriginIsFollowed) {
    sandbox::Answer moved;
    // The answer is tied to this path, so the request that follows the redirect gets the real
    // picture and not another redirect.
    moved.path = "/pictures/avatar/180/moved.png";
    moved.redirect = server->otherOrigin() + kAvatar;
    server->setNextAnswers(moved);
    Outcome o;
    downloader->downloadImage(url(moved.path), 0, nullptr, into(o));
    ASSERT_TRUE(picturetest::waitUntil([&] { return o.done() == 1; }));
    EXPECT_FALSE(o.error);
    EXPECT_FALSE(o.image.isNull());
}

TEST_F(ImageDownloaderTest, OnlyHttpAndHttpsAreFetched) {
    // The last entry has an accepted scheme but no host, so the scheme alone is not enough.
    // Refusals still go through the callback, with an error, and leave nothing in the table.
    for (const char *bad :
         {"file:///etc/passwd", "ftp://127.0.0.1/a.png", "data:image/png;base64,AAAA", "http://"}) {
        Outcome o;
        downloader->downloadImage(QUrl(bad), 0, nullptr, into(o));
        ASSERT_TRUE(picturetest::waitUntil([&] { return o.done() == 1; })) << bad;
        ASSERT_TRUE(o.error);
        EXPECT_EQ(o.error->code(), ImageDownloader::kErrorBadURL) << bad;
    }
    EXPECT_FALSE(downloader->downloading());
}

TEST_F(ImageDownloaderTest, RefusedConnectionIsAnOrdinaryFailureNotOffline) {
    // Starting and stopping a server yields a port where nothing listens any more, so connecting
    // is refused at once. The address is copied while the server still runs.
    sandbox::Server stopped;
    ASSERT_TRUE(stopped.start());
    const std::string base = stopped.baseUrl();
    stopped.stop();
    Outcome o;
    downloader->downloadImage(QUrl(QString::fromStdString(base + kAvatar)), 0, nullptr, into(o));
    ASSERT_TRUE(picturetest::waitUntil([&] { return o.done() == 1; }));
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code(), ImageDownloader::kErrorCannotConnect);
}

TEST_F(ImageDownloaderTest, CancellingOneJoinedRequestLeavesTheOthers) {
    sandbox::Answer slow;
    slow.path = kAvatar;
    slow.delayMs = 300;
    server->setNextAnswers(slow);
    Outcome kept, cancelled;
    downloader->downloadImage(url(kAvatar), 0, nullptr, into(kept));
    auto op = downloader->downloadImage(url(kAvatar), 0, nullptr, into(cancelled));
    // The delay keeps the shared download open at this point, so cancel() withdraws one listener
    // while the other still needs the transfer.
    op->cancel();
    ASSERT_TRUE(picturetest::waitUntil([&] { return kept.done() == 1; }));
    EXPECT_FALSE(kept.image.isNull());
    // Waits out anything still queued, so a late call to the cancelled request would show in the
    // count.
    EXPECT_TRUE(foundation::dispatch::drainForTests());
    EXPECT_EQ(cancelled.done(), 0);
}

TEST_F(ImageDownloaderTest, CancellingTheOnlyRequestStopsItAndEmptiesTheTable) {
    sandbox::Answer slow;
    slow.path = kAvatar;
    slow.delayMs = 500;
    server->setNextAnswers(slow);
    std::atomic<int> notifications{0};
    auto token = foundation::NotificationCenter::defaultCenter().addObserver(
        ImageDownloader::kDidFinishDownloadNotification, downloader,
        [&](const foundation::Notification &) { ++notifications; });
    Outcome o;
    auto op = downloader->downloadImage(url(kAvatar), 0, nullptr, into(o));
    op->cancel();
    // A cancelled request makes no callback, so the notification is the only sign that the
    // download has gone from the table.
    ASSERT_TRUE(picturetest::waitUntil([&] { return notifications.load() == 1; }));
    EXPECT_FALSE(downloader->downloading());
    EXPECT_TRUE(foundation::dispatch::drainForTests());
    EXPECT_EQ(o.done(), 0);
}

// Each fault of the shared table on a picture, of every kind the program asks
// for (an avatar or thumbnail, a large picture's prefetch, the viewer's
// progressive picture): it ends by the picture bound or by the overall deadline
// (a drip is never silent for the idle time-out), no more than a small multiple
// of the bound is held meanwhile, though the downloader's thread is busy for a
// while, and the next picture then comes.
TEST_F(ImageDownloaderTest, EveryNetworkReadFaultEndsByItsBoundOrItsDeadlineAndTheNextPictureComes) {
    // Puts the real clock back on every way out, including a failed assertion. It is declared
    // first in the test, so it is destroyed last.
    struct VirtualTime {
        std::shared_ptr<foundation::VirtualClock> clock = foundation::VirtualClock::installNew();
        ~VirtualTime() { foundation::Clock::install(nullptr); }
    } time;
    const struct Kind {
        const char *name;
        unsigned options;
    } kinds[] = {
        {"avatar or thumbnail", 0},
        {"prefetch", ImageDownloader::LowPriority},
        {"viewer", ImageDownloader::ProgressiveDownload},
    };
    // Lowered, so that the memory a read takes shows beside the stand-in's own.
    const qint64 bound = 1024 * 1024;
    // The limit is 1 MiB. Each fault builds its answer from the same value, so the sizes stay in
    // proportion if it is changed.
    downloader->setMaximumDownloadBytes(bound);
    for (const Kind &kind : kinds) {
        for (const auto &fault : testsupport::networkReadFaults()) {
            SCOPED_TRACE(std::string(kind.name) + ": " + fault.name);
            sandbox::Answer answer = fault.answer(bound);
            answer.path = "/faulty.png";
            server->setNextAnswers(answer);
            // The peak is a static figure shared by all readers, so it is cleared before each
            // download. Otherwise an earlier fault's peak would count against this one.
            foundation::BoundedReader::resetPeakHeldBytes();
            const testsupport::ResidentPeak resident;
            Outcome o;
            std::atomic<bool> stalled{false};
            downloader->downloadImage(
                url("/pictures/faulty.png"), kind.options,
                [&](qint64, qint64) {
                    // Busy for a while: the network layer reads only so far ahead meanwhile.
                    if (!stalled.exchange(true)) QThread::msleep(300);
                },
                into(o));
            const auto ended = [&] { return o.done() == 1; };
            // With a deadline of 60 seconds, time would go to 59, where the download must still be
            // open, and then by 2 to 61, where it must end. The drain in between gives a premature
            // ending the chance to show itself.
            if (fault.ending == testsupport::NetworkReadFault::PastDeadline) {
                ASSERT_TRUE(testsupport::advanceThroughADrip(
                    *time.clock, downloader->downloadDeadline() - 1, 1,
                    [](const std::function<bool()> &done) { return picturetest::waitUntil(done); }, ended));
                EXPECT_TRUE(foundation::dispatch::drainForTests());
                EXPECT_FALSE(ended()) << "ended before its deadline";
                time.clock->advance(2);
            }
            ASSERT_TRUE(picturetest::waitUntil(ended))
                << "asked " << server->requestsTo("/faulty.png").size() << " times, "
                << foundation::BoundedReader::takenBytes() << " bytes taken in all, peak held "
                << foundation::BoundedReader::peakHeldBytes() << ", downloading "
                << downloader->downloading();
            // A connection of its own: on a kept-alive one the network thread may read ahead
            // of the reply's buffer bound.
            const auto asked = server->requestsTo("/faulty.png");
            ASSERT_FALSE(asked.empty());
            EXPECT_EQ(asked.back().header("Connection").value_or(""), "close");
            EXPECT_LE(foundation::BoundedReader::peakHeldBytes(), testsupport::heldAnswerLimit(bound));
            EXPECT_LE(resident.growth(), testsupport::ResidentPeak::limitFor(bound));
            ASSERT_TRUE(o.error);
            // Only a fault that breaks the size limit may report kErrorTooLarge. The others have
            // to end as timed out.
            EXPECT_EQ(o.error->code(), fault.ending == testsupport::NetworkReadFault::TooLarge
                                           ? ImageDownloader::kErrorTooLarge
                                           : ImageDownloader::kErrorTimedOut);
            EXPECT_TRUE(o.data.isEmpty());
            // The callback may come before the table is emptied, so this waits for it. The next
            // picture then starts with no download open.
            ASSERT_TRUE(picturetest::waitUntil([&] { return !downloader->downloading(); }));

            Outcome next;
            downloader->downloadImage(url(kAvatar), kind.options, nullptr, into(next));
            // A progressive download may call back more than once, so this waits for the finished
            // flag and not for exactly one call.
            ASSERT_TRUE(picturetest::waitUntil([&] { return next.done() >= 1 && next.finished; }));
            EXPECT_FALSE(next.image.isNull());
        }
    }
}

TEST_F(ImageDownloaderTest, ADownloadWeAbortEndsWithoutAQtWarning) {
    // Announces more than a picture may have: refused after the first bytes.
    TricklingServer huge("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 900000000\r\n\r\n");
    // Installed after the server is set up, so only messages from the download onwards are
    // collected.
    QtMessages messages;
    Outcome o;
    downloader->downloadImage(huge.url(), 0, nullptr, into(o));
    ASSERT_TRUE(picturetest::waitUntil([&] { return o.done() == 1; }));
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code(), ImageDownloader::kErrorTooLarge);
    // The server never completes its answer, so the download can end only by being aborted. Any
    // message Qt printed meanwhile would appear in this list.
    EXPECT_EQ(QtMessages::taken(), QStringList());
}

} // namespace
