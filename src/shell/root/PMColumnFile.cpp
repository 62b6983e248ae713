/*
 * Turns the columns' root screens into bytes and back in two layers: each screen becomes an
 * archive of its own, and the array of those archives becomes the file. Saving runs from write
 * through archive, and loading runs from read through decode, which reports the screens together
 * with a count of the items that gave none. From that report read decides whether the file is used
 * as it is, copied aside or moved aside.
 */
#include "PMColumnFile.h"

#include "KeyedArchiver.h"
#include "Log.h"
#include "PMColumnDataItem.h"
#include "PUIViewController.h"
#include "PliroFileManager.h"
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>

QString PMColumnFile::defaultPath() {
    return QDir(PliroFileManager::subApplicationSupportDirectory(QStringLiteral("columns")))
        .filePath(QStringLiteral("columns.dat"));
}

QByteArray PMColumnFile::archive(const std::vector<std::shared_ptr<PUIViewController>> &roots) {
    std::vector<foundation::ObjectRef> items;
    for (const auto &root : roots) {
        // Null roots, and further down empty archives, are left out, so the array can be shorter
        // than the list of roots and an item's position does not name a column.
        if (!root) continue;
        QByteArray data = foundation::KeyedArchiver::archivedData(root);
        if (!data.isEmpty()) items.push_back(std::make_shared<PMColumnDataItem>(std::move(data)));
    }
    return foundation::KeyedArchiver::archivedDataWithArray(items);
}

std::vector<std::shared_ptr<PUIViewController>> PMColumnFile::unarchive(const QByteArray &data) {
    return decode(data).roots;
}

PMColumnFile::Decoded PMColumnFile::decode(const QByteArray &data) {
    Decoded decoded;
    if (data.isEmpty()) return decoded;
    bool ok = false;
    // Every element of the array counts as lost until it brings back a screen.
    const auto items = foundation::KeyedUnarchiver::unarchiveArray(data, &ok, &decoded.lost);
    decoded.isArray = ok;
    if (!ok) return decoded;
    for (const auto &object : items) {
        auto item = std::dynamic_pointer_cast<PMColumnDataItem>(object);
        if (!item || item->data().isEmpty()) continue;
        if (auto screen = foundation::KeyedUnarchiver::unarchive<PUIViewController>(item->data())) {
            decoded.roots.push_back(std::move(screen));
            // With five elements of which three bring back a screen, the count starts at five and
            // ends at two. A wrong type, empty bytes and a failed inner archive all stay counted.
            --decoded.lost;
        }
    }
    return decoded;
}

bool PMColumnFile::write(const QString &path, const std::vector<std::shared_ptr<PUIViewController>> &roots) {
    QString error;
    if (!foundation::PrivateFiles::writeAtomically(path, archive(roots), &error)) {
        foundation::log(QStringLiteral("the column file cannot be written: %1").arg(error));
        return false;
    }
    return true;
}

// A file that does not decode is moved aside, so that the next save does not
// replace the only copy of the columns; one that lost columns in decoding is
// copied aside and read for what it still holds.
std::vector<std::shared_ptr<PUIViewController>> PMColumnFile::read(const QString &path) {
    // Leftovers are cleared before the check for the file itself, so they go even when no column
    // file exists.
    if (const int removed = foundation::PrivateFiles::removeInterruptedWrites(path))
        foundation::log(QStringLiteral("removed %1 unfinished save(s) of the column file").arg(removed));
    QFile file(path);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        foundation::log(QStringLiteral("the column file cannot be read: %1").arg(file.errorString()));
        return {};
    }
    const QByteArray data = file.readAll();
    file.close();
    Decoded decoded = decode(data);
    // An empty file means no columns and is not set aside, although decode reports no array for
    // it.
    if (data.isEmpty() || (decoded.isArray && decoded.lost == 0)) return std::move(decoded.roots);
    // The second argument is true when no array came out, which moves the file away; otherwise a
    // copy is made and the original stays until the next save.
    const QString aside = foundation::PrivateFiles::setAside(path, !decoded.isArray);
    const QString kept = aside.isEmpty() ? QStringLiteral("it could not be kept aside")
                                         : QStringLiteral("it is kept as %1").arg(aside);
    if (decoded.isArray)
        foundation::log(QStringLiteral("%1 column(s) in the column file could not be restored; %2")
                            .arg(decoded.lost)
                            .arg(kept));
    else
        foundation::log(QStringLiteral("the column file is damaged and restores no column; %1").arg(kept));
    return std::move(decoded.roots);
}
