#include "PMColumnFile.h"

#include "KeyedArchiver.h"
#include "Log.h"
#include "PMColumnDataItem.h"
#include "PUIViewController.h"
#include "PliroFileManager.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

QString PMColumnFile::defaultPath() {
    return QDir(PliroFileManager::subApplicationSupportDirectory(QStringLiteral("columns")))
        .filePath(QStringLiteral("columns.dat"));
}

QByteArray PMColumnFile::archive(const std::vector<std::shared_ptr<PUIViewController>> &roots) {
    std::vector<foundation::ObjectRef> items;
    for (const auto &root : roots) {
        if (!root) continue;
        QByteArray data = foundation::KeyedArchiver::archivedData(root);
        if (!data.isEmpty()) items.push_back(std::make_shared<PMColumnDataItem>(std::move(data)));
    }
    return foundation::KeyedArchiver::archivedDataWithArray(items);
}

std::vector<std::shared_ptr<PUIViewController>> PMColumnFile::unarchive(const QByteArray &data) {
    std::vector<std::shared_ptr<PUIViewController>> roots;
    if (data.isEmpty()) return roots;
    bool ok = false;
    const auto items = foundation::KeyedUnarchiver::unarchiveArray(data, &ok);
    if (!ok) return roots;
    for (const auto &object : items) {
        auto item = std::dynamic_pointer_cast<PMColumnDataItem>(object);
        if (!item || item->data().isEmpty()) continue;
        if (auto screen = foundation::KeyedUnarchiver::unarchive<PUIViewController>(item->data()))
            roots.push_back(std::move(screen));
    }
    return roots;
}

bool PMColumnFile::write(const QString &path, const std::vector<std::shared_ptr<PUIViewController>> &roots) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(archive(roots)) < 0 || !file.commit()) {
        foundation::log(QStringLiteral("the column file cannot be written: %1").arg(file.errorString()));
        return false;
    }
    return true;
}

std::vector<std::shared_ptr<PUIViewController>> PMColumnFile::read(const QString &path) {
    QFile file(path);
    if (!file.exists()) return {};
    if (!file.open(QIODevice::ReadOnly)) {
        foundation::log(QStringLiteral("the column file cannot be read: %1").arg(file.errorString()));
        return {};
    }
    return unarchive(file.readAll());
}
