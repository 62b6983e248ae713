/*
 * Checks how a kernel release string is split into three numbers, and that the version captured at
 * start agrees with uname on the running machine and is quoted in the feedback mail's body.
 */
#include "PliroForMacAppDelegate.h"
#include "PliroSystemVersion.h"
#include "TextUtils.h"

#include <QUrl>

#include <sys/utsname.h>

#include <tuple>

#include <gtest/gtest.h>

namespace {

TEST(SystemVersion, TheReleaseGivesThreeNumbers) {
    struct Case {
        const char *release;
        int major, minor, update;
    };
    // A part that is no number gives 0 and ends the reading, so "6.x.1" is 6, 0, 0, while a number
    // too large for an int gives 0 and the reading goes on.
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"5.15.153.1-microsoft-standard-WSL2", 5, 15, 153},
        {"6.8", 6, 8, 0},
        {"4", 4, 0, 0},
        {"", 0, 0, 0},
        {"generic", 0, 0, 0},
        {"6.", 6, 0, 0},
        {"6.x.1", 6, 0, 0},
        {" 6.2.1 ", 6, 2, 1},
        {"99999999999.1", 0, 1, 0},
    };
    for (const Case &c : cases) {
        // Starting at -1 shows that all three outputs are written, even for the empty string.
        int major = -1, minor = -1, update = -1;
        PliroSystemVersion::parseRelease(QString::fromLatin1(c.release), major, minor, update);
        EXPECT_EQ(std::make_tuple(major, minor, update), std::make_tuple(c.major, c.minor, c.update))
            << c.release;
    }
}

TEST(SystemVersion, KeptAtStartAndQuotedByTheFeedbackMail) {
    PliroSystemVersion::captureAtStart();
    struct utsname name {};
    ASSERT_EQ(::uname(&name), 0);
    const QString release = QString::fromLocal8Bit(name.release);
    EXPECT_TRUE(release.startsWith(QStringLiteral("%1.%2")
                                       .arg(PliroSystemVersion::majorVersion())
                                       .arg(PliroSystemVersion::minorVersion())))
        << release.toStdString();
    const QString query = PliroForMacAppDelegate::feedbackMailURL().query(QUrl::FullyEncoded);
    // The 6 is the length of "&body="; a failed decoding becomes an empty body.
    const QString body =
        foundation::percentDecode(query.mid(query.indexOf(QStringLiteral("&body=")) + 6)).value_or(QString());
    EXPECT_TRUE(body.contains(PliroSystemVersion::text())) << body.toStdString();
}

} // namespace
