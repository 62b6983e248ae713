/*
 * Checks the lenient readers that turn JSON members into booleans, integers, strings, times and
 * IDs, and the array helpers for first element and binary search. Most tests walk a table:
 * withValue puts a piece of JSON text under the key "v", one reader is called on it, and the text
 * is printed when the result differs. The readers treat null, missing and wrongly typed members
 * differently from one another, so the tables matter as the record of those differences.
 */
#include "PliroDictionaryAdditions.h"
#include "ModelTestSupport.h"
#include "PliroArrayAdditions.h"
#include "PliroJSONDocument.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

#include <gtest/gtest.h>

using R = PliroDictionaryAdditions;
using modeltest::object;

namespace {

// One member "v" holding the JSON text; "missing" leaves the object empty.
QJsonObject withValue(const char *value) {
    // Has to come before the text is joined in, since the bare word is not JSON. Other values are
    // pasted as they are, so 42 gives {"v":42} and a string case must bring its own escaped
    // quotes.
    if (QByteArray(value) == "missing") return QJsonObject();
    return object((QByteArray("{\"v\":") + value + "}").constData());
}

} // namespace

// Null, objects and arrays give the default, but a missing member gives false even when the
// default is true. Numbers are true unless zero. For texts the cases fit one rule: skip blanks, a
// sign and zeros, then look at the next character. "  +007" reaches 7 and is true, "-0y" reaches y
// and is true, "000" reaches nothing and is false.
TEST(PliroDictionaryAdditions, BoolReader) {
    struct Case {
        const char *value;
        bool defaultValue;
        bool expected;
    };
    const Case cases[] = {
        {"null", true, true},     {"missing", true, false},  {"null", false, false},
        {"true", false, true},    {"false", true, false},    {"0", true, false},
        {"2", false, true},       {"0.5", false, true},      {"\"  +007\"", false, true},
        {"\"yes\"", false, true}, {"\"True\"", false, true}, {"\"no\"", true, false},
        {"\"000\"", true, false}, {"\"-0y\"", false, true},  {"\"\"", true, false},
        {"{}", true, true},       {"[]", false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(R::boolForKey(withValue(c.value), "v", c.defaultValue), c.expected) << c.value;
}

// Null and objects give the default, while a missing member gives 0. Fractions are cut toward
// zero, so -3.9 reads as -3. In 32 bits a number that is too large keeps its low bits, 2^32 + 1
// becoming 1, whereas a text that is too large stops at INT32_MAX.
TEST(PliroDictionaryAdditions, IntegerReaders) {
    struct Case {
        const char *value;
        int64_t expected64;
        int32_t expected32;
    };
    // Default 77 for both readers.
    const Case cases[] = {
        {"null", 77, 77},
        {"missing", 0, 0},
        {"true", 1, 1},
        {"false", 0, 0},
        {"42", 42, 42},
        {"-3.9", -3, -3},
        {"3621236853946829", 3621236853946829, int32_t(uint32_t(3621236853946829ULL))},
        {"4294967297", 4294967297, 1}, // cut to the low 32 bits
        {"\"  -12abc\"", -12, -12},
        {"\"abc\"", 0, 0},
        {"\"99999999999999999999\"", INT64_MAX, INT32_MAX}, // texts saturate
        // Above the signed range: a double in Qt, kept as the unsigned bit pattern.
        {"9223372036854775808", int64_t(9223372036854775808ULL), 0},
        {"1e30", -1, -1},
        {"-1e30", INT64_MIN, 0},
        {"{}", 77, 77},
    };
    // Both readers run on the same input with the default 77, which no case contains as a value,
    // so a result of 77 can only be the default.
    for (const auto &c : cases) {
        EXPECT_EQ(R::longlongForKey(withValue(c.value), "v", 77), c.expected64) << c.value;
        EXPECT_EQ(R::intForKey(withValue(c.value), "v", 77), c.expected32) << c.value;
    }
}

// Numbers become plain decimal digits and true becomes "1". Unlike the boolean and integer
// readers, this one gives the default for a missing member just as for null.
TEST(PliroDictionaryAdditions, StringReader) {
    const QString def = QStringLiteral("default");
    struct Case {
        const char *value;
        QString expected;
    };
    const Case cases[] = {
        {"12345", QStringLiteral("12345")},
        {"3621236853946829", QStringLiteral("3621236853946829")},         // never with an exponent
        {"18446744073709551615", QStringLiteral("18446744073709551616")}, // the nearest double, in full
        {"1.5", QStringLiteral("1.5")},
        {"true", QStringLiteral("1")},
        {"\"text\"", QStringLiteral("text")},
        {"null", def},
        {"missing", def},
        {"{\"a\":1}", def},
        {"[1]", def},
    };
    for (const auto &c : cases)
        EXPECT_EQ(R::stringForKey(withValue(c.value), "v", def), c.expected) << c.value;
}

// The result is in UTC seconds, the local time minus its offset: 04:16:55 at -0530 and 17:46:55 at
// +0800 are both 09:46:55 UTC. Names match in any letter case and blanks around the text are
// ignored.
TEST(PliroDictionaryAdditions, ServiceTimesInBothFormats) {
    struct Case {
        const char *text;
        // An optional is needed because 0 is a real result, the first second of 1970, and must not
        // be confused with a text that cannot be read.
        std::optional<int64_t> expected;
    };
    // The weekday must be a known name but is not checked against the date: 1 May 2011 was a
    // Sunday and is accepted as "Tue", while "Tux" is refused. Second 60 is accepted, so the year
    // 9999 case lands on the following minute before its offset of 23:59 is added.
    const Case cases[] = {
        {"Tue May 31 17:46:55 +0800 2011", 1306835215},
        {"Tue, 31 May 2011 17:46:55 +0800", 1306835215},
        {"tue may 31 09:46:55 +0000 2011", 1306835215},
        {"Tuesday, 31 May 2011 04:16:55 -0530", 1306835215},
        {"Thu Jan 01 00:00:00 +0000 1970", 0},
        {"Sat Feb 29 12:00:00 +0000 2020", 1582977600},
        {"  Tue May 31 17:46:55 +0800 2011  ", 1306835215},
        {"", std::nullopt},
        {"2011-05-31T17:46:55+08:00", std::nullopt},
        {"Tue May 32 17:46:55 +0800 2011", std::nullopt},
        {"Tue Mai 31 17:46:55 +0800 2011", std::nullopt},
        {"Tue May 31 24:46:55 +0800 2011", std::nullopt},
        {"Tue May 31 17:46:55 0800 2011", std::nullopt},
        {"Tue May 31 17:46:55 +0800 2011 junk", std::nullopt},
        {"Tue May 31 17:46", std::nullopt},
        // The service's own form at the ends of its ranges, and near misses of it, which
        // the general reader takes as before.
        {"FRI DEC 31 23:59:60 -2359 9999", 253402387140},
        {"Fri Dec 31 23:59:59 +2359 0001", -62104147141},
        {"Tue May 31 17:46:55 +08:0 2011", 1306835215},
        {"Tue May 31 17:46:55 +0860 2011", std::nullopt},
        {"Tue May 31 17:46:55 +0800 201x", std::nullopt},
        {"Tue May 31 17:46:55 +0800  201", -55811254385},
        {"Tue May  1 17:46:55 +0800 2011", 1304243215},
        {"Tux May 31 17:46:55 +0800 2011", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(R::parseServiceTime(QString::fromLatin1(c.text)), c.expected) << c.text;
    // A letter outside ASCII in the day's name.
    EXPECT_EQ(R::parseServiceTime(QStringLiteral("T\u00FCe May 31 17:46:55 +0800 2011")), std::nullopt);
}

// A missing or null member is read with the default 5, so that a returned default can be told from
// a time of 0.
TEST(PliroDictionaryAdditions, TimeReaderDefaults) {
    EXPECT_EQ(R::timeForKey(QJsonObject(), "v", 5), 5);            // missing
    EXPECT_EQ(R::timeForKey(withValue("null"), "v", 5), 5);        // null: empty text
    EXPECT_EQ(R::timeForKey(withValue("\"garbage\""), "v", 0), 0); // unparsable
    EXPECT_EQ(R::timeForKey(withValue("12"), "v", 0), 0);          // wrong kind
    EXPECT_EQ(R::timeForKey(withValue("\"Tue May 31 17:46:55 +0800 2011\""), "v", 0), 1306835215);
}

// A value that is found gives its index. Otherwise the result is the complement of the index where
// it would be inserted, which is always negative: 4 belongs at index 2, so the answer is ~2, or
// -3.
TEST(PliroArrayAdditions, FirstObjectAndBinarySearch) {
    using foundation::Box;
    std::vector<foundation::ObjectRef> sorted = {Box<int>::make(1), Box<int>::make(3), Box<int>::make(5)};
    // The order is given as a negative, zero or positive number, and the array must already be
    // sorted by it. The casts are unchecked, so only Box<int> elements may be passed.
    auto cmp = [](const foundation::ObjectRef &a, const foundation::ObjectRef &b) {
        const int x = std::static_pointer_cast<Box<int>>(a)->value(),
                  y = std::static_pointer_cast<Box<int>>(b)->value();
        return x < y ? -1 : x > y ? 1 : 0;
    };
    EXPECT_EQ(PliroArrayAdditions::binarySearch(sorted, Box<int>::make(3), cmp), 1);
    EXPECT_EQ(PliroArrayAdditions::binarySearch(sorted, Box<int>::make(4), cmp), -3);
    EXPECT_EQ(PliroArrayAdditions::binarySearch(sorted, Box<int>::make(9), cmp), ~3);
    // In an empty array the insertion index is 0, and ~0 is -1. The null object and the null
    // comparator below answer -1 as well, so that value alone does not tell the cases apart.
    EXPECT_EQ(PliroArrayAdditions::binarySearch({}, Box<int>::make(3), cmp), -1);
    EXPECT_EQ(PliroArrayAdditions::binarySearch(sorted, nullptr, cmp), -1);
    EXPECT_EQ(PliroArrayAdditions::binarySearch(sorted, Box<int>::make(3), nullptr), -1);
    EXPECT_EQ(PliroArrayAdditions::firstObject(sorted), sorted[0]);
    EXPECT_EQ(PliroArrayAdditions::firstObject({}), nullptr);
}

// IDs as pages carry them, read by the answer's own parser: only a whole number
// from 1 to 2^63 - 1 (the service's ids are signed), as a number or a text of
// digits alike, is an ID.
TEST(PliroDictionaryAdditions, IdentifierReader) {
    struct Case {
        const char *value;
        std::optional<uint64_t> expected;
    };
    // The limits are tried as number and as text, because 2^63 - 1 must pass and 2^63 must fail in
    // both forms. Texts have to be digits throughout: "12abc" and " 12" are refused here, although
    // longlongForKey reads leading blanks and digits and ignores the rest. 1e3 passes because its
    // value is whole.
    const Case cases[] = {
        {"4711", 4711u},
        {"\"4711\"", 4711u},
        {"9223372036854775807", uint64_t(INT64_MAX)},
        {"\"9223372036854775807\"", uint64_t(INT64_MAX)},
        {"1e3", 1000u},
        {"9223372036854775808", std::nullopt}, // 2^63
        {"\"9223372036854775808\"", std::nullopt},
        {"10000000000000000000", std::nullopt},
        {"18446744073709551615", std::nullopt}, // all bits set
        {"\"18446744073709551615\"", std::nullopt},
        {"18446744073709551616", std::nullopt}, // 2^64
        {"99999999999999999999", std::nullopt},
        {"\"18446744073709551616\"", std::nullopt},
        {"null", std::nullopt},
        {"missing", std::nullopt},
        {"0", std::nullopt},
        {"\"0\"", std::nullopt},
        {"-1", std::nullopt},
        {"\"-1\"", std::nullopt},
        {"1.5", std::nullopt},
        {"\"not a number\"", std::nullopt},
        {"\"12abc\"", std::nullopt},
        {"\" 12\"", std::nullopt},
        {"\"\"", std::nullopt},
        {"true", std::nullopt},
        {"{}", std::nullopt},
        {"[]", std::nullopt},
    };
    for (const auto &c : cases) {
        // Each case is built as text, not as a QJsonObject, so that both parsers below start from
        // the same bytes. A missing member becomes an empty object.
        const QByteArray text =
            QByteArray(c.value) == "missing" ? QByteArray("{}") : QByteArray("{\"id\":") + c.value + "}";
        const auto document = PliroJSONDocument::fromJson(text);
        // Stops the test before a null document is used on the next line.
        ASSERT_TRUE(document) << c.value;
        EXPECT_EQ(R::identifierForKey(document->root().toObject(), "id"), c.expected) << c.value;
        // The readers of plain JSON (lists, cursors, suggestions) read alike.
        EXPECT_EQ(R::identifierValue(QJsonDocument::fromJson(text).object().value(QStringLiteral("id"))),
                  c.expected)
            << c.value;
    }
}
