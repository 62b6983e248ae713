#pragma once

// Makes the desktop hand "pliromac:" URLs to this program: the user's desktop
// entry "pliro.desktop" (written when missing or different), the default
// handler of the scheme (xdg-mime) and the desktop database. The tools run one
// after the other without blocking; a missing tool is a log line.

#include <QString>

#include <functional>

class PliroDesktopEntry {
public:
    static const QString kFileName;   // "pliro.desktop"
    static const QString kSchemeType; // "x-scheme-handler/pliromac"

    // The entry's text for an executable (its absolute path, quoted when needed).
    static QString entryText(const QString &executable);
    // $XDG_DATA_HOME/applications/pliro.desktop.
    static QString entryPath();
    enum class Write { Unchanged, Written, Failed };
    // Writes the entry when missing or different.
    static Write writeEntry(const QString &executable);
    // writeEntry, then the tools; `done` runs on the main thread when all ended.
    static void install(const QString &executable, std::function<void()> done = nullptr);
};
