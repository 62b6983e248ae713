#pragma once

// Typed readers of one member of a JSON object, with the service's rules for
// missing members ("no such member") and null ones (JSON null). JSON true and
// false count as the numbers 1 and 0 throughout.

#include "PliroJSONObject.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

class PliroDictionaryAdditions {
public:
    // null -> the default; missing -> false; a number -> non-zero; a text -> true
    // when its first character after blanks, a sign and leading zeros is one of
    // Y y T t or 1-9. Other kinds give the default.
    static bool boolForKey(const QJsonObject &dictionary, QLatin1StringView key, bool defaultValue);
    // null -> the default; missing -> 0; a number -> its value cut to 32 bits; a text
    // -> its leading decimal number. Other kinds give the default.
    static int32_t intForKey(const QJsonObject &dictionary, QLatin1StringView key, int32_t defaultValue);
    // As intForKey at 64 bits. A number above the signed range (which JSON parsing
    // hands over as a double) keeps its unsigned bit pattern, saturating at 2^64-1.
    static int64_t longlongForKey(const QJsonObject &dictionary, QLatin1StringView key, int64_t defaultValue);
    // missing -> the default; otherwise the text (null: the empty text) read as a
    // service time. A text that matches neither service format also gives the default.
    static int64_t timeForKey(const QJsonObject &dictionary, QLatin1StringView key, int64_t defaultValue);
    // missing or null -> the default; a text -> itself; a number -> its decimal text
    // (whole numbers exactly, never with an exponent); other kinds -> the default.
    static QString stringForKey(const QJsonObject &dictionary, QLatin1StringView key,
                                const QString &defaultValue);

    // The same with a plain key text; inline, so a literal's length is known at compile time.
    static bool boolForKey(const QJsonObject &d, const char *key, bool def) {
        return boolForKey(d, QLatin1StringView(key), def);
    }
    static int32_t intForKey(const QJsonObject &d, const char *key, int32_t def) {
        return intForKey(d, QLatin1StringView(key), def);
    }
    static int64_t longlongForKey(const QJsonObject &d, const char *key, int64_t def) {
        return longlongForKey(d, QLatin1StringView(key), def);
    }
    static int64_t timeForKey(const QJsonObject &d, const char *key, int64_t def) {
        return timeForKey(d, QLatin1StringView(key), def);
    }
    static QString stringForKey(const QJsonObject &d, const char *key, const QString &def) {
        return stringForKey(d, QLatin1StringView(key), def);
    }

    // The same readers over a parsed answer, with the same rules.
    static bool boolForKey(const PliroJSONObject &dictionary, QLatin1StringView key, bool defaultValue);
    static int32_t intForKey(const PliroJSONObject &dictionary, QLatin1StringView key, int32_t defaultValue);
    static int64_t longlongForKey(const PliroJSONObject &dictionary, QLatin1StringView key,
                                  int64_t defaultValue);
    static int64_t timeForKey(const PliroJSONObject &dictionary, QLatin1StringView key, int64_t defaultValue);
    static QString stringForKey(const PliroJSONObject &dictionary, QLatin1StringView key,
                                const QString &defaultValue);
    static bool boolForKey(const PliroJSONObject &d, const char *key, bool def) {
        return boolForKey(d, QLatin1StringView(key), def);
    }
    static int32_t intForKey(const PliroJSONObject &d, const char *key, int32_t def) {
        return intForKey(d, QLatin1StringView(key), def);
    }
    static int64_t longlongForKey(const PliroJSONObject &d, const char *key, int64_t def) {
        return longlongForKey(d, QLatin1StringView(key), def);
    }
    static int64_t timeForKey(const PliroJSONObject &d, const char *key, int64_t def) {
        return timeForKey(d, QLatin1StringView(key), def);
    }
    static QString stringForKey(const PliroJSONObject &d, const char *key, const QString &def) {
        return stringForKey(d, QLatin1StringView(key), def);
    }

    // The two service date formats, "%a %b %d %H:%M:%S %z %Y" and
    // "%a, %d %b %Y %H:%M:%S %z", with English names and a numeric offset, as
    // seconds since 1970. Independent of the user's locale.
    static std::optional<int64_t> parseServiceTime(QStringView text);

    // The value of a JSON number as a 64-bit integer (see longlongForKey); true and
    // false are 1 and 0; nothing for other kinds.
    static std::optional<int64_t> integerValue(const QJsonValue &value);
    // As longlongForKey, for a value already looked up (Undefined: missing).
    static int64_t longlongValue(const QJsonValue &value, int64_t defaultValue);
    static int64_t longlongValue(const PliroJSONValue &value, int64_t defaultValue);

    // An item's ID, the one reader of every model's ids and cursors: a whole JSON
    // number, or a text of decimal digits only, from 1 to 2^63 - 1 (the service's
    // ids are signed). Anything else (missing, null, 0, negative, a fraction, other
    // text, anything beyond the signed range in either form) gives nothing: such an
    // ID would stand for no item, or become a since_id that no new item passes.
    static std::optional<uint64_t> identifierForKey(const PliroJSONObject &dictionary, const char *key);
    static std::optional<uint64_t> identifierValue(const PliroJSONValue &value);
    static std::optional<uint64_t> identifierValue(const QJsonValue &value);
};
