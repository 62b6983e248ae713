/*
 * Converts loosely typed JSON members into booleans, integers, text, times and IDs. The rules are
 * templates that switch on the value's type, so Qt's own JSON objects and PliroJSONObject give the
 * same answers; keyed calls look the member up and hand it to them. Plain readers are lenient and
 * fall back to a value, while the ID reader is strict and answers nothing when in doubt. Dates go
 * first through a fixed-position reader, then through two format-driven attempts, and end as UTC
 * seconds.
 */
#include "PliroDictionaryAdditions.h"

#include "TextUtils.h"

#include <QLatin1StringView>

#include <array>
#include <cmath>
#include <cstring>

namespace {

// One member read in place: no QJsonValue is made for it, which would count
// references on the answer's storage for every field of every object.
class Member {
public:
    // A missing key becomes Undefined here because the end iterator must not be dereferenced. The
    // value getters do dereference it, so callers check the type first.
    Member(const QJsonObject &dictionary, QLatin1StringView key)
        : it_(dictionary.constFind(key)),
          type_(it_ == dictionary.constEnd() ? QJsonValue::Undefined : it_->type()) {}
    QJsonValue::Type type() const { return type_; }
    bool isUndefined() const { return type_ == QJsonValue::Undefined; }
    bool isString() const { return type_ == QJsonValue::String; }
    bool toBool() const { return it_.value().toBool(); }
    double toDouble() const { return it_.value().toDouble(); }
    qint64 toInteger(qint64 defaultValue) const { return it_.value().toInteger(defaultValue); }
    QString toString() const { return it_.value().toString(); }

private:
    // Must stay declared before type_: members are initialised in declaration order and type_ is
    // computed from this iterator. It points into the dictionary, which must outlive the Member
    // and stay unchanged meanwhile.
    QJsonObject::const_iterator it_;
    QJsonValue::Type type_;
};

// Only these six ASCII characters count as blank; a no-break space, for example, is not skipped
// and makes a date fail.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// --- service dates --------------------------------------------------------------

constexpr std::array<const char *, 7> kDays = {"sunday",   "monday", "tuesday", "wednesday",
                                               "thursday", "friday", "saturday"};
// The position in the table is the result, so January is 0. Entries must be lower case because
// only the input is lowered, and their first three letters must differ for abbreviations to be
// unambiguous.
constexpr std::array<const char *, 12> kMonths = {"january",   "february", "march",    "april",
                                                  "may",       "june",     "july",     "august",
                                                  "september", "october",  "november", "december"};

// A reading position over text it does not own. A failed number() may already have consumed
// digits, so a parse is abandoned after a failure rather than resumed.
struct Cursor {
    QStringView text;
    qsizetype pos = 0;
    bool atEnd() const { return pos >= text.size(); }
    // At the end this gives the null character, which matches no sign, colon or format literal, so
    // callers need no bounds check of their own.
    QChar peek() const { return atEnd() ? QChar() : text[pos]; }
    void skipBlanks() {
        while (!atEnd() && isBlank(text[pos]))
            ++pos;
    }
    bool hasPrefixCI(const char *word, qsizetype length) const {
        if (text.size() - pos < length) return false;
        for (qsizetype i = 0; i < length; ++i) {
            const char16_t c = text[pos + i].unicode();
            // ASCII lowered in place; anything else as Unicode lowers it.
            const char16_t lower = c < 0x80 ? (c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c)
                                            : text[pos + i].toLower().unicode();
            if (lower != char16_t(uchar(word[i]))) return false;
        }
        return true;
    }
    // The full English name or its three-letter abbreviation; answers the index.
    template <size_t N> std::optional<int> name(const std::array<const char *, N> &names) {
        for (size_t i = 0; i < N; ++i) {
            const qsizetype full = qsizetype(std::strlen(names[i]));
            // The full name is tried before its abbreviation; otherwise "Tuesday" would match
            // "tue" and leave "sday" to break the next step. "Sept" matches only the abbreviation,
            // and the leftover "t" then makes the date fail.
            if (hasPrefixCI(names[i], full)) {
                pos += full;
                return int(i);
            }
            if (hasPrefixCI(names[i], 3)) {
                pos += 3;
                return int(i);
            }
        }
        return std::nullopt;
    }
    std::optional<int> number(int minDigits, int maxDigits) {
        int value = 0, digits = 0;
        // Stops after maxDigits even if more digits follow: "20115" read with a maximum of 4 gives
        // 2011 and leaves the 5 for the next step. That limit also keeps the int from overflowing.
        while (digits < maxDigits && !atEnd() && text[pos] >= u'0' && text[pos] <= u'9') {
            value = value * 10 + (text[pos].unicode() - u'0');
            ++pos;
            ++digits;
        }
        if (digits < minDigits) return std::nullopt;
        return value;
    }
};

struct Fields {
    // The month counts from 0 and the day from 1. The offset is positive east of UTC and is
    // subtracted when the time is computed.
    int year = 1900, month = 0, day = 1, hour = 0, minute = 0, second = 0, offsetSeconds = 0;
};

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day falls at the very end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Rounds down for negative years as well: -1 gives era -1, not 0, which keeps the year within
    // the era between 0 and 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Days since 1 March: March itself adds 0, January adds 306. Adding -3 to the unsigned month
    // wraps, but comes out right for months above 2.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and the last constant moves the zero to 1970-01-01.
    // That date has era 4 and day 135080 within it: 584388 + 135080 - 719468 = 0.
    return era * 146097 + int64_t(doe) - 719468;
}

