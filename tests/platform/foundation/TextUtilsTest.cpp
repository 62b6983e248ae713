/*
 * Runs the text helpers through tables of inputs and expected results: reading a leading number,
 * percent decoding, form encoding, parameter lists and shortening for display. Encoding and
 * decoding are also run against each other, since what one writes the other must read back
 * unchanged. The shortening tests count in UTF-16 units, as QString does, but expect cuts on the
 * borders of visible characters.
 */
#include "TextUtils.h"

#include <gtest/gtest.h>

#include <limits>

using namespace foundation;

// Reading skips leading blanks, takes one optional sign and then digits up to the first other
// character. No digits give 0, and a number too large for the type stops at its limit instead of
// wrapping round.
TEST(TextUtils, LeadingNumbers) {
    struct Case {
        const char *text;
        int32_t i32;
        int64_t i64;
    };
    constexpr auto i32max = std::numeric_limits<int32_t>::max(), i32min = std::numeric_limits<int32_t>::min();
    constexpr auto i64max = std::numeric_limits<int64_t>::max(), i64min = std::numeric_limits<int64_t>::min();
    // Each text is read at both widths: 2147483648 is one too many for 32 bits and stays at the
    // maximum there, while 64 bits hold it exactly.
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 0, 0},
        {"-", 0, 0},
        {"  \t42xyz", 42, 42},
        {"+7", 7, 7},
        {"-15 apples", -15, -15},
        {"12 34", 12, 12},
        {"2147483647", i32max, 2147483647},
        {"2147483648", i32max, 2147483648LL},
        {"-2147483648", i32min, -2147483648LL},
        {"-2147483649", i32min, -2147483649LL},
        {"9223372036854775807", i32max, i64max},
        {"9223372036854775808", i32max, i64max},
        {"-9223372036854775808", i32min, i64min},
        {"-99999999999999999999999999", i32min, i64min},
        {"000000000000000000000000012", 12, 12},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(leadingInt32(QString::fromUtf8(c.text)), c.i32) << c.text;
        EXPECT_EQ(leadingInt64(QString::fromUtf8(c.text)), c.i64) << c.text;
    }
}

TEST(TextUtils, StrictPercentDecoding) {
    struct Case {
        const char *text;
        // Kept apart from an empty text: decoding "" succeeds with "", whereas nullopt means the
        // input was malformed.
        std::optional<QString> decoded;
    };
    // Escaped bytes have to be gathered before they are read as UTF-8, since %E9%94%99 is three
    // bytes but one character. A single bad escape fails the whole text, and a plus sign stays a
    // plus.
    const Case cases[] = {
        {"plain+text", QStringLiteral("plain+text")},
        {"a%20b", QStringLiteral("a b")},
        {"%E9%94%99%E8%AF%AF", QStringLiteral("错误")},
        {"%e9%94%99", QStringLiteral("错")},
        {"%26%3D%2B%25", QStringLiteral("&=+%")},
        {"", QStringLiteral("")},
        {"%", std::nullopt},
        {"abc%2", std::nullopt},
        {"%zz", std::nullopt},
        {"%C3", std::nullopt},    // truncated UTF-8 sequence
        {"%FF%FE", std::nullopt}, // never valid UTF-8
        {"%C0%AF", std::nullopt}, // overlong form
    };
    for (const auto &c : cases)
        EXPECT_EQ(percentDecode(QString::fromUtf8(c.text)), c.decoded) << c.text;
    // Unescaped non-ASCII text passes through and joins with escapes around it.
    EXPECT_EQ(percentDecode(u"é%20文"), QStringLiteral("é 文"));
}

TEST(TextUtils, FormEncodingKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(formEncode(u"AZaz09-._~"), QByteArray("AZaz09-._~"));
    // A space becomes %20 and not a plus, because percentDecode() would leave the plus as it is.
    EXPECT_EQ(formEncode(u"a b+c&d=e%f/g?"), QByteArray("a%20b%2Bc%26d%3De%25f%2Fg%3F"));
    EXPECT_EQ(formEncode(u"错"), QByteArray("%E9%94%99"));
    // Encoding then strict decoding gives the text back.
    const QString text = QStringLiteral("x=1&y=2+3 %41 😀");
    // The literal %41 in the text is the trap: it is encoded as %2541 and must come back as %41,
    // not as the letter A.
    EXPECT_EQ(percentDecode(QString::fromLatin1(formEncode(text))), text);
}

