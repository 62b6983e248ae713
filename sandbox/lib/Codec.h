#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sandbox {

// Small text codecs the stand-in needs; written here rather than shared with the
// client so that a fault in the client's own encoders cannot hide.
class Codec {
public:
    // Percent escapes decoded; with formPlus a "+" becomes a blank, as in form bodies
    // and query strings.
    static std::string percentDecode(const std::string &text, bool formPlus);
    static std::string percentEncode(const std::string &text);
    static std::optional<std::string> base64Decode(const std::string &text);
    static std::string htmlEscape(const std::string &text);
    // The service's date text: "%a %b %d %H:%M:%S %z %Y" in +0800, English names.
    static std::string serviceDate(int64_t secondsSince1970);
    // Whole-text decimal reading; nothing for empty or malformed text.
    static std::optional<uint64_t> parseUnsigned(const std::string &text);
    static std::optional<int64_t> parseSigned(const std::string &text);
    static std::string hex(const unsigned char *data, size_t length);
    static std::string lower(const std::string &text);
};

} // namespace sandbox
