#pragma once

// The operating system's version, kept once at start (the kernel's release
// from uname: "6.1.0-18-amd64" is 6, 1, 0) for whoever quotes it later, such
// as the feedback mail. Main thread only.

#include <QString>

class PliroSystemVersion {
public:
    // Reads the numbers; the entry point calls it before the event loop.
    static void captureAtStart();
    // Reads them on first use when the start did not.
    static int majorVersion();
    static int minorVersion();
    static int updateVersion();
    // "major.minor.update".
    static QString text();
    // The leading numbers of a release text; missing ones are 0.
    static void parseRelease(const QString &release, int &majorNumber, int &minorNumber, int &updateNumber);

private:
    static void ensureCaptured();
};
