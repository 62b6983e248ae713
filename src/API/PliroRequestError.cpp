/*
 * Turns the body and HTTP status of a failed answer into a code, a detail code and texts, and
 * formats these for the user and for logs. The body first becomes a map, from JSON or from a query
 * string, and a number at the head of its error text is split off into a member of its own. The
 * constructor then picks its fields from that map through typed readers, which give null or 0 for
 * a missing or unusable member. A body that yields no map leaves the HTTP status as the code and
 * the texts null.
 */
#include "PliroRequestError.h"

#include "TextUtils.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

const QString PliroRequestError::kDomain = QStringLiteral("PliroRequestErrorDomain");

namespace {

// A member read as text; null when missing, JSON null, an array or an object.
QString textMember(const QVariantMap &map, const QString &key) {
    const auto it = map.constFind(key);
    if (it == map.constEnd()) return QString();
    switch (it->typeId()) {
    case QMetaType::QString:
        return it->toString();
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return it->toString();
    default:
        return QString();
    }
}

// A member read as an integer: numbers saturate, texts give their leading number.
template <class T> T integerMember(const QVariantMap &map, const QString &key) {
    const auto it = map.constFind(key);
    if (it == map.constEnd()) return 0;
    switch (it->typeId()) {
    case QMetaType::QString:
        if constexpr (sizeof(T) == 4)
            return foundation::leadingInt32(it->toString());
        else
            return foundation::leadingInt64(it->toString());
    case QMetaType::Bool:
        return it->toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const qlonglong v = it->toLongLong();
        // Compared in 64 bits before the cast, so 3000000000 read as int32_t gives 2147483647 and
        // not a wrapped value.
        if (v > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
        if (v < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
        return T(v);
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const qulonglong v = it->toULongLong();
        return v > qulonglong(std::numeric_limits<T>::max()) ? std::numeric_limits<T>::max() : T(v);
    }
    case QMetaType::Double: {
        const double d = it->toDouble();
        // NaN fails both range tests below and would reach the cast, which is undefined for it.
        if (std::isnan(d)) return 0;
        // As a double the int64_t maximum rounds up to 2^63, which T cannot hold, so equality must
        // saturate too. Fractions are cut towards zero: 21.9 gives 21.
        if (d >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
        if (d <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
        return T(d);
    }
    default:
        return 0;
    }
}

// The five-character head of an "error" text counts as a number when it is
// optional blanks, an optional sign and then digits up to its end.
bool readDetailHead(QStringView head, int64_t *out) {
    qsizetype i = 0;
    while (i < head.size() && head[i] == u' ')
        ++i;
    if (i < head.size() && (head[i] == u'+' || head[i] == u'-')) ++i;
    // Blanks alone or a lone sign hold no digit and are no number.
    if (i == head.size()) return false;
    for (qsizetype j = i; j < head.size(); ++j)
        if (head[j] < u'0' || head[j] > u'9') return false;
    *out = foundation::leadingInt64(head);
    return true;
}

// Splits "21327:expired" into error_detail_code 21327 and error "expired". The sixth character is
// dropped whatever it is, and a detail code already in the map is replaced. Texts under six
// characters, or whose head is no number, stay whole.
void applyDetailCodeRule(QVariantMap &map) {
    const auto it = map.constFind(QStringLiteral("error"));
    if (it == map.constEnd() || it->typeId() != QMetaType::QString) return;
    const QString error = it->toString();
    if (error.size() < 6) return;
    int64_t detail = 0;
    if (!readDetailHead(QStringView(error).left(5), &detail)) return;
    map.insert(QStringLiteral("error"), error.mid(6));
    map.insert(QStringLiteral("error_detail_code"), QVariant::fromValue<qlonglong>(detail));
}

} // namespace

PliroRequestError::PliroRequestError(QString domain, int64_t code, const QString &errorString)
    : foundation::Error(std::move(domain), code), errorString_(errorString),
      errorStringInChinese_(errorString) {}

// The base class needs the code before any member exists, so the body is parsed once for the code
// and again for the rest; the parser is static and touches no member. An error_code wins over the
// HTTP status by its presence, even when it reads as 0.
PliroRequestError::PliroRequestError(const QString &body, int64_t statusCode)
    : foundation::Error(kDomain, [&] {
          const QVariantMap map = parseResponseToDictionaryWithString(body);
          return map.contains(QStringLiteral("error_code"))
                     ? int64_t(integerMember<int32_t>(map, QStringLiteral("error_code")))
                     : statusCode;
      }()) {
    const QVariantMap map = parseResponseToDictionaryWithString(body);
    requestURLString_ = textMember(map, QStringLiteral("request"));
    errorDetailCode_ = integerMember<int64_t>(map, QStringLiteral("error_detail_code"));
    errorString_ = textMember(map, QStringLiteral("error"));
    if (map.contains(QStringLiteral("error_description")))
        errorString_ = textMember(map, QStringLiteral("error_description"));
    // Must follow the error_description step, since the fallback copies whichever text won there.
    errorStringInChinese_ =
        map.contains(QStringLiteral("error_CN")) ? textMember(map, QStringLiteral("error_CN")) : errorString_;
}

PliroRequestErrorRef PliroRequestError::errorWithCode(int64_t code) {
    return std::make_shared<PliroRequestError>(kDomain, code, QString());
}

PliroRequestErrorRef PliroRequestError::errorWithResponseString(const QString &body, int64_t statusCode) {
    return std::make_shared<PliroRequestError>(body, statusCode);
}

PliroRequestErrorRef PliroRequestError::errorWithHttpRequestError(const foundation::Error &error) {
    return std::make_shared<PliroRequestError>(error.domain(), error.code(), error.localizedDescription());
}

// The first character alone picks the parser. An empty body takes the query path and gives an
// empty map.
QVariantMap PliroRequestError::parseResponseToDictionaryWithString(const QString &body) {
    QVariantMap map = body.startsWith(u'{') ? parseWithJSONString(body) : parseWithQueryString(body);
    applyDetailCodeRule(map);
    return map;
}

QVariantMap PliroRequestError::parseWithJSONString(const QString &body) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &error);
    // Malformed JSON counts as a body without members, so the constructor falls back to the HTTP
    // status.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return QVariantMap();
    return doc.object().toVariantMap();
}

// Split first and decode each piece after: decoding the whole text first would
// turn an escaped "&", "=" or "+" inside a value into a separator or a blank.
QVariantMap PliroRequestError::parseWithQueryString(const QString &body) {
    QVariantMap map;
    bool undecodable = false;
    const auto decode = [&undecodable](QStringView piece) {
        auto decoded = foundation::percentDecode(piece);
        if (!decoded) undecodable = true;
        return decoded.value_or(QString());
    };
    for (QStringView part : QStringView(body).split(u'&', Qt::SkipEmptyParts)) {
        const auto pieces = part.split(u'=');
        QStringList decodedPieces;
        for (QStringView piece : pieces) {
            // Only a value has "+" read as a blank, and before decoding, so "a+b%2Bc" becomes "a
            // b+c".
            const bool isValue = decodedPieces.size() == 1;
            decodedPieces << (isValue ? decode(piece.toString().replace(u'+', u' ')) : decode(piece));
        }
        // One piece that fails to decode discards the whole map, pairs already read included.
        if (undecodable) return QVariantMap();
        // A part without "=" is skipped. A repeated key keeps its last value, as insert
        // overwrites.
        if (decodedPieces.size() < 2) continue;
        map.insert(decodedPieces[0], decodedPieces[1]);
    }
    return map;
}

QString PliroRequestError::message() const {
    // The tests are for null, so an empty Chinese text still wins over errorString_. Without
    // texts, code 0 gives " ( 错误代码:0 )".
    QString text = !errorStringInChinese_.isNull() ? errorStringInChinese_
                   : !errorString_.isNull()        ? errorString_
                                                   : QStringLiteral("");
    text += QStringLiteral(" ( 错误代码:%1").arg(code());
    if (errorDetailCode_ > 0) text += QStringLiteral(" , 详细代码:%1").arg(errorDetailCode_);
    text += QStringLiteral(" )");
    return text;
}

QString PliroRequestError::description() const {
    QString text = QStringLiteral("There is a error in %1").arg(domain());
    // Each piece is filled in before it is appended, so a "%1" inside a text of the service is
    // never taken for a placeholder.
    if (!requestURLString_.isNull()) text += QStringLiteral(", is a request to: %1").arg(requestURLString_);
    if (code() > 0) text += QStringLiteral(", an error with code %1 was occurred").arg(code());
    if (errorDetailCode_ > 0) text += QStringLiteral(", has detail code: %1").arg(errorDetailCode_);
    if (!errorString_.isNull()) text += QStringLiteral(", reason: %1").arg(errorString_);
    if (!errorStringInChinese_.isNull()) text += QStringLiteral(" ( %1 )").arg(errorStringInChinese_);
    text += QStringLiteral(". ");
    return text;
}