// Walks format and text together and succeeds only if both are used up. Fields are stored as they
// are read, so a failure can leave f half filled and the caller has to reset it before another
// attempt.
bool parseWithFormat(QStringView text, const char *format, Fields &f) {
    Cursor c{text};
    for (const char *p = format; *p; ++p) {
        if (*p == ' ') {
            // A blank in the format matches any run of blanks in the text, even an empty one.
            c.skipBlanks();
            continue;
        }
        if (*p != '%') {
            if (c.peek() != QLatin1Char(*p)) return false;
            ++c.pos;
            continue;
        }
        ++p;
        c.skipBlanks();
        std::optional<int> v;
        switch (*p) {
        case 'a':
            // The weekday must be a real name but is not stored or compared with the date.
            if (!c.name(kDays)) return false;
            break;
        case 'b':
            if (!(v = c.name(kMonths))) return false;
            f.month = *v;
            break;
        case 'd':
            if (!(v = c.number(1, 2)) || *v < 1 || *v > 31) return false;
            f.day = *v;
            break;
        case 'H':
            if (!(v = c.number(1, 2)) || *v > 23) return false;
            f.hour = *v;
            break;
        case 'M':
            if (!(v = c.number(1, 2)) || *v > 59) return false;
            f.minute = *v;
            break;
        case 'S':
            // 60 is let through for leap seconds; it counts as the first second of the next
            // minute.
            if (!(v = c.number(1, 2)) || *v > 60) return false;
            f.second = *v;
            break;
        case 'Y':
            if (!(v = c.number(1, 4))) return false;
            f.year = *v;
            break;
        case 'z': {
            if (c.peek() == u'Z' || c.peek() == u'z') {
                ++c.pos;
                f.offsetSeconds = 0;
                break;
            }
            const QChar sign = c.peek();
            if (sign != u'+' && sign != u'-') return false;
            ++c.pos;
            auto hours = c.number(2, 2);
            if (!hours || *hours > 23) return false;
            // The colon and the minutes are optional: "+0800", "+08:00" and "+08" all give 28800,
            // and "-0330" gives -12600.
            if (c.peek() == u':') ++c.pos;
            auto minutes = c.number(2, 2);
            if (!minutes) minutes = 0;
            if (*minutes > 59) return false;
            f.offsetSeconds = (*hours * 3600 + *minutes * 60) * (sign == u'-' ? -1 : 1);
            break;
        }
        default:
            return false;
        }
    }
    c.skipBlanks();
    return c.atEnd();
}

