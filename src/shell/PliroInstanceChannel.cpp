/*
 * Lets a later start of the program pass its records to the instance that already runs.
 * tryTakeInstance() must succeed before listen() opens the socket, because the lock is what
 * entitles a process to replace the socket file. accept() wraps each incoming socket in a
 * Connection, which cuts the bytes into records and, at the end record, answers and passes the
 * whole list through the channel to its receiver. handOver() is the sending side: it uses the same
 * framing, blocks on its own socket and needs neither a channel object nor an event loop.
 */
#include "PliroInstanceChannel.h"

#include "Log.h"
#include "PrivateFiles.h"
#include "ServiceSettings.h"
#include "Timer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QtEndian>

const QString PliroInstanceChannel::kActivateRecord = QStringLiteral("activate");

namespace {

// The record "activate" becomes 12 bytes: 0, 0, 0, 8 and the eight letters. An empty payload
// becomes four zero bytes, which the reader takes as the end.
QByteArray frame(const QByteArray &payload) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    return out + payload;
}

// One incoming hand-over: records collect until the end record; anything wrong
// drops the connection and its records.
class Connection : public QObject {
public:
    Connection(QLocalSocket *socket, PliroInstanceChannel::Receiver receiver)
        : QObject(socket), socket_(socket), receiver_(std::move(receiver)) {
        connect(socket_, &QLocalSocket::readyRead, this, [this] { read(); });
        connect(socket_, &QLocalSocket::disconnected, socket_, &QObject::deleteLater);
        armSilence();
        // Bytes may have arrived before readyRead was connected, and no further signal is certain
        // to come for them. The receiver can therefore run before this constructor returns.
        read();
    }

private:
    void armSilence() {
        if (silence_) silence_->invalidate();
        QPointer<QLocalSocket> socket(socket_);
        silence_ = foundation::Timer::scheduled(PliroInstanceChannel::kSilenceTimeout, false,
                                                [socket](foundation::Timer &) {
                                                    if (socket) socket->abort();
                                                });
    }

    void drop() {
        if (silence_) silence_->invalidate();
        records_.clear();
        socket_->abort();
    }

    void read() {
        if (done_) return;
        buffer_ += socket_->readAll();
        armSilence();
        while (buffer_.size() >= 4) {
            const quint32 length = qFromBigEndian<quint32>(buffer_.constData());
            // The length is judged before its bytes are complete, so an oversized record is
            // refused without waiting for the rest; exactly 65536 still passes.
            if (length > quint32(PliroInstanceChannel::kMaxRecordBytes)) return drop();
            if (length == 0) {
                buffer_.remove(0, 4);
                return finish();
            }
            // A partial record stays in buffer_ together with its length, and the next read parses
            // it again from the start.
            if (buffer_.size() < qsizetype(4 + length)) return;
            const QByteArray payload = buffer_.mid(4, length);
            buffer_.remove(0, 4 + length);
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // The conversion runs when the result becomes a QString, so hasError() has something
            // to report only after this line.
            const QString text = decoder.decode(payload);
            // The size is the one before the append: 32 records fit and a 33rd drops the
            // connection.
            if (decoder.hasError() || records_.size() >= PliroInstanceChannel::kMaxRecords) return drop();
            records_ << text;
        }
    }

    void finish() {
        done_ = true;
        if (silence_) silence_->invalidate();
        const QStringList records = std::move(records_);
        // The answer goes out before the receiver runs, so a slow receiver does not use up the
        // sender's deadline.
        socket_->write(QByteArray(1, '\1'));
        socket_->flush();
        socket_->disconnectFromServer();
        if (receiver_) receiver_(records);
    }

    QLocalSocket *socket_;
    PliroInstanceChannel::Receiver receiver_;
    QByteArray buffer_;
    QStringList records_;
    std::shared_ptr<foundation::Timer> silence_;
    bool done_ = false;
};

} // namespace

PliroInstanceChannel::PliroInstanceChannel(QString folder, QString name)
    : folder_(std::move(folder)), name_(std::move(name)) {
    if (folder_.isEmpty()) folder_ = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (name_.isEmpty()) name_ = foundation::ServiceSettings::current()->bundleIdentifier();
}

PliroInstanceChannel::~PliroInstanceChannel() {
    // The server closes while the lock is still held. Closing removes the socket file, and after
    // the release that file could already belong to the next holder.
    closeServer();
    releaseInstance();
}

QString PliroInstanceChannel::lockPath() const {
    return QDir(folder_).filePath(name_ + QStringLiteral(".lock"));
}

QString PliroInstanceChannel::socketPath() const {
    return QDir(folder_).filePath(name_ + QStringLiteral(".socket"));
}

bool PliroInstanceChannel::tryTakeInstance(int waitMs) {
    if (holdsInstance()) return true;
    foundation::PrivateFiles::makeFolder(folder_);
    lock_ = std::make_unique<foundation::PrivateLockFile>(lockPath());
    if (lock_->tryLock(waitMs)) return true;
    lock_.reset();
    return false;
}

bool PliroInstanceChannel::holdsInstance() const {
    return lock_ && lock_->isLocked();
}

bool PliroInstanceChannel::listen() {
    if (!holdsInstance()) return false;
    if (isListening()) return true;
    QLocalServer::removeServer(socketPath()); // ours to remove: we hold the lock
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] { accept(); });
    if (!server_->listen(socketPath())) {
        foundation::log(QStringLiteral("instance socket cannot listen: %1").arg(server_->errorString()));
        delete server_;
        return false;
    }
    return true;
}

bool PliroInstanceChannel::isListening() const {
    return server_ && server_->isListening();
}

void PliroInstanceChannel::closeServer() {
    if (!server_) return;
    server_->close();
    delete server_;
}

void PliroInstanceChannel::releaseInstance() {
    if (lock_) lock_->unlock();
    lock_.reset();
}

void PliroInstanceChannel::accept() {
    // A Connection can call the receiver while it is being constructed, and a receiver may close
    // the server, so server_ is tested again on each pass.
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket *socket = server_->nextPendingConnection();
        QPointer<PliroInstanceChannel> self(this);
        new Connection(socket, [self](const QStringList &records) {
            if (self && self->receiver_) self->receiver_(records);
        });
    }
}

int PliroInstanceChannel::handOver(const QString &socketPath, const QStringList &records, QString *error) {
    const auto fail = [error](const QString &why) {
        if (error) *error = why;
        return 1;
    };
    // One deadline covers connecting, writing and the answer: if connecting takes 2000 ms, 3000 ms
    // remain for the rest.
    QDeadlineTimer deadline(kHandOverTimeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return fail(QStringLiteral("the running instance cannot be reached"));
    QByteArray out;
    // An empty record would be framed like the end record and cut the list short, so records must
    // not be empty.
    for (const QString &record : records)
        out += frame(record.toUtf8());
    out += frame(QByteArray());
    socket.write(out);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return fail(QStringLiteral("the running instance did not take the hand-over"));
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return fail(QStringLiteral("the running instance did not answer"));
    if (socket.read(1) != QByteArray(1, '\1')) return fail(QStringLiteral("the running instance refused"));
    return 0;
}

QStringList PliroInstanceChannel::recordsForArguments(const QStringList &arguments) {
    QStringList records;
    for (const QString &argument : arguments)
        if (argument.startsWith(QStringLiteral("pliromac:"), Qt::CaseInsensitive)) records << argument;
    // The result is never empty, so a start without links still has a record to hand over.
    if (records.isEmpty()) records << kActivateRecord;
    return records;
}
