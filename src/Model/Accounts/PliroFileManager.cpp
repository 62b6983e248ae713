#include "PliroFileManager.h"

#include "Log.h"
#include "ServiceSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString firstLocation(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location);
}

QString joined(const QString &folder, const QString &name) {
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

QString bundleIdentifier() {
    return foundation::ServiceSettings::current()->bundleIdentifier();
}

// Folders whose files hold tokens.
bool holdsSecrets(const QString &name) {
    return name == QLatin1String("accounts");
}

} // namespace

QString PliroFileManager::cachesDirectory() {
    return firstLocation(QStandardPaths::GenericCacheLocation);
}

QString PliroFileManager::cachesApplicationDirectory() {
    return joined(cachesDirectory(), bundleIdentifier());
}

QString PliroFileManager::documentsDirectory() {
    return firstLocation(QStandardPaths::DocumentsLocation);
}

QString PliroFileManager::documentsApplicationDirectory() {
    return joined(documentsDirectory(), bundleIdentifier());
}

QString PliroFileManager::applicationSupportDirectory() {
    return firstLocation(QStandardPaths::GenericDataLocation);
}

QString PliroFileManager::applicationSupportApplicationDirectory() {
    return joined(applicationSupportDirectory(), bundleIdentifier());
}

QString PliroFileManager::subCacheDirectory(const QString &name) {
    return createDirectoryIfNonExistent(joined(cachesApplicationDirectory(), name));
}

QString PliroFileManager::subDocumentsDirectory(const QString &name) {
    return createDirectoryIfNonExistent(joined(documentsApplicationDirectory(), name));
}

QString PliroFileManager::subApplicationSupportDirectory(const QString &name) {
    const QString path = joined(applicationSupportApplicationDirectory(), name);
    return holdsSecrets(name) ? createPrivateDirectoryIfNonExistent(path)
                              : createDirectoryIfNonExistent(path);
}

QString PliroFileManager::databaseCacheDirectory() {
    return subCacheDirectory(QStringLiteral("AutoCompleteDB"));
}

QString PliroFileManager::createDirectoryIfNonExistent(const QString &path) {
    if (!fileExist(path) && !QDir().mkpath(path))
        foundation::log(QStringLiteral("Error: Create folder failed %1").arg(path));
    return path;
}

QString PliroFileManager::createPrivateDirectoryIfNonExistent(const QString &path) {
    createDirectoryIfNonExistent(path);
    if (QFileInfo(path).isDir())
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                        QFile::WriteUser | QFile::ExeUser);
    return path;
}

bool PliroFileManager::fileExist(const QString &path) {
    // Anything at all, a dangling link included.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}