// The form the service writes, "Tue May 31 17:46:55 +0800 2011", read at fixed
// places. Anything else (and any value out of range) is left to the general reader.
bool parseCanonical(QStringView text, Fields &f) {
    // This check makes the fixed indices up to 29 valid. A one-digit day without padding gives 29
    // characters and goes to the general reader; one padded with a blank passes here but fails as
    // a digit below.
    if (text.size() != 30) return false;
    const char16_t *c = text.utf16();
    for (qsizetype i = 0; i < 30; ++i)
        if (c[i] >= 0x80) return false;
    // Answers -1 for a non-digit, which the range checks below then refuse together with values
    // that are too large.
    const auto digits = [c](int at, int count) {
        int value = 0;
        for (int i = at; i < at + count; ++i) {
            if (c[i] < u'0' || c[i] > u'9') return -1;
            value = value * 10 + (c[i] - u'0');
        }
        return value;
    };
    const auto lower = [](char16_t ch) { return ch >= u'A' && ch <= u'Z' ? char16_t(ch + 32) : ch; };
    const auto abbreviation = [&](int at, const auto &names) {
        for (size_t i = 0; i < names.size(); ++i)
            if (lower(c[at]) == names[i][0] && lower(c[at + 1]) == names[i][1] &&
                lower(c[at + 2]) == names[i][2])
                return int(i);
        return -1;
    };
    if (c[3] != u' ' || c[7] != u' ' || c[10] != u' ' || c[13] != u':' || c[16] != u':' || c[19] != u' ' ||
        c[25] != u' ' || (c[20] != u'+' && c[20] != u'-'))
        return false;
    if (abbreviation(0, kDays) < 0) return false;
    const int month = abbreviation(4, kMonths);
    const int day = digits(8, 2), hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    const int offsetHours = digits(21, 2), offsetMinutes = digits(23, 2), year = digits(26, 4);
    if (month < 0 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 60 || offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 ||
        offsetMinutes > 59 || year < 0)
        return false;
    // Written only after every check has passed, so on failure f still holds its defaults for the
    // general reader.
    f.year = year;
    f.month = month;
    f.day = day;
    f.hour = hour;
    f.minute = minute;
    f.second = second;
    f.offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (c[20] == u'-' ? -1 : 1);
    return true;
}

// The 64-bit value of a JSON double, without undefined conversions.
int64_t doubleToInt64(double d) {
    // Converting a double that does not fit the target integer is undefined in C++, so each range
    // is handled before its cast. Both limits are powers of two and therefore exact as doubles.
    constexpr double two63 = 9223372036854775808.0;
    constexpr double two64 = 18446744073709551616.0;
    // NaN fails every comparison below and would otherwise reach the final cast.
    if (std::isnan(d)) return 0;
    if (d >= two64) return int64_t(UINT64_MAX);  // all bits set
    // Goes through the unsigned type to keep the bits: 1e19 becomes -8446744073709551616, which
    // reads as 1e19 again when taken as unsigned.
    if (d >= two63) return int64_t(uint64_t(d)); // the unsigned bit pattern
    if (d < -two63) return INT64_MIN;
    return int64_t(d);
}

} // namespace

namespace {

template <class Value> std::optional<int64_t> integerOf(const Value &value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? 1 : 0;
    case QJsonValue::Double: {
        // Whole numbers within the signed range arrive exactly; the rest as doubles.
        const qint64 i = value.toInteger(INT64_MIN);
        // INT64_MIN marks "no exact integer". A genuine INT64_MIN also falls through, but converts
        // to the same value below. Fractions are cut toward zero: 3.9 gives 3 and -3.9 gives -3.
        if (i != INT64_MIN) return i;
        return doubleToInt64(value.toDouble());
    }
    default:
        return std::nullopt;
    }
}

template <class Value> int64_t longlongOf(const Value &v, int64_t defaultValue) {
    // A missing key reads as 0 whatever the default, while null, arrays and objects give the
    // default. The boolean and 32-bit readers make the same distinction; those for time and text
    // use the default for a missing key too.
    switch (v.type()) {
    case QJsonValue::Undefined:
        return 0;
    case QJsonValue::Null:
        return defaultValue;
    case QJsonValue::String:
        return foundation::leadingInt64(v.toString());
    case QJsonValue::Bool:
    case QJsonValue::Double:
        // Dereferencing is valid because integerOf has a value for both of these types.
        return *integerOf(v);
    default:
        return defaultValue;
    }
}

} // namespace

// Text gives no value here, unlike in longlongValue, which parses it.
std::optional<int64_t> PliroDictionaryAdditions::integerValue(const QJsonValue &value) {
    return integerOf(value);
}

