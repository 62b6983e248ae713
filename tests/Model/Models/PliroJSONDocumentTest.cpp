/*
 * Holds PliroJSONDocument to the behaviour of QJsonDocument. expectLikeQt gives the same bytes to
 * both parsers, requires that both accept or both refuse them, and on success lets expectSame walk
 * the two trees side by side. Most inputs therefore need no written result, because Qt's answer is
 * the expected one. The last two tests check what this comparison does not cover: error codes,
 * offsets and repeated lookups by key.
 */
#include "PliroJSONDocument.h"
#include "PliroJSONArray.h"
#include "PliroJSONObject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Everything a model can read from a value, compared with what QJsonValue gives.
void expectSame(const QJsonValue &q, const PliroJSONValue &v, const std::string &where) {
    // Adds the path to failure messages raised in the recursion, for example "root.b/1.c" for
    // member c of the second element of b.
    SCOPED_TRACE(where);
    // Ends only this call when the types differ; the callers go on with the siblings. The
    // conversions below run whatever the type is, so the fallback for a wrong type is compared
    // too.
    ASSERT_EQ(q.type(), v.type());
    EXPECT_EQ(q.toBool(), v.toBool());
    const double a = q.toDouble(), b = v.toDouble();
    // Equal bytes or equal values will do, so 0.0 and -0.0 count as the same.
    EXPECT_TRUE(std::memcmp(&a, &b, sizeof a) == 0 || a == b) << a << " " << b;
    // INT64_MIN is the fallback for values that have no exact integer form, so 1.5 has to fall
    // back on both sides.
    EXPECT_EQ(q.toInteger(INT64_MIN), v.toInteger(INT64_MIN));
    EXPECT_EQ(q.toString(), v.toString());
    // Qt's string comparison treats null and empty as equal, so the difference between "no string"
    // and "" needs its own check.
    EXPECT_EQ(q.toString().isNull(), v.toString().isNull());
    if (q.isArray()) {
        const QJsonArray qa = q.toArray();
        const PliroJSONArray va = v.toArray();
        // Must hold before the loop, which uses the position in one array as an index into the
        // other.
        ASSERT_EQ(qa.size(), va.size());
        qsizetype i = 0;
        // Steps through the elements with the array's own iterator while i follows along in Qt's
        // array, so this checks iteration and order together.
        for (const PliroJSONValue element : va) {
            expectSame(qa.at(i), element, where + "/" + std::to_string(i));
            ++i;
        }
    }
    if (q.isObject()) {
        const QJsonObject qo = q.toObject();
        const PliroJSONObject vo = v.toObject();
        // A repeated key counts once: {"a":1,"a":2,"b":3} has size 2 on both sides.
        EXPECT_EQ(qo.size(), vo.size());
        for (auto it = qo.begin(); it != qo.end(); ++it) {
            // One deep comparison per member (two would double the work at every
            // level of a deeply nested document); the other lookup finds the same member.
            const PliroJSONValue byView = vo.value(QStringView(it.key()));
            expectSame(it.value(), byView, where + "." + it.key().toStdString());
            const QByteArray latin1 = it.key().toLatin1();
            // toLatin1 replaces characters it cannot represent, so such a key would look up a
            // different name. Only keys that survive the conversion unchanged are tried through
            // the Latin-1 lookup.
            if (QString::fromLatin1(latin1) == it.key()) {
                const PliroJSONValue byLatin1 = vo.value(QLatin1StringView(latin1));
                EXPECT_EQ(byLatin1.type(), byView.type());
                EXPECT_EQ(byLatin1.toString(), byView.toString());
                EXPECT_EQ(byLatin1.toDouble(), byView.toDouble());
            }
        }
        EXPECT_TRUE(vo.value("no such key").isUndefined());
        // Converts the whole object back, which would reveal extra members that the loop over Qt's
        // keys cannot see.
        EXPECT_EQ(vo.toJsonObject(), qo);
    }
}

