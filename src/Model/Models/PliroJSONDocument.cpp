/*
 * Parses JSON bytes into one flat vector of nodes in document order, and converts to and from
 * QJsonValue. A container's node comes before its contents and stores the index just past them, so
 * a walk can skip a whole subtree. Texts without escapes stay as offset and length into the kept
 * bytes, while escaped ones are decoded into a separate list and marked slow. Readers must check
 * slow before using a text's offset, since it means a byte position in one case and a list index
 * in the other.
 */
#include "PliroJSONDocument.h"

#include <QJsonArray>
#include <QJsonObject>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

// Bounds the parser's recursion: 1024 open arrays and objects pass, and the next one fails with
// DeepNesting.
constexpr int kNestingLimit = 1024; // QJsonDocument's

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Mixes one byte into a key's hash, wrapping at 32 bits. Hashes are comparable only when they
// start from kHashSeed and take the key's raw UTF-8 bytes in order.
uint32_t hashStep(uint32_t hash, unsigned char c) {
    return (hash ^ c) * 16777619u;
}
constexpr uint32_t kHashSeed = 2166136261u;

// The C locale, so a number reads the same whatever the user's locale.
locale_t cLocale() {
    // Created once on first use and kept for the life of the process, as each non-integer number
    // needs it.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code point of one UTF-8 sequence starting at `p` (its first byte >= 0x80),
// refusing what Qt's decoder refuses: stray continuation bytes, overlong forms,
// surrogates, values past U+10FFFF and cut sequences. Advances `p`.
bool readUtf8(const char *&p, const char *end, char32_t &out) {
    const auto b0 = uchar(*p);
    int extra;
    char32_t cp, min;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms. For E2 82 AC, the
    // lead byte gives 2, the next byte 0x82 and the last 0x20AC, which passes the minimum of
    // 0x800.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return false;
    }
    // The sequence needs extra + 1 bytes, so exactly extra bytes left is already too few.
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
        const auto b = uchar(p[i]);
        if ((b & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // Moves only on success, so after a refusal the reported error offset is the sequence's first
    // byte.
    p += extra + 1;
    out = cp;
    return true;
}

} // namespace

// Recursive descent over the bytes, writing nodes in document order.
class PliroJSONParser {
public:
    PliroJSONParser(PliroJSONDocument &doc, const char *begin, const char *end)
        : doc_(doc), begin_(begin), p_(begin), end_(end) {}

    bool parseDocument() {
        // Skips a UTF-8 byte order mark. Offsets still count from begin_, so they remain valid
        // positions in the kept bytes.
        if (end_ - p_ >= 3 && uchar(p_[0]) == 0xEF && uchar(p_[1]) == 0xBB && uchar(p_[2]) == 0xBF) p_ += 3;
        eatSpace();
        if (p_ >= end_) return fail(QJsonParseError::IllegalValue);
        if (*p_ == '[') {
            if (!parseArray()) return false;
        } else if (*p_ == '{') {
            if (!parseObject()) return false;
        } else {
            // A bare number, text or literal is refused at the top level.
            return fail(QJsonParseError::IllegalValue);
        }
        eatSpace();
        if (p_ < end_) return fail(QJsonParseError::GarbageAtEnd);
        return true;
    }

    QJsonParseError::ParseError error = QJsonParseError::NoError;
    qsizetype errorOffset = 0;

private:
    using Kind = PliroJSONDocument::Kind;
    using Node = PliroJSONDocument::Node;

    // Records the error at the current position and returns false, so callers can return it
    // directly. Nothing is undone: fromJson drops the whole document on failure.
    bool fail(QJsonParseError::ParseError e) {
        error = e;
        errorOffset = p_ - begin_;
        return false;
    }
    void eatSpace() {
        while (p_ < end_ && isSpace(*p_))
            ++p_;
    }
    // Returns an index and not a reference, because a later push may move the vector's storage.
    uint32_t push(Kind kind) {
        doc_.nodes_.emplace_back();
        doc_.nodes_.back().kind = kind;
        return uint32_t(doc_.nodes_.size() - 1);
    }

    // Expects blanks already skipped. On success the value's own node is the first one it pushed,
    // with any contents after it; parents rely on that to find children.
    bool parseValue() {
        if (p_ >= end_) return fail(QJsonParseError::IllegalValue);
        switch (*p_) {
        case 't':
            return literal("true", Kind::True);
        case 'f':
            return literal("false", Kind::False);
        case 'n':
            return literal("null", Kind::Null);
        case '"':
            ++p_;
            return parseString(false);
        case '[':
            return parseArray();
        case '{':
            return parseObject();
        default:
            // Any other byte ends up here, so a stray letter or comma is reported as
            // IllegalNumber.
            return parseNumber();
        }
    }

    bool literal(const char *word, Kind kind) {
        const size_t n = std::strlen(word);
        // The length test comes first so that the comparison stays inside the bytes. What follows
        // the word is left to the caller, which expects a separator or a closing bracket.
        if (size_t(end_ - p_) < n || std::memcmp(p_, word, n) != 0)
            return fail(QJsonParseError::IllegalValue);
        p_ += n;
        push(kind);
        return true;
    }

    bool parseArray() {
        ++p_;
        if (++depth_ > kNestingLimit) return fail(QJsonParseError::DeepNesting);
        // The node is pushed before its elements to keep document order, and completed once they
        // are known. For [1,[2],3] the nodes are the outer array at 0, 1 at 1, the inner array at
        // 2, 2 at 3 and 3 at 4; the outer offset becomes 5 with length 3, the inner offset 4 with
        // length 1.
        const uint32_t at = push(Kind::Array);
        uint32_t count = 0;
        eatSpace();
        if (p_ >= end_) return fail(QJsonParseError::UnterminatedArray);
        if (*p_ != ']') {
            for (;;) {
                eatSpace();
                if (!parseValue()) return false;
                ++count;
                eatSpace();
                if (p_ >= end_) return fail(QJsonParseError::UnterminatedArray);
                if (*p_ == ']') break;
                if (*p_ != ',') return fail(QJsonParseError::MissingValueSeparator);
                ++p_;
                eatSpace();
                // Catches a trailing comma here, with its own error, before parseValue would see
                // the bracket.
                if (p_ < end_ && *p_ == ']') return fail(QJsonParseError::MissingObject);
            }
        }
        ++p_;
        --depth_;
        // Looked up again by index, since parsing the elements may have moved the nodes.
        Node &n = doc_.nodes_[at];
        n.offset = uint32_t(doc_.nodes_.size());
        n.span.length = count;
        return true;
    }

    bool parseObject() {
        ++p_;
        if (++depth_ > kNestingLimit) return fail(QJsonParseError::DeepNesting);
        const uint32_t at = push(Kind::Object);
        uint32_t count = 0;
        // Set once a key has escapes or repeats an earlier one. After that the answer is settled,
        // and the remaining keys are not tested.
        bool slow = false;
        // Which key hashes this object has seen: a repeated key is rare, so it is
        // only looked for among earlier keys when its bit is already set.
        std::array<uint64_t, 4> seen{};
        eatSpace();
        if (p_ >= end_) return fail(QJsonParseError::UnterminatedObject);
        if (*p_ != '}') {
            for (;;) {
                eatSpace();
                if (p_ >= end_ || *p_ != '"') return fail(QJsonParseError::UnterminatedObject);
                ++p_;
                const uint32_t key = uint32_t(doc_.nodes_.size());
                // A key takes exactly one node, so its value always starts at key + 1. The walks
                // in repeats and toJsonValue depend on it.
                if (!parseString(true)) return false;
                const Node &k = doc_.nodes_[key];
                if (k.slow) {
                    slow = true;
                } else if (!slow) {
                    // The low 8 bits of the hash pick one of 256 bits: 200 falls in word 3, bit 8.
                    // A set bit may be a mere collision, so repeats then compares the real keys.
                    const uint32_t bit = k.span.hash & 255;
                    uint64_t &word = seen[bit >> 6];
                    if (word & (uint64_t(1) << (bit & 63))) slow = repeats(at, key);
                    word |= uint64_t(1) << (bit & 63);
                }
                eatSpace();
                if (p_ >= end_ || *p_ != ':') return fail(QJsonParseError::MissingNameSeparator);
                ++p_;
                eatSpace();
                if (!parseValue()) return false;
                ++count;
                eatSpace();
                if (p_ >= end_) return fail(QJsonParseError::UnterminatedObject);
                if (*p_ == '}') break;
                if (*p_ != ',') return fail(QJsonParseError::MissingValueSeparator);
                ++p_;
                eatSpace();
                if (p_ < end_ && *p_ == '}') return fail(QJsonParseError::MissingObject);
            }
        }
        ++p_;
        --depth_;
        Node &n = doc_.nodes_[at];
        n.offset = uint32_t(doc_.nodes_.size());
        // Counts members as written, so a repeated key counts each time.
        n.span.length = count;
        n.slow = slow;
        return true;
    }

    // Whether the key at `key` equals an earlier key of the object at `object`.
    bool repeats(uint32_t object, uint32_t key) const {
        const Node &k = doc_.nodes_[key];
        const char *bytes = doc_.bytes_.constData() + k.offset;
        // Steps from key to key by skipping each value. The object's own end is not stored yet, so
        // the walk stops at the new key, where all earlier members are complete.
        for (uint32_t i = object + 1; i < key; i = doc_.next(i + 1)) {
            const Node &other = doc_.nodes_[i];
            // Hash and length weed out most keys before the bytes are compared.
            if (!other.slow && other.span.hash == k.span.hash && other.span.length == k.span.length &&
                std::memcmp(doc_.bytes_.constData() + other.offset, bytes, k.span.length) == 0)
                return true;
        }
        return false;
    }

    // After the opening quote. Plain texts stay in the bytes; a text with escapes
    // is decoded to UTF-16 as Qt does (each \u unit as it stands, so lone
    // surrogates survive and pairs join).
    bool parseString(bool isKey) {
        const char *start = p_;
        uint32_t hash = kHashSeed;
        while (p_ < end_) {
            const char c = *p_;
            if (c == '"') {
                const uint32_t at = push(Kind::String);
                Node &n = doc_.nodes_[at];
                // Measured from begin_, which is the start of the document's bytes_, so string()
                // can use it directly.
                n.offset = uint32_t(start - begin_);
                n.span.length = uint32_t(p_ - start);
                // For a text that is not a key this is just the seed, so it must not be used to
                // compare values.
                n.span.hash = hash;
                ++p_;
                return true;
            }
            // Starts the text over in decoded form; the bytes before the backslash have already
            // been checked as UTF-8.
            if (c == '\\') return parseEscapedString(start);
            if (uchar(c) < 0x80) {
                if (isKey) hash = hashStep(hash, uchar(c));
                ++p_;
                continue;
            }
            const char *from = p_;
            char32_t cp;
            if (!readUtf8(p_, end_, cp)) return fail(QJsonParseError::IllegalUTF8String);
            if (isKey)
                for (const char *q = from; q < p_; ++q)
                    hash = hashStep(hash, uchar(*q));
        }
        return fail(QJsonParseError::UnterminatedString);
    }

    bool parseEscapedString(const char *start) {
        // Takes over the plain part before the first backslash, then decodes the rest one
        // character at a time.
        QString text = QString::fromUtf8(start, p_ - start);
        while (p_ < end_) {
            const char c = *p_;
            if (c == '"') {
                ++p_;
                const uint32_t at = push(Kind::String);
                Node &n = doc_.nodes_[at];
                n.slow = true;
                // Here the offset is an index in decoded_, which the slow flag tells readers. No
                // hash is stored for such a text.
                n.offset = uint32_t(doc_.decoded_.size());
                doc_.decoded_.push_back(std::move(text));
                return true;
            }
            if (c == '\\') {
                ++p_;
                if (p_ >= end_) return fail(QJsonParseError::UnterminatedString);
                const char e = *p_++;
                switch (e) {
                case 'b':
                    text += QChar(u'\b');
                    break;
                case 'f':
                    text += QChar(u'\f');
                    break;
                case 'n':
                    text += QChar(u'\n');
                    break;
                case 'r':
                    text += QChar(u'\r');
                    break;
                case 't':
                    text += QChar(u'\t');
                    break;
                case 'u': {
                    if (end_ - p_ < 4) return fail(QJsonParseError::IllegalEscapeSequence);
                    char16_t unit = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int d = hexDigit(p_[i]);
                        if (d < 0) return fail(QJsonParseError::IllegalEscapeSequence);
                        unit = char16_t(unit * 16 + d);
                    }
                    p_ += 4;
                    text += QChar(unit);
                    break;
                }
                default:
                    // Qt keeps any other escaped byte as the character of that value.
                    text += QChar(char16_t(uchar(e)));
                    break;
                }
                continue;
            }
            if (uchar(c) < 0x80) {
                text += QChar(char16_t(uchar(c)));
                ++p_;
                continue;
            }
            char32_t cp;
            if (!readUtf8(p_, end_, cp)) return fail(QJsonParseError::IllegalUTF8String);
            // QString holds UTF-16, so a code point above U+FFFF becomes two units: U+1F600 is
            // stored as D83D DE00.
            if (cp >= 0x10000) {
                text += QChar(QChar::highSurrogate(cp));
                text += QChar(QChar::lowSurrogate(cp));
            } else {
                text += QChar(char16_t(cp));
            }
        }
        return fail(QJsonParseError::UnterminatedString);
    }

    // Qt's number: -? (0 | digits) (. digits*)? ([eE] [+-]? digits*)?, then a whole
    // 64-bit integer when it is one, else a finite double that did not underflow.
    bool parseNumber() {
        const char *start = p_;
        bool integral = true;
        if (p_ < end_ && *p_ == '-') ++p_;
        const char *digits = p_;
        // A leading zero ends the whole part. In [01] the number is 0, and the array then fails at
        // the 1 for want of a separator.
        if (p_ < end_ && *p_ == '0') {
            ++p_;
        } else {
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        // Without whole digits, as in a lone minus, the text must not pass as the integer 0;
        // strtod_l decides below.
        if (p_ == digits) integral = false;
        if (p_ < end_ && *p_ == '.') {
            integral = false;
            ++p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            ++p_;
            if (p_ < end_ && (*p_ == '-' || *p_ == '+')) ++p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
        }
        if (integral) {
            const bool negative = *start == '-';
            uint64_t value = 0;
            bool overflow = false;
            for (const char *q = digits; q < p_; ++q) {
                const unsigned d = unsigned(*q - '0');
                // Tests before multiplying, as the product could wrap. With 1844674407370955161 so
                // far, a next digit of 5 just reaches 2^64 - 1 and a 6 overflows.
                if (value > (UINT64_MAX - d) / 10) {
                    overflow = true;
                    break;
                }
                value = value * 10 + d;
            }
            // The negative range reaches one further: -9223372036854775808 stays an Integer, while
            // 9223372036854775808 goes on to be read as a double.
            const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
            if (!overflow && value <= limit) {
                Node &n = doc_.nodes_[push(Kind::Integer)];
                // Negates in unsigned arithmetic, because the magnitude 2^63 has no positive
                // int64_t to negate.
                n.integer = negative ? int64_t(0 - value) : int64_t(value);
                return true;
            }
        }
        const size_t length = size_t(p_ - start);
        if (length == 0) return fail(QJsonParseError::IllegalNumber);
        // strtod_l needs a terminated text, which the bytes do not give. Up to 63 characters fit
        // here with the terminator; longer numbers go to the heap string.
        std::array<char, 64> small;
        std::string large;
        char *text = small.data();
        if (length >= small.size()) {
            large.assign(start, length);
            text = large.data();
        } else {
            std::memcpy(text, start, length);
            text[length] = '\0';
        }
        char *stop = nullptr;
        const double d = strtod_l(text, &stop, cLocale());
        // The whole span must be consumed: "1e" passes the scan above, but strtod_l stops after
        // the 1. An overflow such as 1e999 reads as infinity and is refused too.
        if (stop != text + length || !std::isfinite(d)) return fail(QJsonParseError::IllegalNumber);
        // Tells a true zero from a lost value: 0.0e5 is kept, since the digits of the exponent are
        // not looked at, while 1e-400 is refused.
        if (d == 0) {
            // An underflow: a non-zero digit before the exponent that read as zero.
            for (const char *q = start; q < p_ && *q != 'e' && *q != 'E'; ++q)
                if (*q >= '1' && *q <= '9') return fail(QJsonParseError::IllegalNumber);
        }
        Node &n = doc_.nodes_[push(Kind::Double)];
        n.number = d;
        return true;
    }

    PliroJSONDocument &doc_;
    const char *begin_;
    const char *p_;
    const char *end_;
    int depth_ = 0;
};

// Returns null on failure and a finished, read-only document otherwise. The error argument may be
// null; when given it is written on success too.
std::shared_ptr<const PliroJSONDocument> PliroJSONDocument::fromJson(const QByteArray &bytes,
                                                                     QJsonParseError *error) {
    auto doc = std::make_shared<PliroJSONDocument>();
    const auto report = [error](QJsonParseError::ParseError e, qsizetype offset) {
        if (error) {
            error->error = e;
            error->offset = int(offset);
        }
    };
    // Node offsets are 32-bit.
    if (bytes.size() >= qsizetype(INT32_MAX)) {
        report(QJsonParseError::DocumentTooLarge, 0);
        return nullptr;
    }
    // Stored before parsing because nodes refer to positions in the document's own bytes, which
    // must live as long as it does.
    doc->bytes_ = bytes;
    // About one node for every 12 bytes of a service answer.
    doc->nodes_.reserve(size_t(bytes.size() / 12 + 4));
    PliroJSONParser parser(*doc, doc->bytes_.constData(), doc->bytes_.constData() + doc->bytes_.size());
    if (!parser.parseDocument()) {
        report(parser.error, parser.errorOffset);
        return nullptr;
    }
    report(QJsonParseError::NoError, 0);
    return doc;
}

// Builds the same node layout without any JSON bytes, so every text is a decoded one. The root at
// index 0 may be a scalar here, unlike in fromJson.
std::shared_ptr<const PliroJSONDocument> PliroJSONDocument::fromJsonValue(const QJsonValue &value) {
    auto doc = std::make_shared<PliroJSONDocument>();
    doc->appendValue(value);
    return doc;
}

// Appends a value and, by recursion, its contents in the order the parser uses. Containers are
// addressed by index afterwards because the nested calls may move the nodes.
void PliroJSONDocument::appendValue(const QJsonValue &value) {
    const auto push = [this](Kind kind) {
        nodes_.emplace_back();
        nodes_.back().kind = kind;
        return uint32_t(nodes_.size() - 1);
    };
    const auto pushString = [&](const QString &text) {
        const uint32_t at = push(Kind::String);
        nodes_[at].slow = true;
        nodes_[at].offset = uint32_t(decoded_.size());
        decoded_.push_back(text);
    };
    switch (value.type()) {
    case QJsonValue::Undefined:
        push(Kind::Undefined);
        break;
    case QJsonValue::Null:
        push(Kind::Null);
        break;
    case QJsonValue::Bool:
        push(value.toBool() ? Kind::True : Kind::False);
        break;
    case QJsonValue::Double: {
        // A QJsonValue keeps whole numbers of the signed range exactly; so does a node.
        const double d = value.toDouble();
        // INT64_MIN serves as the "not a whole number" answer, so a real -2^63 has to be told
        // apart through its double. For 2.5 the first test and the second both fail, and it
        // becomes a Double.
        const qint64 i = value.toInteger(INT64_MIN);
        if (i != INT64_MIN || d == -9223372036854775808.0) {
            nodes_[push(Kind::Integer)].integer = i;
        } else {
            nodes_[push(Kind::Double)].number = d;
        }
        break;
    }
    case QJsonValue::String:
        pushString(value.toString());
        break;
    case QJsonValue::Array: {
        const uint32_t at = push(Kind::Array);
        const QJsonArray array = value.toArray();
        for (const QJsonValue &element : array)
            appendValue(element);
        nodes_[at].offset = uint32_t(nodes_.size());
        nodes_[at].span.length = uint32_t(array.size());
        break;
    }
    case QJsonValue::Object: {
        const uint32_t at = push(Kind::Object);
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // The key's node must come directly before its value, as in parsed objects.
            pushString(it.key());
            appendValue(it.value());
        }
        nodes_[at].offset = uint32_t(nodes_.size());
        nodes_[at].span.length = uint32_t(object.size());
        // The keys are decoded texts without a hash, so the object is marked just like a parsed
        // one with escaped keys.
        nodes_[at].slow = true;
        break;
    }
    }
}

