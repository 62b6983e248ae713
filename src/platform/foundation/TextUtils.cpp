/*
 * Converts and bounds text: it reads leading numbers, decodes and encodes percent escapes, keeps
 * ordered parameter lists and shortens text for display. formEncoded() passes each key and value
 * through formEncode(), and boundedLine() shortens with boundedText() before it replaces line
 * breaks. Malformed escapes give no result, whereas numbers out of range saturate. The functions
 * share no mutable state.
 */
#include "TextUtils.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace foundation {

namespace {

// Just these six ASCII characters count; a no-break space, for example, ends the number before it
// starts.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// Reads into a wide accumulator that stops growing once past any 64-bit value,
// so very long digit runs saturate instead of overflowing.
template <class T> T leadingNumber(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Magnitude limit: max for positive, max + 1 for negative.
    const uint64_t limit =
        negative ? uint64_t(std::numeric_limits<T>::max()) + 1 : uint64_t(std::numeric_limits<T>::max());
    uint64_t magnitude = 0;
    bool saturated = false;
    for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        if (saturated) continue;
        const uint64_t digit = uint64_t(text[i].unicode() - u'0');
        // Tests before multiplying, so the product cannot pass the limit. For int32_t and
        // "2147483648", magnitude is 214748364 and (2147483647 - 8) / 10 is 214748363, so the
        // result saturates at 2147483647.
        if (magnitude > (limit - digit) / 10) {
            saturated = true;
            magnitude = limit;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    if (negative) {
        // The minimum is returned directly because its magnitude is one above the maximum; for
        // int64_t it could not be negated as a positive value.
        if (magnitude == limit) return std::numeric_limits<T>::min();
        return T(-int64_t(magnitude));
    }
    return T(magnitude);
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

} // namespace

int32_t leadingInt32(QStringView text) {
    return leadingNumber<int32_t>(text);
}
int64_t leadingInt64(QStringView text) {
    return leadingNumber<int64_t>(text);
}

std::optional<QString> percentDecode(QStringView text) {
    if (!text.contains(u'%')) return text.toString();
    // Non-escaped characters are carried as their UTF-8 so that escaped and
    // plain bytes join into one sequence before the strict decode.
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype plainStart = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != u'%') {
            ++i;
            continue;
        }
        bytes += text.mid(plainStart, i - plainStart).toUtf8();
        // Two more characters must follow the "%", so a text ending in "%4" is refused.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes += char(hi * 16 + lo);
        i += 3;
        plainStart = i;
    }
    bytes += text.mid(plainStart).toUtf8();
    // Stateless makes a sequence cut off at the end, such as a lone "%C3", an error instead of
    // input held back for a later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts lazily; storing the result in a QString runs the conversion, so hasError()
    // is meaningful only after this line.
    QString out = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return out;
}

QByteArray formEncode(QStringView text) {
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (char ch : utf8) {
        // Made unsigned so that bytes above 0x7F give a table index from 0 to 15 below: "é" is C3
        // A9 in UTF-8 and becomes "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

ParameterList::ParameterList(std::initializer_list<std::pair<QString, QString>> items) : items_(items) {}

void ParameterList::append(const QString &key, const QString &value) {
    items_.emplace_back(key, value);
}

void ParameterList::append(const QString &key, int64_t value) {
    items_.emplace_back(key, QString::number(value));
}

// Has its own name because an append() overload for uint64_t would make calls with a plain int
// ambiguous.
void ParameterList::appendUnsigned(const QString &key, uint64_t value) {
    items_.emplace_back(key, QString::number(value));
}

bool ParameterList::contains(const QString &key) const {
    for (const auto &[k, v] : items_)
        if (k == key) return true;
    return false;
}

QString ParameterList::value(const QString &key) const {
    for (const auto &[k, v] : items_)
        if (k == key) return v;
    return QString();
}

QStringList ParameterList::values(const QString &key) const {
    QStringList out;
    for (const auto &[k, v] : items_)
        if (k == key) out << v;
    return out;
}

QByteArray ParameterList::formEncoded() const {
    QByteArray out;
    for (const auto &[k, v] : items_) {
        // Works even when the first key and value are both empty, since that pair has already
        // written "=".
        if (!out.isEmpty()) out += '&';
        out += formEncode(k);
        out += '=';
        out += formEncode(v);
    }
    return out;
}

QString boundedText(const QString &text, qsizetype maximumLength) {
    maximumLength = std::max<qsizetype>(maximumLength, 0);
    if (text.size() <= maximumLength) return text;
    // Only the head is looked at: the cut's boundary depends on what precedes it and
    // on the code point that follows, never on the rest of a megabyte.
    const QString head = text.left(maximumLength + 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
    graphemes.setPosition(maximumLength);
    qsizetype cut = maximumLength;
    // A cut inside a cluster moves back to its start. With a bound of 3, "ab", a two-unit emoji
    // and "c" give "ab…". The ellipsis comes on top of the bound, so the result can be one unit
    // longer than it.
    if (!graphemes.isAtBoundary()) cut = std::max<qsizetype>(graphemes.toPreviousBoundary(), 0);
    QString bounded;
    bounded.reserve(cut + 1);
    bounded.append(QStringView(head).left(cut));
    bounded.append(QChar(0x2026));
    return bounded;
}

QString boundedLine(const QString &text, qsizetype maximumLength) {
    QString line = boundedText(text, maximumLength);
    qsizetype out = 0;
    char16_t previous = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = line.at(i).unicode();
        const bool isBreak =
            c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
        // The CR has already written the space, so its LF is dropped: "a\r\nb" becomes "a b",
        // while "a\n\nb" keeps two spaces.
        const bool crlf = c == u'\n' && previous == u'\r'; // one break
        previous = c;
        if (crlf) continue;
        // Rewriting in place works because out never runs ahead of i.
        line[out++] = isBreak ? QChar(u' ') : QChar(c);
    }
    line.truncate(out);
    return line;
}

} // namespace foundation
