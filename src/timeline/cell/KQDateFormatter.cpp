/*
 * Turns Unix times into an age text or a short date, measured against the program's clock at the
 * moment of the call.
 */
#include "KQDateFormatter.h"

#include "Clock.h"

#include <QDateTime>

#include <cmath>

KQDateFormatter &KQDateFormatter::shared() {
    static auto &formatter = *new KQDateFormatter();
    return formatter;
}

QLocale KQDateFormatter::sharedFormatter() {
    return QLocale();
}

int64_t KQDateFormatter::now() {
    return int64_t(std::floor(foundation::Clock::current().now()));
}

QString KQDateFormatter::stringForTime(int64_t time) const {
    // The plural of a unit starts at two, and division rounds down: 7199 s gives "1 hour", 7200 s
    // "2 hours". A time in the future makes d negative and reads "now".
    const int64_t d = now() - time;
    if (d >= 172800) return QStringLiteral("%1 days").arg(d / 86400);
    if (d >= 86400) return QStringLiteral("1 day");
    if (d >= 7200) return QStringLiteral("%1 hours").arg(d / 3600);
    if (d >= 3600) return QStringLiteral("1 hour");
    if (d >= 120) return QStringLiteral("%1 mins").arg(d / 60);
    if (d >= 60) return QStringLiteral("1 min");
    if (d >= 2) return QStringLiteral("%1 secs").arg(d);
    if (d == 1) return QStringLiteral("1 sec");
    return QStringLiteral("now");
}

QString KQDateFormatter::middleStringForTime(int64_t time) const {
    if (now() - time < 3600) return stringForTime(time);
    const QLocale locale = sharedFormatter();
    const QDateTime when = QDateTime::fromSecsSinceEpoch(time);
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), QLocale::ShortFormat);
}