// Accepts what QJsonDocument accepts and reads the same values; refuses the rest.
void expectLikeQt(const QByteArray &bytes) {
    QJsonParseError qtError{};
    const QJsonDocument qt = QJsonDocument::fromJson(bytes, &qtError);
    QJsonParseError error{};
    const auto doc = PliroJSONDocument::fromJson(bytes, &error);
    SCOPED_TRACE(bytes.left(120).toStdString());
    // Compares acceptance, not the kind of error, so the two parsers may name different errors for
    // the same bad bytes.
    ASSERT_EQ(qtError.error == QJsonParseError::NoError, doc != nullptr)
        << qtError.errorString().toStdString();
    if (!doc) {
        EXPECT_NE(error.error, QJsonParseError::NoError);
        return;
    }
    // Refused input has already returned, so a document that is not an array can only hold an
    // object here.
    const QJsonValue root = qt.isArray() ? QJsonValue(qt.array()) : QJsonValue(qt.object());
    expectSame(root, doc->root(), "root");
    // A document made from the QJsonValue reads the same again.
    expectSame(root, PliroJSONDocument::fromJsonValue(root)->root(), "converted");
}

// Repeats the opening and closing parts around the inner text: depth 2 with "[", "" and "]" gives
// "[[]]". An empty closing part leaves the text unfinished.
QByteArray nested(int depth, const char *open, const char *inner, const char *close) {
    QByteArray out;
    for (int i = 0; i < depth; ++i)
        out += open;
    out += inner;
    for (int i = 0; i < depth; ++i)
        out += close;
    return out;
}

} // namespace

TEST(PliroJSONDocument, AcceptsAndReadsWhatQJsonDocumentDoes) {
    const QByteArray cases[] = {
        // shapes and white space
        "{}",
        "[]",
        " [1] ",
        "[1]  \n",
        "\xef\xbb\xbf[1]",
        "[\r\n\t1]",
        "[1\f]",
        "{\"a\" : [ true , false , null ]}",
        "123",
        "\"s\"",
        "null",
        "",
        "  ",
        "[1] x",
        QByteArray("[1]\0", 4),
        "[",
        "{",
        "[1,[2]",
        "[1,]",
        "{\"a\":1,}",
        "[1 2]",
        "{\"a\" 1}",
        "{1:2}",
        "{\"a\":}",
        "{\"a\"",
        "[,1]",
        "[tru]",
        "[truex]",
        "[nul]",
        "[true ,]",
        // numbers
        "[0, -0, 1, -1, 9223372036854775807, -9223372036854775808]",
        "[9223372036854775808, -9223372036854775809, 18446744073709551615, 18446744073709551616]",
        "[9007199254740993, 9007199254740992.0, 1e2, 1E+2, 1.5e-3, -0.0, 0.000, 0e5]",
        "[1.]",
        "[.5]",
        "[-.5]",
        "[1.e5]",
        "[.e5]",
        "[.]",
        "[-.]",
        "[-]",
        "[1e]",
        "[1e+]",
        "[01]",
        "[-01]",
        "[00]",
        "[1.5.]",
        "[0x1]",
        "[+1]",
        "[Infinity]",
        "[NaN]",
        "[1e400]",
        "[-1e400]",
        "[1e-400]",
        "[2e-324]",
        "[5e-324]",
        "[4.9e-324]",
        "[1e-310]",
        "[1.7976931348623157e308]",
        "[1.8e308]",
        "[123456789012345678901234567890123456789012345678901234567890123456789012345678901234567890]",
        // strings
        "[\"\", \"a\", \"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]",
        "[\"\\u00e9\\u4e2d\\ud83d\\ude00\"]",
        "[\"\\ud800\"]",
        "[\"\\udc00x\\ud800\"]",
        "[\"\\u0000\"]",
        "[\"\\x\\q\"]",
        "[\"\\\x80\"]",
        "[\"\\\xc3\xa9\"]",
        "[\"\\u00\"]",
        "[\"\\uZZZZ\"]",
        "[\"abc",
        "[\"\\",
        "[\"a\tb\x01\x7f\"]",
        QByteArray("[\"a\0b\"]", 7),
        "[\"\xef\xbb\xbfx\"]",
        "[\"\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80\xef\xbf\xbf\"]",
        // invalid UTF-8: stray, overlong, surrogate, past U+10FFFF, cut
        "[\"\xff\"]",
        "[\"\x80\"]",
        "[\"\xc0\x80\"]",
        "[\"\xc1\xbf\"]",
        "[\"\xe0\x80\x80\"]",
        "[\"\xed\xa0\x80\"]",
        "[\"\xf0\x80\x80\x80\"]",
        "[\"\xf4\x90\x80\x80\"]",
        "[\"\xf5\x80\x80\x80\"]",
        "[\"\xe2\x82\"]",
        "[\"\xe2\x82",
        "{\"\xff\":1}",
        // keys
        "{\"a\":1,\"a\":2,\"b\":3}",
        "{\"b\":1,\"a\":2}",
        "{\"\\u0041\":1,\"A\":2}",
        "{\"A\":1,\"\\u0041\":2}",
        "{\"\":1}",
        "{\"id\":1,\"x\":{\"id\":2,\"id\":3},\"id\":4}",
        "{\"\xc3\xa9\":1,\"\xc3\xa9\":2}",
    };
    for (const QByteArray &bytes : cases)
        expectLikeQt(bytes);
}

