/*
 * Makes, writes, sets aside and restricts files and folders with modes that shut out other users.
 * New data reaches its path by a rename from a temporary file, and a damaged file is kept under a
 * free name beside the original. The two restricting walks correct the modes of existing trees and
 * pass over links.
 */
#include "PrivateFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace foundation {

namespace {

bool exists(const QString &path) {
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, yet such a link still occupies the
    // name.
    return info.exists() || info.isSymLink();
}

// Only the mode bits that differ are changed, so a tree already private costs one stat an entry.
void restrict(const QFileInfo &info) {
    const QFileDevice::Permissions wanted =
        info.isDir() ? PrivateFiles::kFolderMode : PrivateFiles::kFileMode;
    if (info.permissions() != wanted) QFile::setPermissions(info.filePath(), wanted);
}

} // namespace

bool PrivateFiles::makeFolder(const QString &path) {
    const QFileInfo info(path);
    // A link to a folder falls through: its target's mode is left alone, and the last test accepts
    // it because isDir() follows links.
    if (info.isDir() && !info.isSymLink()) {
        restrict(info);
        return true;
    }
    // Each missing folder on the way is made here, so none is left open to others.
    const QString parent = QFileInfo(QDir::cleanPath(path)).path();
    // With just /a present, /a/b/c first makes /a/b. The comparison ends the recursion at a root,
    // which is its own parent.
    if (parent != path && !QFileInfo(parent).isDir() && !makeFolder(parent)) return false;
    if (!QDir().mkdir(path, kFolderMode) && !QFileInfo(path).isDir()) return false;
    return QFileInfo(path).isDir();
}

bool PrivateFiles::writeAtomically(const QString &path, const QByteArray &data, QString *error) {
    QSaveFile file(path);
    // The mode is set before commit() renames the file, so the new data never stands at the path
    // with a wider mode. A short write counts as a failure.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() &&
                         file.setPermissions(kFileMode) && file.commit();
    if (!written) {
        if (error) *error = file.errorString();
        file.cancelWriting();
    }
    return written;
}

int PrivateFiles::removeInterruptedWrites(const QString &path) {
    const QFileInfo info(path);
    // The six letters and digits the save's temporary name ends in.
    const QRegularExpression temporary(QStringLiteral("^") +
                                       QRegularExpression::escape(info.fileName() + QLatin1Char('.')) +
                                       QStringLiteral("[A-Za-z0-9]{6}$"));
    int removed = 0;
    // The wildcard lets through any six characters and the expression then decides: "state.old-12"
    // passes the first but fails the second because of the hyphen.
    const QFileInfoList entries = QDir(info.path())
                                      .entryInfoList({info.fileName() + QStringLiteral(".??????")},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries)
        if (temporary.match(entry.fileName()).hasMatch() && QFile::remove(entry.filePath())) ++removed;
    return removed;
}

QString PrivateFiles::asidePath(const QString &path) {
    const QString stem = path + QStringLiteral(".corrupt-") +
                         QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString aside = stem;
    for (int n = 2; exists(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    return aside;
}

QString PrivateFiles::setAside(const QString &path, bool move) {
    const QString aside = asidePath(path);
    // A failed rename falls back to a copy, so a returned path means the bytes are kept, not that
    // the original path is free.
    const bool kept = (move && QFile::rename(path, aside)) || QFile::copy(path, aside);
    if (!kept) return QString();
    QFile::setPermissions(aside, kFileMode);
    return aside;
}

void PrivateFiles::restrictTree(const QString &folder) {
    const QFileInfo top(folder);
    if (!top.isDir() || top.isSymLink()) return;
    restrict(top);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        // A link's mode is its target's: a link may point outside the program's folders.
        if (entry.isSymLink()) continue;
        restrict(entry);
    }
}

void PrivateFiles::restrictFolders(const QString &folder, int depth) {
    const QFileInfo top(folder);
    if (!top.isDir() || top.isSymLink()) return;
    // Restricting comes before listing, since it also gives the owner the rights needed to list
    // the folder.
    restrict(top);
    // Depth 0 stops at the folder itself, and depth 1 also covers its direct subfolders.
    if (depth <= 0) return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries)
        if (!entry.isSymLink()) restrictFolders(entry.filePath(), depth - 1);
}

} // namespace foundation