TEST(TextUtils, ParameterListKeepsOrderAndRepeatedKeys) {
    ParameterList params;
    params.append(QStringLiteral("url_short"), QStringLiteral("http://t.example/a"));
    params.append(QStringLiteral("count"), int64_t(20));
    params.append(QStringLiteral("url_short"), QStringLiteral("http://t.example/b+c"));
    // The largest unsigned value doesn't fit into int64_t, where the same bits would read as -1,
    // hence the separate method.
    params.appendUnsigned(QStringLiteral("since_id"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(params.size(), 4u);
    EXPECT_TRUE(params.contains(QStringLiteral("count")));
    EXPECT_FALSE(params.contains(QStringLiteral("page")));
    // For a repeated key value() answers the first entry; values() below gives them all in the
    // order they were added.
    EXPECT_EQ(params.value(QStringLiteral("url_short")), QStringLiteral("http://t.example/a"));
    EXPECT_TRUE(params.value(QStringLiteral("page")).isNull());
    EXPECT_EQ(params.values(QStringLiteral("url_short")),
              QStringList({QStringLiteral("http://t.example/a"), QStringLiteral("http://t.example/b+c")}));
    // The count stays between the two equal keys: entries are neither sorted nor grouped.
    EXPECT_EQ(params.formEncoded(), QByteArray("url_short=http%3A%2F%2Ft.example%2Fa&count=20&"
                                               "url_short=http%3A%2F%2Ft.example%2Fb%2Bc&"
                                               "since_id=18446744073709551615"));
    EXPECT_EQ(ParameterList().formEncoded(), QByteArray());
}

// A cut never splits what a person sees as one character, and a megabyte costs
// no more than the bound.
TEST(TextUtils, BoundedTextCutsOnAGraphemeBoundary) {
    // The bound counts the kept text only. The ellipsis comes on top, so a shortened result has up
    // to 11 units.
    const qsizetype N = 10;
    const QString ellipsis(QChar(0x2026));
    const QString acute = QStringLiteral("e\u0301"); // e + combining acute
    const QString family =
        QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467"); // ZWJ sequence, 8 units
    const QString flag = QString::fromUtf16(u"\U0001F1E8\U0001F1F3");      // two regional indicators
    struct Case {
        const char *name;
        QString text;
        QString expected;
    };
    // With a bound of 10, nine letters and an accented e put the cut between e and its accent, so
    // it moves back to 9. The family fills units 4 to 11 and the cut moves back to 4; the flag
    // fills 7 to 10 and it moves back to 7. A cluster of 41 units leaves no earlier border but 0.
    const Case cases[] = {
        {"within the bound", QString(N, u'a'), QString(N, u'a')},
        {"beyond: head and ellipsis", QString(N + 5, u'a'), QString(N, u'a') + ellipsis},
        {"a combining mark after the cut takes its base along",
         QString(N - 1, u'a') + acute + QStringLiteral("zz"), QString(N - 1, u'a') + ellipsis},
        {"a joined emoji across the cut is left out whole",
         QStringLiteral("abcd") + family + QStringLiteral("z"), QStringLiteral("abcd") + ellipsis},
        {"a flag across the cut is left out whole", QString(N - 3, u'a') + flag + QStringLiteral("z"),
         QString(N - 3, u'a') + ellipsis},
        {"one cluster longer than the bound leaves the ellipsis",
         QStringLiteral("a") + QString(40, QChar(0x0301)), ellipsis},
        {"null stays null", QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString bounded = boundedText(c.text, N);
        EXPECT_EQ(bounded, c.expected);
        // Needed separately, because QString treats a null and an empty text as equal.
        EXPECT_EQ(bounded.isNull(), c.expected.isNull());
    }
    const QString huge(1'000'000, u'x');
    EXPECT_EQ(boundedText(huge), QString(kMaximumDisplayedLength, u'x') + ellipsis);
}

TEST(TextUtils, BoundedLineIsOneLineWithinTheLineBound) {
    // CR followed by LF is one break and gives one space. The vertical tab, form feed, U+0085,
    // U+2028 and U+2029 count as breaks too, but a tab stays.
    EXPECT_EQ(boundedLine(QStringLiteral("a\nb\r\nc\rd\u2028e\u2029f\vg\fh\u0085i\tj")),
              QStringLiteral("a b c d e f g h i\tj"));
    const QString lines = QString(QStringLiteral("line\n")).repeated(100'000);
    const QString one = boundedLine(lines);
    // Plain letters and spaces offer a border at every unit, so the full bound is used, plus one
    // for the ellipsis.
    EXPECT_EQ(one.size(), kMaximumLineLength + 1);
    EXPECT_FALSE(one.contains(u'\n'));
    EXPECT_TRUE(one.endsWith(QChar(0x2026)));
    EXPECT_EQ(boundedLine(QStringLiteral("pliro_demo")), QStringLiteral("pliro_demo"));
}
