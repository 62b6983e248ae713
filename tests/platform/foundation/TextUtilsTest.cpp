#include "TextUtils.h"

#include <gtest/gtest.h>

#include <limits>

using namespace foundation;

TEST(TextUtils, LeadingNumbers) {
    struct Case {
        const char *text;
        int32_t i32;
        int64_t i64;
    };
    constexpr auto i32max = std::numeric_limits<int32_t>::max(), i32min = std::numeric_limits<int32_t>::min();
    constexpr auto i64max = std::numeric_limits<int64_t>::max(), i64min = std::numeric_limits<int64_t>::min();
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
        std::optional<QString> decoded;
    };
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
    EXPECT_EQ(formEncode(u"a b+c&d=e%f/g?"), QByteArray("a%20b%2Bc%26d%3De%25f%2Fg%3F"));
    EXPECT_EQ(formEncode(u"错"), QByteArray("%E9%94%99"));
    // Encoding then strict decoding gives the text back.
    const QString text = QStringLiteral("x=1&y=2+3 %41 😀");
    EXPECT_EQ(percentDecode(QString::fromLatin1(formEncode(text))), text);
}

TEST(TextUtils, ParameterListKeepsOrderAndRepeatedKeys) {
    ParameterList params;
    params.append(QStringLiteral("url_short"), QStringLiteral("http://t.example/a"));
    params.append(QStringLiteral("count"), int64_t(20));
    params.append(QStringLiteral("url_short"), QStringLiteral("http://t.example/b+c"));
    params.appendUnsigned(QStringLiteral("since_id"), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(params.size(), 4u);
    EXPECT_TRUE(params.contains(QStringLiteral("count")));
    EXPECT_FALSE(params.contains(QStringLiteral("page")));
    EXPECT_EQ(params.value(QStringLiteral("url_short")), QStringLiteral("http://t.example/a"));
    EXPECT_TRUE(params.value(QStringLiteral("page")).isNull());
    EXPECT_EQ(params.values(QStringLiteral("url_short")),
              QStringList({QStringLiteral("http://t.example/a"), QStringLiteral("http://t.example/b+c")}));
    EXPECT_EQ(params.formEncoded(), QByteArray("url_short=http%3A%2F%2Ft.example%2Fa&count=20&"
                                               "url_short=http%3A%2F%2Ft.example%2Fb%2Bc&"
                                               "since_id=18446744073709551615"));
    EXPECT_EQ(ParameterList().formEncoded(), QByteArray());
}
