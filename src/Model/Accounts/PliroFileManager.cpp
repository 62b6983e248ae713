/*
 * Builds the paths of the application's folders from Qt's standard locations and the bundle
 * identifier in the current service settings, and makes named sub-folders on request. The home and
 * application methods only compute a path; the sub-folder methods hand theirs to one of two
 * creators, a plain one for documents and a private one for cache and data. Both creators log a
 * failure and still return the path. Paths are worked out afresh on each call.
 */
#include "PliroFileManager.h"

#include "Log.h"
#include "PrivateFiles.h"
#include "ServiceSettings.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString firstLocation(QStandardPaths::StandardLocation location) {
    return QStandardPaths::writableLocation(location);
}

// cleanPath folds doubled slashes, so "/a/" and "b" give "/a/b".
QString joined(const QString &folder, const QString &name) {
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

QString bundleIdentifier() {
    return foundation::ServiceSettings::current()->bundleIdentifier();
}

} // namespace

QString PliroFileManager::cachesDirectory() {
    // The generic location is the bare cache home; Qt's CacheLocation would already carry the
    // application's own name below it.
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
    return createPrivateDirectoryIfNonExistent(joined(cachesApplicationDirectory(), name));
}

QString PliroFileManager::subDocumentsDirectory(const QString &name) {
    return createDirectoryIfNonExistent(joined(documentsApplicationDirectory(), name));
}

QString PliroFileManager::subApplicationSupportDirectory(const QString &name) {
    return createPrivateDirectoryIfNonExistent(joined(applicationSupportApplicationDirectory(), name));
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
    // There is no existence test here: makeFolder is also called for a folder that is already
    // there.
    if (!foundation::PrivateFiles::makeFolder(path))
        foundation::log(QStringLiteral("Error: Create folder failed %1").arg(path));
    return path;
}

QStringList PliroFileManager::ownFolders() {
    // Qt names no state home before 6.7: the XDG default stands in for it.
    QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset or empty variable is not an absolute path either, so it takes the default too.
    if (!QDir::isAbsolutePath(stateHome)) stateHome = QDir::homePath() + QStringLiteral("/.local/state");
    // The config folder is taken from the settings file's real path, so it follows wherever those
    // settings are stored.
    return {applicationSupportApplicationDirectory(), cachesApplicationDirectory(),
            QFileInfo(foundation::UserDefaults::standard().filePath()).absolutePath(),
            joined(stateHome, bundleIdentifier())};
}

// exists() follows a link to its target and is false for a broken one, hence the second test.
bool PliroFileManager::fileExist(const QString &path) {
    // Anything at all, a dangling link included.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}