namespace {

// The readers' rules, written once for a member of either kind of object.
template <class Value> bool boolOf(const Value &v, bool defaultValue) {
    switch (v.type()) {
    case QJsonValue::Undefined:
        return false;
    case QJsonValue::Null:
        return defaultValue;
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double:
        return v.toDouble() != 0.0;
    case QJsonValue::String: {
        const QString s = v.toString();
        // Skips blanks, one sign and leading zeros, then lets a single character decide. " +007"
        // is true through its 7 and "yes" through its y; "000", "no" and "0.5" are false, the last
        // because the dot follows the zero.
        qsizetype i = 0;
        while (i < s.size() && isBlank(s[i]))
            ++i;
        if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) ++i;
        while (i < s.size() && s[i] == u'0')
            ++i;
        if (i >= s.size()) return false;
        const QChar c = s[i];
        return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    default:
        return defaultValue;
    }
}

template <class Value> int32_t intOf(const Value &v, int32_t defaultValue) {
    switch (v.type()) {
    case QJsonValue::Undefined:
        return 0;
    case QJsonValue::Null:
        return defaultValue;
    case QJsonValue::String:
        return foundation::leadingInt32(v.toString());
    // Numbers too large for 32 bits wrap rather than saturate: 4294967297 gives 1 and 3000000000
    // gives -1294967296.
    case QJsonValue::Bool:
    case QJsonValue::Double:
        // Cut to the low 32 bits.
        return int32_t(uint32_t(uint64_t(*integerOf(v))));
    default:
        return defaultValue;
    }
}

template <class Value> int64_t timeOf(const Value &v, int64_t defaultValue) {
    if (v.isUndefined()) return defaultValue;
    // A JSON number is not taken as a timestamp either; it gives the default, as does text that no
    // date form matches.
    if (!v.isString()) return defaultValue; // null reads as the empty text, which never parses
    return PliroDictionaryAdditions::parseServiceTime(v.toString()).value_or(defaultValue);
}

template <class Value> QString stringOf(const Value &v, const QString &defaultValue) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: {
        // Integers are printed from their exact 64-bit value, since a double would round long IDs.
        const qint64 i = v.toInteger(INT64_MIN);
        if (i != INT64_MIN) return QString::number(i);
        const double d = v.toDouble();
        // Whole numbers beyond the signed range are written without an exponent, so 1e20 becomes a
        // 1 followed by twenty zeros. Other values, such as 0.1, get the shortest text that reads
        // back as the same double.
        if (std::isfinite(d) && d == std::trunc(d)) return QString::number(d, 'f', 0);
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return defaultValue;
    }
}

} // namespace

bool PliroDictionaryAdditions::boolForKey(const QJsonObject &dictionary, QLatin1StringView key,
                                          bool defaultValue) {
    // The Member is a temporary that ends with this statement, so its iterator cannot outlive the
    // dictionary.
    return boolOf(Member(dictionary, key), defaultValue);
}

int32_t PliroDictionaryAdditions::intForKey(const QJsonObject &dictionary, QLatin1StringView key,
                                            int32_t defaultValue) {
    return intOf(Member(dictionary, key), defaultValue);
}

int64_t PliroDictionaryAdditions::longlongForKey(const QJsonObject &dictionary, QLatin1StringView key,
                                                 int64_t defaultValue) {
    return longlongOf(Member(dictionary, key), defaultValue);
}

// For a value already at hand; an Undefined one reads as 0, just like a missing key.
int64_t PliroDictionaryAdditions::longlongValue(const QJsonValue &v, int64_t defaultValue) {
    return longlongOf(v, defaultValue);
}

int64_t PliroDictionaryAdditions::timeForKey(const QJsonObject &dictionary, QLatin1StringView key,
                                             int64_t defaultValue) {
    return timeOf(Member(dictionary, key), defaultValue);
}

QString PliroDictionaryAdditions::stringForKey(const QJsonObject &dictionary, QLatin1StringView key,
                                               const QString &defaultValue) {
    return stringOf(Member(dictionary, key), defaultValue);
}

bool PliroDictionaryAdditions::boolForKey(const PliroJSONObject &dictionary, QLatin1StringView key,
                                          bool defaultValue) {
    // Shares its rules with the QJsonObject overload, so a change to the template alters both.
    return boolOf(dictionary.value(key), defaultValue);
}

int32_t PliroDictionaryAdditions::intForKey(const PliroJSONObject &dictionary, QLatin1StringView key,
                                            int32_t defaultValue) {
    return intOf(dictionary.value(key), defaultValue);
}

