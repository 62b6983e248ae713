/*
 * Checks how a response body and an HTTP status become an error with a code, request, detail code
 * and texts, and how these are put together in the message and the description. One table sends
 * JSON, query strings and unreadable bodies through errorWithResponseString. The remaining tests
 * build errors from a bare code or a platform error, and call the parsers directly to look at the
 * map they return.
 */
#include "PliroRequestError.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: body and status are the input, the fields after them the expected result.
// A null string stands for a value the body did not supply.
struct BodyCase {
    const char *name;
    QString body;
    int64_t status;
    // Equals status unless the body carries a readable error_code, which then replaces it.
    int64_t code;
    QString request;
    // Zero when there is neither an error_detail_code member nor a numeric head in the error text.
    int64_t detail;
    QString error;
    // Falls back to the plain error text when the body has no error_CN.
    QString chinese;
};

// Gives a non-null string even for an empty literal, so rows must use QString() where a null is
// expected.
QString s(const char *text) {
    return QString::fromUtf8(text);
}

} // namespace

TEST(PliroRequestError, BodiesGiveCodesAndTexts) {
    // An error text longer than five characters is split when its first five read as a number:
    // "20019:repeated text" gives detail 20019 and "repeated text", the sixth character being
    // dropped. Blanks and a sign count towards the five, so "  -12:text" gives -12. "20019" alone
    // is too short and stays text. In a query string one bad escape discards the whole body, so
    // error_code=5 is lost too and the code stays 400.
    const BodyCase cases[] = {
        {"json token rejected",
         s(R"({"error":"expired_token","error_code":21327,"request":"/2/statuses/friends_timeline.json"})"),
         400, 21327, s("/2/statuses/friends_timeline.json"), 0, s("expired_token"), s("expired_token")},
        {"json detail head", s(R"({"error":"20019:repeated text","error_code":20019})"), 400, 20019,
         QString(), 20019, s("repeated text"), s("repeated text")},
        {"five digits only", s(R"({"error":"20019"})"), 403, 403, QString(), 0, s("20019"), s("20019")},
        {"short text", s(R"({"error":"abc"})"), 403, 403, QString(), 0, s("abc"), s("abc")},
        {"six characters", s(R"({"error":"20019:"})"), 403, 403, QString(), 20019, s(""), s("")},
        {"head not a number", s(R"({"error":"2001x:text"})"), 403, 403, QString(), 0, s("2001x:text"),
         s("2001x:text")},
        {"signed blank head", s(R"({"error":"  -12:text"})"), 403, 403, QString(), -12, s("text"), s("text")},
        {"description wins", s(R"({"error":"invalid_grant","error_description":"bad password"})"), 400, 400,
         QString(), 0, s("bad password"), s("bad password")},
        {"chinese text", s(R"({"error":"limit","error_CN":"超出限制","error_code":"10023"})"), 403, 10023,
         QString(), 0, s("limit"), s("超出限制")},
        {"explicit detail member", s(R"({"error":"x","error_detail_code":"99"})"), 500, 500, QString(), 99,
         s("x"), s("x")},
        {"json not an object", s("{not json"), 502, 502, QString(), 0, QString(), QString()},
        {"query string", s("error=expired+token&error_code=21327"), 400, 21327, QString(), 0,
         s("expired token"), s("expired token")},
        {"query detail head", s("error=20019%3Arepeated%20text&request=%2F2%2Fx.json"), 400, 400,
         s("/2/x.json"), 20019, s("repeated text"), s("repeated text")},
        // Escaped separators and plus signs stay inside their value.
        {"query escaped separators", s("error=a%26b%3Dc%2Bd+e&error_code=1"), 400, 1, QString(), 0,
         s("a&b=c+d e"), s("a&b=c+d e")},
        {"query later key wins", s("error=first&&error=second&lonely&x=1=2"), 400, 400, QString(), 0,
         s("second"), s("second")},
        {"query bad escape", s("error=bad%zz&error_code=5"), 400, 400, QString(), 0, QString(), QString()},
        {"query bad utf8", s("error=%FF&error_code=5"), 400, 400, QString(), 0, QString(), QString()},
        {"html page", s("<html>Bad Gateway</html>"), 502, 502, QString(), 0, QString(), QString()},
        {"empty body", s(""), 0, 0, QString(), 0, QString(), QString()},
        {"null body", QString(), 0, 0, QString(), 0, QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = PliroRequestError::errorWithResponseString(c.body, c.status);
        EXPECT_EQ(e->domain(), QStringLiteral("PliroRequestErrorDomain"));
        EXPECT_EQ(e->code(), c.code);
        EXPECT_EQ(e->requestURLString(), c.request);
        // A null QString compares equal to an empty one, so nullness needs its own check.
        EXPECT_EQ(e->requestURLString().isNull(), c.request.isNull());
        EXPECT_EQ(e->errorDetailCode(), c.detail);
        EXPECT_EQ(e->errorString(), c.error);
        EXPECT_EQ(e->errorString().isNull(), c.error.isNull());
        EXPECT_EQ(e->errorStringInChinese(), c.chinese);
    }
}

TEST(PliroRequestError, MessageAndDescription) {
    const auto expired = PliroRequestError::errorWithResponseString(
        s(R"({"error":"expired_token","error_code":21327,"request":"/2/statuses/friends_timeline.json"})"),
        400);
    // Without error_CN the message shows the plain error text.
    EXPECT_EQ(expired->message(), s("expired_token ( 错误代码:21327 )"));
    EXPECT_EQ(
        expired->description(),
        s("There is a error in PliroRequestErrorDomain, is a request to: /2/statuses/friends_timeline.json, "
          "an error with code 21327 was occurred, reason: expired_token ( expired_token ). "));

    const auto detail =
        PliroRequestError::errorWithResponseString(s(R"({"error":"20019:repeated","error_CN":"重复"})"), 400);
    // The body has no error_code, so the status 400 is the code, while the head of the error text
    // supplies the detail code. The message prefers the Chinese text; the description gives both.
    EXPECT_EQ(detail->message(), s("重复 ( 错误代码:400 , 详细代码:20019 )"));
    EXPECT_EQ(detail->description(),
              s("There is a error in PliroRequestErrorDomain, an error with code 400 was "
                "occurred, has detail code: 20019, reason: repeated ( 重复 ). "));

    const auto none = PliroRequestError::errorWithResponseString(QString(), 0);
    EXPECT_EQ(none->message(), s(" ( 错误代码:0 )"));
    // With code 0 and no texts, the request, code and reason clauses all drop out of the
    // description.
    EXPECT_EQ(none->description(), s("There is a error in PliroRequestErrorDomain. "));

    const auto bare = PliroRequestError::errorWithCode(929001);
    EXPECT_EQ(bare->code(), 929001);
    EXPECT_TRUE(bare->errorString().isNull());
    // The null text leaves only the leading blank before the bracket.
    EXPECT_EQ(bare->message(), s(" ( 错误代码:929001 )"));
}

TEST(PliroRequestError, KeepsAPlatformErrorsDomainAndCode) {
    // The domain must come from the platform error, not from PliroRequestErrorDomain as for parsed
    // bodies.
    const foundation::Error platform(QStringLiteral("QNetworkReply"), 99,
                                     QStringLiteral("Connection refused"));
    const auto e = PliroRequestError::errorWithHttpRequestError(platform);
    EXPECT_EQ(e->domain(), QStringLiteral("QNetworkReply"));
    EXPECT_EQ(e->code(), 99);
    EXPECT_EQ(e->errorString(), QStringLiteral("Connection refused"));
}

TEST(PliroRequestError, ParsedDictionaries) {
    auto map = PliroRequestError::parseResponseToDictionaryWithString(s("a=1&b=x+y&c=%E9%94%99"));
    // The plus sign becomes a blank, and the three escaped bytes decode together as one UTF-8
    // character.
    EXPECT_EQ(map, (QVariantMap{{"a", "1"}, {"b", "x y"}, {"c", s("错")}}));
    map = PliroRequestError::parseResponseToDictionaryWithString(s(R"({"error":"12345 text","n":3})"));
    EXPECT_EQ(map.value("error").toString(), s("text"));
    // The split happens while parsing: the number is added to the map under its own key, and the
    // separator may be a blank as well as a colon.
    EXPECT_EQ(map.value("error_detail_code").toLongLong(), 12345);
    EXPECT_EQ(map.value("n").toInt(), 3);
    // An array is valid JSON but has no members to return, so the map is empty.
    EXPECT_TRUE(PliroRequestError::parseWithJSONString(s("[1,2]")).isEmpty());
    EXPECT_TRUE(PliroRequestError::parseWithQueryString(s("a=%")).isEmpty());
    // A non-text "error" is left alone.
    map = PliroRequestError::parseResponseToDictionaryWithString(s(R"({"error":1234567})"));
    // Seven digits would be long enough to split if the number were first turned into text.
    EXPECT_FALSE(map.contains("error_detail_code"));
}