TEST(PliroJSONDocument, RefusesDeepNestingAsQtDoesAndNeverOverflows) {
    // The first four depths lie around the nesting limit; the next test expects 1025 to be
    // refused. A depth of 100000 would exhaust the stack if a parser recursed without a limit.
    for (int depth : {1023, 1024, 1025, 1026, 100000}) {
        expectLikeQt(nested(depth, "[", "", "]"));
        expectLikeQt(nested(depth, "{\"a\":", "1", "}"));
        expectLikeQt(nested(depth, "[", "", "")); // cut
    }
}

TEST(PliroJSONDocument, ReportsWhereTheBytesWentWrong) {
    // One error object serves all the calls, so the final check also proves that a successful
    // parse resets it to NoError.
    QJsonParseError error{};
    EXPECT_EQ(PliroJSONDocument::fromJson("[1,2", &error), nullptr);
    EXPECT_EQ(error.error, QJsonParseError::UnterminatedArray);
    EXPECT_EQ(PliroJSONDocument::fromJson("[\"\xff\"]", &error), nullptr);
    EXPECT_EQ(error.error, QJsonParseError::IllegalUTF8String);
    // The offset counts from zero and points at the bad byte itself: the bracket is 0, the quote 1
    // and the byte 0xff 2.
    EXPECT_EQ(error.offset, 2);
    EXPECT_EQ(PliroJSONDocument::fromJson(nested(1025, "[", "", "]"), &error), nullptr);
    EXPECT_EQ(error.error, QJsonParseError::DeepNesting);
    EXPECT_NE(PliroJSONDocument::fromJson("[]", &error), nullptr);
    EXPECT_EQ(error.error, QJsonParseError::NoError);
}

TEST(PliroJSONDocument, LooksKeysUpInAnyOrder) {
    const auto doc = PliroJSONDocument::fromJson("{\"a\":1,\"b\":[2,{\"c\":3}],\"d\":4,\"e\":5}");
    ASSERT_TRUE(doc);
    // The keys are deliberately not in document order, because a lookup that remembered its last
    // position could pass when asked in order and fail when it has to go back.
    const PliroJSONObject o = doc->root().toObject();
    // Out of order and repeated, each lookup still finds its member.
    for (const char *key : {"e", "a", "d", "b", "a", "e", "zz", "d"}) {
        // The expected value comes from a conversion to QJsonObject, so "zz", which is not in the
        // document, must give an undefined value on both sides.
        const QJsonValue expected = doc->root().toJsonValue().toObject().value(QLatin1StringView(key));
        EXPECT_EQ(o.value(key).toJsonValue(), expected) << key;
    }
    // A QJsonObject reads through the same handle.
    const PliroJSONObject adapted(QJsonObject{{QStringLiteral("k"), 7}});
    EXPECT_EQ(adapted.value("k").toInteger(), 7);
    EXPECT_EQ(adapted.size(), 1);
    // An object handle made from nothing acts as an empty object: lookups give undefined, yet its
    // value still has the type object.
    EXPECT_TRUE(PliroJSONObject().value("k").isUndefined());
    EXPECT_TRUE(PliroJSONObject().toValue().isObject());
}