// Takes the index of a text node, either a key or a value, and does not check its kind.
QString PliroJSONDocument::string(uint32_t index) const {
    const Node &n = nodes_[index];
    if (n.slow) return decoded_[n.offset];
    // Already checked to be UTF-8; an empty text is empty, not null, as in QJsonValue.
    if (n.span.length == 0) return QString(QLatin1String(""));
    return QString::fromUtf8(bytes_.constData() + n.offset, qsizetype(n.span.length));
}

// Expects an ASCII key: the decoded branch reads it as Latin-1 and the other compares raw UTF-8
// bytes, and the two agree only in that range. The length is in bytes, and no terminator is
// needed.
bool PliroJSONDocument::keyEquals(uint32_t index, const char *key, uint32_t length) const {
    const Node &n = nodes_[index];
    if (n.slow) return decoded_[n.offset] == QLatin1StringView(key, qsizetype(length));
    // Equal lengths are required first, which keeps the comparison within both texts.
    return n.span.length == length && std::memcmp(bytes_.constData() + n.offset, key, length) == 0;
}

bool PliroJSONDocument::keyEquals(uint32_t index, QStringView key) const {
    const Node &n = nodes_[index];
    if (n.slow) return decoded_[n.offset] == key;
    // Compares UTF-8 with UTF-16 by character, so this overload also suits keys outside ASCII.
    return QAnyStringView::equal(QUtf8StringView(bytes_.constData() + n.offset, qsizetype(n.span.length)),
                                 key);
}

