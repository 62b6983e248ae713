#pragma once

// The time texts of status rows: "now", "%i secs", "1 min", "%i hours" … for
// relative times (not localized), and the locale's short date and time for
// times an hour old or more. Times are Unix seconds, counted in 64 bits.

#include "Object.h"

#include <QLocale>
#include <QString>

#include <cstdint>

class KQDateFormatter : public foundation::Object {
public:
    QString className() const override { return QStringLiteral("KQDateFormatter"); }

    static KQDateFormatter &shared();
    // The locale whose short formats middleStringForTime uses (the current one).
    static QLocale sharedFormatter();

    QString stringForTime(int64_t time) const;
    QString middleStringForTime(int64_t time) const;

    // Whole seconds since 1970 on the program's clock.
    static int64_t now();
};
