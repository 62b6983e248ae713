/*
 * Splits query strings, form bodies and multipart bodies into names and values. A multipart
 * request takes two steps: boundary() finds the separator in the content type, and
 * parseMultipart() cuts the body with it, calling headerParameter() for the names in each part's
 * Content-Disposition. Text is split first and decoded afterwards, so an escaped separator stays
 * part of its value.
 */
#include "FormParser.h"

#include "Codec.h"

namespace sandbox {

Pairs FormParser::parseUrlEncoded(const std::string &text) {
    Pairs out;
    size_t start = 0;
    // The <= lets the loop run once more after a trailing "&", where the piece is empty and
    // skipped. With end at text.size(), start becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string piece = text.substr(start, end - start);
        if (!piece.empty()) {
            // Only the first "=" separates, so "a=b=c" gives the key "a" and the value "b=c".
            const size_t eq = piece.find('=');
            if (eq == std::string::npos) {
                out.emplace_back(Codec::percentDecode(piece, true), "");
            } else {
                out.emplace_back(Codec::percentDecode(piece.substr(0, eq), true),
                                 Codec::percentDecode(piece.substr(eq + 1), true));
            }
        }
        start = end + 1;
    }
    return out;
}

std::string FormParser::boundary(const std::string &contentType) {
    const std::string lowered = Codec::lower(contentType);
    const size_t at = lowered.find("boundary=");
    if (at == std::string::npos) return {};
    // The position comes from the lowered copy, but the value is cut from the original because
    // boundaries are case-sensitive. Lowering keeps the length, so the position fits both; 9 is
    // the length of "boundary=".
    std::string value = contentType.substr(at + 9);
    const size_t semicolon = value.find(';');
    if (semicolon != std::string::npos) value = value.substr(0, semicolon);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
        value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

std::string FormParser::headerParameter(const std::string &value, const std::string &key) {
    // Looks for key= at a parameter start (after ";" and blanks), quoted or not.
    size_t pos = 0;
    while ((pos = value.find(';', pos)) != std::string::npos) {
        ++pos;
        while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t'))
            ++pos;
        // Comparing right after the blanks keeps "name" from matching inside "filename". On a
        // mismatch the search goes on from pos to the next semicolon.
        if (value.compare(pos, key.size() + 1, key + "=") != 0) continue;
        pos += key.size() + 1;
        if (pos < value.size() && value[pos] == '"') {
            std::string out;
            for (++pos; pos < value.size() && value[pos] != '"'; ++pos) {
                // A backslash makes the next character literal, so \" does not end the quoted
                // value.
                if (value[pos] == '\\' && pos + 1 < value.size()) ++pos;
                out.push_back(value[pos]);
            }
            return out;
        }
        const size_t end = value.find(';', pos);
        return value.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    }
    return {};
}

// Walks from delimiter to delimiter, with pos just behind one at the top of each round. Text
// before the first delimiter is ignored. Parts read before a failure stay in the vector although
// the result is false.
bool FormParser::parseMultipart(const std::string &body, const std::string &boundary,
                                std::vector<RecordedPart> &parts) {
    if (boundary.empty()) return false;
    const std::string delimiter = "--" + boundary;
    size_t pos = body.find(delimiter);
    if (pos == std::string::npos) return false;
    pos += delimiter.size();
    while (true) {
        if (body.compare(pos, 2, "--") == 0) return true; // closing delimiter
        if (body.compare(pos, 2, "\r\n") != 0) return false;
        pos += 2;
        RecordedPart part;
        // Headers up to an empty line.
        while (true) {
            const size_t eol = body.find("\r\n", pos);
            if (eol == std::string::npos) return false;
            if (eol == pos) {
                pos += 2;
                break;
            }
            const std::string line = body.substr(pos, eol - pos);
            const size_t colon = line.find(':');
            if (colon == std::string::npos) return false;
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.erase(0, 1);
            part.headers.emplace_back(line.substr(0, colon), value);
            if (Codec::lower(line.substr(0, colon)) == "content-disposition") {
                part.name = headerParameter(value, "name");
                part.filename = headerParameter(value, "filename");
            }
            pos = eol + 2;
        }
        // The line break before a delimiter belongs to the delimiter, not to the data. Line breaks
        // inside the data are kept, so binary content comes through byte for byte.
        const size_t next = body.find("\r\n" + delimiter, pos);
        if (next == std::string::npos) return false;
        part.data = body.substr(pos, next - pos);
        parts.push_back(std::move(part));
        pos = next + 2 + delimiter.size();
    }
}

} // namespace sandbox
