/*
 * Converts text between the encodings that HTTP traffic carries and reads decimal numbers
 * strictly. The functions keep no state and compare ASCII ranges directly. Malformed input is
 * treated in two ways: percentDecode copies a broken escape through unchanged, while base64Decode
 * and the two number readers return nullopt, so their callers have to test the result.
 */
#include "Codec.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace sandbox {

namespace {
// The value 0 to 15 of a hex digit in either case. The -1 for other characters lets percentDecode
// tell a real escape from a stray percent sign.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::string Codec::percentDecode(const std::string &text, bool formPlus) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An escape needs two characters after the sign. In "%41" the test is 0 + 2 < 3, and 4 *
        // 16 + 1 = 65 gives "A"; a cut-off "%4" or a bad "%zz" falls through and is kept as it
        // stands.
        if (c == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(c == '+' && formPlus ? ' ' : c);
    }
    return out;
}

std::string Codec::percentEncode(const std::string &text) {
    static const char *digits = "0123456789ABCDEF";
    std::string out;
    // Taking the bytes as unsigned keeps c >> 4 within 0 to 15 for bytes above 127, so 0xE4
    // becomes "%E4".
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::optional<std::string> Codec::base64Decode(const std::string &text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        // The first "=" ends the reading, and leftover bits that do not fill a byte are dropped.
        if (c == '=') break;
        const int v = value(c);
        if (v < 0) return std::nullopt;
        // Six bits come in per character and a byte goes out once eight are there. For "TW" the
        // values 19 and 22 give 1238 in 12 bits; 1238 >> 4 is 77, "M", and 4 bits wait for the
        // next character. Older bits may shift out at the top, since they are already written.
        buffer = (buffer << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

std::string Codec::htmlEscape(const std::string &text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string Codec::serviceDate(int64_t secondsSince1970) {
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Adding eight hours and then formatting as UTC gives the +0800 clock whatever the machine's
    // time zone: 0 becomes "Thu Jan 01 08:00:00 +0800 1970".
    const time_t local = static_cast<time_t>(secondsSince1970 + 8 * 3600);
    struct tm parts {};
    gmtime_r(&local, &parts);
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%s %s %02d %02d:%02d:%02d +0800 %04d", days[parts.tm_wday],
             months[parts.tm_mon], parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
             parts.tm_year + 1900);
    return buffer;
}

std::optional<uint64_t> Codec::parseUnsigned(const std::string &text) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    // strtoull would accept leading blanks and signs, so everything but digits is refused first.
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // strtoull sets errno only on failure, so an old ERANGE would otherwise be taken for an
    // overflow. The length limit still lets through 20-digit numbers above 18446744073709551615,
    // which this catches.
    errno = 0;
    const unsigned long long value = strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return static_cast<uint64_t>(value);
}

std::optional<int64_t> Codec::parseSigned(const std::string &text) {
    if (text.empty()) return std::nullopt;
    const bool negative = text[0] == '-';
    const auto magnitude = parseUnsigned(negative ? text.substr(1) : text);
    // The limit keeps the negation below from overflowing; it also refuses -9223372036854775808,
    // whose magnitude is one above INT64_MAX.
    if (!magnitude || *magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude);
}

std::string Codec::hex(const unsigned char *data, size_t length) {
    static const char *digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

std::string Codec::lower(const std::string &text) {
    std::string out = text;
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

} // namespace sandbox
