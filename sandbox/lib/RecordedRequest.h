#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sandbox {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One part of a multipart body, with every header it carried.
struct RecordedPart {
    Pairs headers;
    std::string name;
    std::string filename;
    std::string data;
    nlohmann::json toJson() const;
};

// What the stand-in received, as it arrived: the test-side view of one request.
struct RecordedRequest {
    std::string method;
    std::string path;
    std::string query; // raw, undecoded
    Pairs queryItems;  // decoded, in order, keys may repeat
    Pairs headers;     // in order
    std::string contentType;
    std::string body; // raw
    Pairs form;       // decoded form-encoded fields, or the multipart fields without a file name
    std::vector<RecordedPart> parts;

    // Case-insensitive header look-up.
    std::optional<std::string> header(const std::string &name) const;
    std::optional<std::string> queryValue(const std::string &key) const;
    std::vector<std::string> queryValues(const std::string &key) const;
    std::optional<std::string> formValue(const std::string &key) const;
    // The value of a key from the query for GET and from the form for POST.
    std::optional<std::string> param(const std::string &key) const;
    const RecordedPart *part(const std::string &name) const;
    nlohmann::json toJson() const;
};

} // namespace sandbox
