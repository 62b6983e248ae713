#pragma once

#include "RecordedRequest.h"

#include <string>
#include <vector>

namespace sandbox {

// Reads query strings, form-encoded bodies and multipart bodies by hand.
class FormParser {
public:
    // "a=1&b=x+y" → [(a, 1), (b, x y)]; empty pieces skipped, a key without "=" has an
    // empty value.
    static Pairs parseUrlEncoded(const std::string &text);
    // The boundary parameter of a multipart content type, or empty.
    static std::string boundary(const std::string &contentType);
    // Parts of a multipart body; false when the body does not follow the boundary.
    static bool parseMultipart(const std::string &body, const std::string &boundary,
                               std::vector<RecordedPart> &parts);
    // A header parameter such as name="pic" out of a Content-Disposition value.
    static std::string headerParameter(const std::string &value, const std::string &key);
};

} // namespace sandbox
