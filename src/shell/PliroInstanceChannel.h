#pragma once

// One running instance per user: a lock file and a local socket under the
// runtime folder. The holder listens; a later start hands its "pliromac:"
// arguments (or "activate") over as length-prefixed UTF-8 records and exits.
//
// Framing: each record is a 4-byte big-endian length and that many bytes of
// UTF-8; a record of length 0 ends the hand-over, and the holder answers one
// byte (1) when it took the records. Records over 64 KiB, more than 32 on one
// connection, bad UTF-8 or 5 s of silence close the connection, and nothing of
// it is dispatched. Records are never logged. Main thread only.

#include "PrivateLockFile.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

class PliroInstanceChannel : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxRecordBytes = 64 * 1024;
    static constexpr int kMaxRecords = 32;
    static constexpr double kSilenceTimeout = 5.0;
    static constexpr int kHandOverTimeoutMs = 5000;
    static const QString kActivateRecord; // "activate"

    // Lock and socket named after `name` inside `folder` (the runtime folder and
    // the bundle identifier by default).
    explicit PliroInstanceChannel(QString folder = QString(), QString name = QString());
    ~PliroInstanceChannel() override;

    QString lockPath() const;
    QString socketPath() const;

    // Takes the instance lock, waiting up to `waitMs`; a lock left by a process
    // that is gone is taken over.
    bool tryTakeInstance(int waitMs = 0);
    bool holdsInstance() const;
    // Listens on the socket (the holder first removes a stale one).
    bool listen();
    bool isListening() const;
    void closeServer();
    void releaseInstance();

    using Receiver = std::function<void(const QStringList &records)>;
    void setReceiver(Receiver receiver) { receiver_ = std::move(receiver); }

    // A later start: sends the records and waits for the answer. 0 when the
    // holder took them; 1 (with `error` set) when it could not be reached or did
    // not answer within 5 s.
    static int handOver(const QString &socketPath, const QStringList &records, QString *error = nullptr);
    // The records a start hands over: its "pliromac:" arguments, else "activate".
    static QStringList recordsForArguments(const QStringList &arguments);

private:
    void accept();

    QString folder_;
    QString name_;
    std::unique_ptr<foundation::PrivateLockFile> lock_;
    QPointer<QLocalServer> server_;
    Receiver receiver_;
};