int64_t PliroDictionaryAdditions::longlongForKey(const PliroJSONObject &dictionary, QLatin1StringView key,
                                                 int64_t defaultValue) {
    return longlongOf(dictionary.value(key), defaultValue);
}

int64_t PliroDictionaryAdditions::longlongValue(const PliroJSONValue &v, int64_t defaultValue) {
    return longlongOf(v, defaultValue);
}

int64_t PliroDictionaryAdditions::timeForKey(const PliroJSONObject &dictionary, QLatin1StringView key,
                                             int64_t defaultValue) {
    return timeOf(dictionary.value(key), defaultValue);
}

QString PliroDictionaryAdditions::stringForKey(const PliroJSONObject &dictionary, QLatin1StringView key,
                                               const QString &defaultValue) {
    return stringOf(dictionary.value(key), defaultValue);
}

// An empty result tells a missing or unusable ID apart from a number, which the lenient readers
// cannot do; the base status relies on it to leave items out.
std::optional<uint64_t> PliroDictionaryAdditions::identifierForKey(const PliroJSONObject &dictionary,
                                                                   const char *key) {
    return identifierValue(dictionary.value(QLatin1StringView(key)));
}

namespace {
template <class Value> std::optional<uint64_t> identifierOf(const Value &value) {
    // The service's ids are signed 64-bit: the text and the number form read alike.
    constexpr uint64_t largest = uint64_t(INT64_MAX);
    switch (value.type()) {
    case QJsonValue::Double: {
        const qint64 exact = value.toInteger(0);
        if (exact > 0) return uint64_t(exact);
        // Zero, negative, a fraction, or a number past the signed range (read as a
        // double, rounded): none names an item. Whole doubles below 2^63 are exact
        // integers already taken above, unless they came as "1e3" and the like.
        const double d = value.toDouble();
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well.
        if (!(d >= 1.0 && d < 9223372036854775808.0) || d != std::trunc(d)) return std::nullopt;
        return uint64_t(d);
    }
    case QJsonValue::String: {
        const QString text = value.toString();
        // The largest ID has 19 digits. The length is tested before the value, so leading zeros
        // count: "0042" gives 42, but 42 padded to 20 characters is refused.
        if (text.isEmpty() || text.size() > 19) return std::nullopt;
        uint64_t id = 0;
        for (const QChar c : text) {
            // Signs, blanks and decimal points are refused too, so the whole text must be digits.
            if (c < u'0' || c > u'9') return std::nullopt;
            id = id * 10 + unsigned(c.unicode() - u'0'); // 19 digits stay below 2^64
        }
        // Nineteen nines still fit the unsigned type but exceed the signed limit, so they are
        // refused here.
        if (id == 0 || id > largest) return std::nullopt;
        return id;
    }
    default:
        return std::nullopt;
    }
}
} // namespace

std::optional<uint64_t> PliroDictionaryAdditions::identifierValue(const PliroJSONValue &value) {
    return identifierOf(value);
}

std::optional<uint64_t> PliroDictionaryAdditions::identifierValue(const QJsonValue &value) {
    return identifierOf(value);
}

std::optional<int64_t> PliroDictionaryAdditions::parseServiceTime(QStringView text) {
    Fields f;
    // The fixed-position reader leaves f untouched on failure, so the general one can follow
    // without a reset.
    if (!parseCanonical(text, f) && !parseWithFormat(text, "%a %b %d %H:%M:%S %z %Y", f)) {
        // The failed attempt may have stored some fields; they are cleared before trying the form
        // with a comma and the day first, such as "Tue, 31 May 2011 17:46:55 +0800".
        f = Fields();
        if (!parseWithFormat(text, "%a, %d %b %Y %H:%M:%S %z", f)) return std::nullopt;
    }
    const int64_t days = daysFromCivil(f.year, unsigned(f.month + 1), unsigned(f.day));
    // The offset is subtracted to get from local time to UTC. For 17:46:55 +0800 on 31 May 2011:
    // day 15125 gives 1306800000, the clock adds 64015 and the offset takes away 28800, which
    // makes 1306835215. The 64-bit day count keeps the product from overflowing.
    return days * 86400 + f.hour * 3600 + f.minute * 60 + f.second - f.offsetSeconds;
}
