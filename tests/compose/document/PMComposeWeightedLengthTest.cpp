// The window total against hand-counted texts, and against the stand-in service,
// which must refuse exactly the texts the counter shows as too long.

#include "PMComposeWeightedLength.h"

#include "SandboxSuite.h"

#include <QUrl>

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

// gtest appends name to the generated test's name, so it must be unique in the table and use only
// letters, digits and underscores.
struct Case {
    const char *name;
    QString text;
    int64_t expected;
};

QString ascii(int n, char c = 'a') {
    return QString(n, QLatin1Char(c));
}

class WindowTotal : public ::testing::TestWithParam<Case> {};

TEST_P(WindowTotal, CountsAsTheServiceDoes) {
    EXPECT_EQ(PMComposeWeightedLength(GetParam().text), GetParam().expected) << GetParam().text.toStdString();
}

const QString kLink23 = QStringLiteral("http://t.cn/abcdefghijk");
const QString kHost = QStringLiteral("http://example.com/"); // 19 characters

// Halves are rounded up: three letters make 1.5, counted as 2. A link costs 10 up to a weight of
// 70 and one more for each unit above it: 19 + 181 characters weigh 100, so 10 + 30 = 40; 141
// characters weigh 70.5, rounded to 71, so 11. LinkMentionAndTopic fits pieces rounded separately:
// 2 for the word with its blank, 10, 2 and 2 make 16, where one rounding over the whole text would
// give 17. A lone blank between pieces adds nothing, as in TwoLinks.
INSTANTIATE_TEST_SUITE_P(
    Texts, WindowTotal,
    ::testing::Values(Case{"Empty", QString(), 0}, Case{"ThreeLetters", QStringLiteral("abc"), 2},
                      Case{"TwoLettersAndABlank", QStringLiteral("a b"), 2},
                      Case{"BlanksOnly", QStringLiteral(" \t "), 0},
                      Case{"TwoChinese", QStringLiteral("中文"), 2},
                      Case{"TwoChineseAndABlank", QStringLiteral("中 文"), 3},
                      Case{"NewlineIsNotABlank", QStringLiteral("\n"), 1},
                      Case{"NoBreakSpaceWeighsOne", QStringLiteral("a\u00a0b"), 2},
                      Case{"SurrogatePairWeighsTwo", QStringLiteral("😀"), 2}, Case{"LinkOf23", kLink23, 10},
                      Case{"LinkWeighing100", kHost + ascii(181), 40},
                      Case{"LinkWeighing70", kHost + ascii(121), 10},
                      Case{"LinkWeighing71", kHost + ascii(123), 11},
                      Case{"LinkOfOddLengthRoundsUp", kHost + ascii(122), 11},
                      Case{"TextAroundALink", QStringLiteral("中文") + kLink23 + QStringLiteral("中文"), 14},
                      Case{"LinkMentionAndTopic", QStringLiteral("see http://t.cn/a @bob #t#"), 16},
                      Case{"TwoLinks", kLink23 + QStringLiteral(" ") + kLink23, 20},
                      Case{"MentionsCountAsText", QStringLiteral("@abcdefghij"), 6}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

class ServiceAgreesTest : public testsupport::SandboxSuite {
protected:
    // The stand-in's answer to a status of this text (200 or its error code).
    int post(const QString &text) {
        httplib::Client c("127.0.0.1", server->port());
        c.set_read_timeout(10, 0);
        const uint64_t uid = server->demoUserId();
        const httplib::Headers auth{{"Authorization", "OAuth2 " + server->issueToken(uid)}};
        // Percent-encoding carries blanks, newlines, # and the UTF-8 bytes of Chinese text through
        // the form body unchanged.
        const std::string form = "status=" + QUrl::toPercentEncoding(text).toStdString();
        auto res = c.Post("/2/statuses/update.json", auth, form, "application/x-www-form-urlencoded");
        // Without any response, as after a read time-out, the result is -1, which matches neither
        // expected answer.
        if (!res) return -1;
        if (res->status == 200) return 200;
        // The reason for a refusal stands in the body, so the code is searched for there; other
        // refusals give their HTTP status.
        return res->body.find("20012") != std::string::npos ? 20012 : res->status;
    }
};

// Each text is filled with Chinese characters (one each) to exactly the limit,
// then one past it.
TEST_F(ServiceAgreesTest, RefusesExactlyWhatTheCounterShowsAsTooLong) {
    const QStringList bases = {QStringLiteral("abc"),
                               QStringLiteral("中 文 "),
                               kLink23 + QStringLiteral(" "),
                               kHost + ascii(181) + QStringLiteral(" "),
                               QStringLiteral("see http://t.cn/a @bob #t# "),
                               QStringLiteral("😀 a\tb\n")};
    for (const QString &base : bases) {
        QString text = base;
        while (PMComposeWeightedLength(text) < 140)
            text += QStringLiteral("中");
        // The loop stops at 140 or above, so this shows that no step jumped over the limit and
        // that one more character is the first too many.
        ASSERT_EQ(PMComposeWeightedLength(text), 140) << base.toStdString();
        EXPECT_EQ(post(text), 200) << base.toStdString();
        EXPECT_EQ(post(text + QStringLiteral("中")), 20012) << base.toStdString();
    }
}

} // namespace
