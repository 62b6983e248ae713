/*
 * Reads the kernel release once and serves its first three numbers from static storage. The
 * getters, and text() through them, go through ensureCaptured(), so captureAtStart() may run early
 * or be left to the first use.
 */
#include "PliroSystemVersion.h"

#include <sys/utsname.h>

namespace {
bool gCaptured = false;
int gNumbers[3] = {0, 0, 0};
} // namespace

void PliroSystemVersion::parseRelease(const QString &release, int &majorNumber, int &minorNumber,
                                      int &updateNumber) {
    // Up to three dot-separated runs of digits at the start ("6.1.0-13-amd64"); a
    // start pulls in no regular-expression engine for it.
    const QString text = release.trimmed();
    int *out[3] = {&majorNumber, &minorNumber, &updateNumber};
    qsizetype i = 0;
    bool more = true;
    for (int part = 0; part < 3; ++part) {
        *out[part] = 0;
        // The loop goes on after parsing has stopped so that the remaining outputs still become 0.
        if (!more) continue;
        const qsizetype start = i;
        while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9')
            ++i;
        bool ok = false;
        const int value = i > start ? QStringView(text).mid(start, i - start).toInt(&ok) : 0;
        *out[part] = ok ? value : 0;
        // A dot counts only with a digit behind it: "6.1-rc2" stops at the hyphen and gives 6, 1,
        // 0.
        more = i > start && i + 1 < text.size() && text.at(i) == u'.' && text.at(i + 1) >= u'0' &&
               text.at(i + 1) <= u'9';
        if (more) ++i;
    }
}

void PliroSystemVersion::captureAtStart() {
    struct utsname name {};
    // If uname fails, the numbers are 0, 0, 0, and gCaptured is set all the same, so later getters
    // do not try again.
    const QString release = ::uname(&name) == 0 ? QString::fromLocal8Bit(name.release) : QString();
    parseRelease(release, gNumbers[0], gNumbers[1], gNumbers[2]);
    gCaptured = true;
}

void PliroSystemVersion::ensureCaptured() {
    if (!gCaptured) captureAtStart();
}

int PliroSystemVersion::majorVersion() {
    ensureCaptured();
    return gNumbers[0];
}

int PliroSystemVersion::minorVersion() {
    ensureCaptured();
    return gNumbers[1];
}

int PliroSystemVersion::updateVersion() {
    ensureCaptured();
    return gNumbers[2];
}

QString PliroSystemVersion::text() {
    return QStringLiteral("%1.%2.%3").arg(majorVersion()).arg(minorVersion()).arg(updateVersion());
}
