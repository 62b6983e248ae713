#pragma once

// The program's own files: folders only their owner enters (0700), files only
// their owner reads (0600), whatever the umask, whole-or-nothing writes, and
// damaged files set aside instead of lost. The umask itself is left alone: files
// the person saves elsewhere keep the modes they expect. Any thread; two threads
// never write the same path at once.

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>

namespace foundation {

class PrivateFiles {
public:
    static constexpr QFileDevice::Permissions kFileMode =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    static constexpr QFileDevice::Permissions kFolderMode =
        kFileMode | QFileDevice::ExeOwner | QFileDevice::ExeUser;

    // Makes the folder and the missing ones above it (those new ones 0700 too);
    // an existing folder is made 0700. False when it is not a folder afterwards.
    static bool makeFolder(const QString &path);

    // Writes a new file beside `path` and renames it over: a failed write leaves
    // the old file whole. The file is 0600. `error` (optional) says why not.
    static bool writeAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

    // Removes the temporary files ("<name>.XXXXXX") an atomic write of `path`
    // left when the program was ended between writing and renaming. Answers how many.
    static int removeInterruptedWrites(const QString &path);

    // "<path>.corrupt-<UTC time>", numbered when that name is taken.
    static QString asidePath(const QString &path);
    // Keeps a damaged file's bytes where no save reaches them: moved (so that
    // it no longer stands in the way) or copied. The kept copy's path, or empty.
    static QString setAside(const QString &path, bool move);

    // The folder and everything below it (links are not followed) made 0700 /
    // 0600: files made before the program kept its files private.
    static void restrictTree(const QString &folder);
    // The folder and the folders below it, down to `depth` levels, made 0700;
    // files are not looked at. For a layout another library made with the umask.
    static void restrictFolders(const QString &folder, int depth);
};

} // namespace foundation
