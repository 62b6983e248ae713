#pragma once

// "columns.dat": the root screens of the main window's columns from the second
// on, each archived on its own, in one keyed archive whose root is the array
// of those items. Written atomically; a file or an item that does not decode
// brings back nothing of itself and never stops the others, and its bytes are
// set aside ("columns.dat.corrupt-<UTC time>") and logged. Main thread only.

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class PUIViewController;

class PMColumnFile {
public:
    // <application support>/<bundle id>/columns/columns.dat (the folder is made on demand).
    static QString defaultPath();

    // Screens whose archive comes out empty have no item.
    static QByteArray archive(const std::vector<std::shared_ptr<PUIViewController>> &roots);
    // The screens that come back, in order; nothing for data that is not an array of items.
    static std::vector<std::shared_ptr<PUIViewController>> unarchive(const QByteArray &data);

    // False (logged) when the file cannot be written; the old file is then kept.
    static bool write(const QString &path, const std::vector<std::shared_ptr<PUIViewController>> &roots);
    // Nothing when the file is missing or unreadable. Removes what an interrupted
    // save left beside it; a file that does not decode is moved aside, one whose
    // items did not all decode is copied aside.
    static std::vector<std::shared_ptr<PUIViewController>> read(const QString &path);

private:
    struct Decoded {
        std::vector<std::shared_ptr<PUIViewController>> roots;
        bool isArray = false; // the file decoded as an array of items
        qsizetype lost = 0;   // its items that brought back no screen
    };
    static Decoded decode(const QByteArray &data);
};
