#pragma once

// The application's folders under the user's cache, documents and data
// folders, each joined with the bundle identifier; named sub-folders are
// created on demand.

#include <QString>
#include <QStringList>

class PliroFileManager {
public:
    static QString cachesDirectory();               // $XDG_CACHE_HOME
    static QString cachesApplicationDirectory();    // .../<bundle identifier>
    static QString documentsDirectory();            // the user's documents folder
    static QString documentsApplicationDirectory(); // .../<bundle identifier>
    static QString applicationSupportDirectory();   // $XDG_DATA_HOME
    static QString applicationSupportApplicationDirectory();

    // <folder>/<bundle identifier>/<name>, created when missing. Those under the
    // cache and data folders are the user's alone (0700).
    static QString subCacheDirectory(const QString &name);
    static QString subDocumentsDirectory(const QString &name);
    static QString subApplicationSupportDirectory(const QString &name);
    static QString databaseCacheDirectory(); // subCacheDirectory("AutoCompleteDB")

    // Creates the folder (with missing parents) when nothing exists at the path;
    // a failure is logged. Answers the path in every case.
    static QString createDirectoryIfNonExistent(const QString &path);
    static bool fileExist(const QString &path);

    // The program's folders under the data, config, cache and state homes
    // (<home>/<bundle identifier>), whether they exist or not.
    static QStringList ownFolders();

private:
    static QString createPrivateDirectoryIfNonExistent(const QString &path);
};
