#pragma once

// A lock file that only its owner reads (0600 from its creation, whatever the
// umask), held by a kernel lock: a holder that dies lets go with its process,
// so a lock never looks taken by someone gone. The file holds the holder's
// process id and is removed when the lock is let go. One thread.

#include <QString>

namespace foundation {

class PrivateLockFile {
public:
    explicit PrivateLockFile(QString path);
    ~PrivateLockFile();
    PrivateLockFile(const PrivateLockFile &) = delete;
    PrivateLockFile &operator=(const PrivateLockFile &) = delete;

    // Takes the lock, trying for up to `waitMs` milliseconds while another holds it.
    bool tryLock(int waitMs = 0);
    bool isLocked() const { return fd_ >= 0; }
    void unlock();
    QString path() const { return path_; }

private:
    bool tryOnce();

    QString path_;
    int fd_ = -1;
};

} // namespace foundation