// Rebuilds the subtree at the index by recursion, copying its texts, so the result does not depend
// on the document's lifetime.
QJsonValue PliroJSONDocument::toJsonValue(uint32_t index) const {
    const Node &n = nodes_[index];
    switch (n.kind) {
    case Kind::Undefined:
        return QJsonValue(QJsonValue::Undefined);
    case Kind::Null:
        return QJsonValue(QJsonValue::Null);
    case Kind::False:
        return QJsonValue(false);
    case Kind::True:
        return QJsonValue(true);
    case Kind::Integer:
        return QJsonValue(qint64(n.integer));
    case Kind::Double:
        return QJsonValue(n.number);
    case Kind::String:
        return QJsonValue(string(index));
    case Kind::Array: {
        QJsonArray array;
        // An empty array's offset is index + 1, so the loop does not run.
        for (uint32_t i = index + 1; i < n.offset; i = next(i))
            array.append(toJsonValue(i));
        return array;
    }
    case Kind::Object: {
        QJsonObject object;
        // Later repeats replace earlier ones, as in QJsonDocument.
        for (uint32_t i = index + 1; i < n.offset; i = next(i + 1))
            object.insert(string(i), toJsonValue(i + 1));
        return object;
    }
    }
    return QJsonValue(QJsonValue::Undefined);
}
