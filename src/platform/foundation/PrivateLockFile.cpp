#include "PrivateLockFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

PrivateLockFile::PrivateLockFile(QString path) : path_(std::move(path)) {}

PrivateLockFile::~PrivateLockFile() {
    unlock();
}

bool PrivateLockFile::tryLock(int waitMs) {
    if (isLocked()) return true;
    QDeadlineTimer deadline(std::max(waitMs, 0));
    for (;;) {
        if (tryOnce()) return true;
        if (deadline.hasExpired()) return false;
        QThread::msleep(std::min<qint64>(20, std::max<qint64>(deadline.remainingTime(), 1)));
    }
}

bool PrivateLockFile::tryOnce() {
    const QByteArray name = QFile::encodeName(path_);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The holder before us may have removed the file between our open and our
    // lock: only a lock on the file that is at the path now counts.
    struct stat held {
    }, there{};
    if (::fstat(fd, &held) != 0 || ::stat(name.constData(), &there) != 0 || held.st_ino != there.st_ino ||
        held.st_dev != there.st_dev) {
        ::close(fd);
        return false;
    }
    // A file left by an older run may carry the umask's mode.
    ::fchmod(fd, 0600);
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0) {
        const ssize_t written = ::write(fd, pid.constData(), size_t(pid.size()));
        (void)written;
    }
    fd_ = fd;
    return true;
}

void PrivateLockFile::unlock() {
    if (fd_ < 0) return;
    // Removed while still held, so nobody takes a lock on a file about to go.
    ::unlink(QFile::encodeName(path_).constData());
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

} // namespace foundation
