#include "PliroSystemVersion.h"

#include <QRegularExpression>

#include <sys/utsname.h>

namespace {
bool gCaptured = false;
int gNumbers[3] = {0, 0, 0};
} // namespace

void PliroSystemVersion::parseRelease(const QString &release, int &majorNumber, int &minorNumber,
                                      int &updateNumber) {
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d+)(?:\.(\d+))?(?:\.(\d+))?)"));
    const auto match = pattern.match(release.trimmed());
    int *out[3] = {&majorNumber, &minorNumber, &updateNumber};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int value = match.hasMatch() ? match.captured(i + 1).toInt(&ok) : 0;
        *out[i] = ok ? value : 0;
    }
}

void PliroSystemVersion::captureAtStart() {
    struct utsname name {};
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
