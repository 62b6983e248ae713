/*
 * Pins down regular expression matching and text transliteration on mixed-script input. Matches
 * come back as ranges of UTF-16 units, which callers use to cut text out of the string they
 * searched. Bad patterns and unknown transform ids yield a result that tests false.
 */
#include "RegularExpression.h"
#include "Transliteration.h"

#include <gtest/gtest.h>

#include <thread>

using namespace foundation;

TEST(RegularExpression, RangesAreUtf16IndicesWithGroups) {
    auto re = RegularExpression::create(QStringLiteral("@([\\x{4e00}-\\x{9fa5}\\w\\-]+)(:)?"));
    ASSERT_TRUE(re);
    EXPECT_EQ(re->captureGroupCount(), 2);
    // The emoji is two UTF-16 units, so the mention starts at index 3.
    const QString text = QStringLiteral("😀 @张三_x: hi @bob");
    const auto found = re->matches(text);
    ASSERT_EQ(found.size(), 2u);
    // Index 2 is the space, 3 the "@", 4 to 7 the name and 8 the colon, so the match has length 6.
    EXPECT_EQ(found[0].range, Range(3, 6));
    EXPECT_EQ(found[0].captured(text), QStringLiteral("@张三_x:"));
    EXPECT_EQ(found[0].captured(text, 1), QStringLiteral("张三_x"));
    EXPECT_EQ(found[0].groups[1], Range(8, 1));
    EXPECT_EQ(found[1].range, Range(13, 4));
    // A group that took no part has no position and captures a null string, which differs from an
    // empty capture.
    EXPECT_EQ(found[1].groups[1], Range(RegularExpression::kNotFound, 0));
    EXPECT_TRUE(found[1].captured(text, 2).isNull());

    int visited = 0;
    // The callback answers whether to go on: after the first match visited is 1, "1 < 1" is false,
    // and the second match is not visited.
    re->enumerateMatches(text, [&](const RegularExpression::Match &) { return ++visited < 1; });
    EXPECT_EQ(visited, 1);
    EXPECT_FALSE(re->firstMatch(QStringLiteral("no mention")));
}

TEST(RegularExpression, OptionsInlineFlagsAndBadPatterns) {
    auto link = RegularExpression::create(QStringLiteral("(?i)https?://[a-zA-Z0-9]+(\\.[a-zA-Z0-9]+)+"));
    ASSERT_TRUE(link);
    // "see " takes indices 0 to 3, and the address is 7 + 9 = 16 units long.
    EXPECT_EQ(link->firstMatch(QStringLiteral("see HTTP://t.example now"))->range, Range(4, 16));
    auto word = RegularExpression::create(QStringLiteral("^abc$"), RegularExpression::CaseInsensitive);
    EXPECT_TRUE(word->matchesWhole(QStringLiteral("ABC")));
    EXPECT_FALSE(word->matchesWhole(QStringLiteral("ABCD")));
    QString error;
    EXPECT_FALSE(RegularExpression::create(QStringLiteral("(unclosed"), 0, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(link->matches(QString()).empty());
}

TEST(RegularExpression, OneObjectServesSeveralThreads) {
    auto re = RegularExpression::create(QStringLiteral("#([^#]+)#"));
    const QString text = QStringLiteral("a #one# b #two# c #three#");
    // The threads borrow the expression, the text and the counter by reference, so they must be
    // joined before the test returns.
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i)
                if (re->matches(text).size() != 3) ++wrong;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(Transliteration, LatinTransformsAndUnknownIds) {
    EXPECT_EQ(transliterate(QStringLiteral("Crème brûlée"), QStringLiteral("Any-Latin; Latin-ASCII")),
              QStringLiteral("Creme brulee"));
    EXPECT_EQ(transliterate(QStringLiteral("张三"), QStringLiteral("Any-Latin; Latin-ASCII")),
              QStringLiteral("zhang san"));
    // NFD splits "ü" into "u" and a combining mark, so removing nonspacing marks strips umlauts
    // and pinyin tones alike.
    const QString pinyin =
        QStringLiteral("Any - Latin; NFD; [:Nonspacing Mark:] Remove; [:Whitespace:] Remove; Lower; NFC;");
    EXPECT_EQ(transliterate(QStringLiteral("北京 Ünïcode"), pinyin), QStringLiteral("beijingunicode"));
    EXPECT_FALSE(transliterate(QStringLiteral("x"), QStringLiteral("No-Such-Transform")));
}
