/*
 * Answers look-ups on a recorded request and turns it into JSON for the control surface. Keys may
 * repeat in the pair lists, so single-value look-ups return the first match and nullopt when there
 * is none, which keeps a missing key apart from an empty value. The JSON gives only the sizes of
 * the body and of the part data, not their bytes.
 */
#include "RecordedRequest.h"

#include "Codec.h"

namespace sandbox {

namespace {
std::optional<std::string> first(const Pairs &pairs, const std::string &key) {
    for (const auto &[k, v] : pairs) {
        if (k == key) return v;
    }
    return std::nullopt;
}

nlohmann::json pairsJson(const Pairs &pairs) {
    // An array of [key, value] arrays keeps the order and repeated keys, which a JSON object would
    // lose.
    nlohmann::json out = nlohmann::json::array();
    for (const auto &[k, v] : pairs)
        out.push_back(nlohmann::json::array({k, v}));
    return out;
}
} // namespace

nlohmann::json RecordedPart::toJson() const {
    return {{"headers", pairsJson(headers)}, {"name", name}, {"filename", filename}, {"size", data.size()}};
}

std::optional<std::string> RecordedRequest::header(const std::string &name) const {
    const std::string wanted = Codec::lower(name);
    for (const auto &[k, v] : headers) {
        if (Codec::lower(k) == wanted) return v;
    }
    return std::nullopt;
}

std::optional<std::string> RecordedRequest::queryValue(const std::string &key) const {
    return first(queryItems, key);
}

std::vector<std::string> RecordedRequest::queryValues(const std::string &key) const {
    std::vector<std::string> out;
    for (const auto &[k, v] : queryItems) {
        if (k == key) out.push_back(v);
    }
    return out;
}

std::optional<std::string> RecordedRequest::formValue(const std::string &key) const {
    return first(form, key);
}

std::optional<std::string> RecordedRequest::param(const std::string &key) const {
    // Each method other than POST reads the query, and a POST does not fall back to the query when
    // the form lacks the key.
    return method == "POST" ? formValue(key) : queryValue(key);
}

// The pointer leads into this request's own parts, so it is valid only while the request lives and
// the vector is unchanged; nullptr means no such part.
const RecordedPart *RecordedRequest::part(const std::string &name) const {
    for (const auto &p : parts) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

nlohmann::json RecordedRequest::toJson() const {
    nlohmann::json partList = nlohmann::json::array();
    for (const auto &p : parts)
        partList.push_back(p.toJson());
    return {{"method", method},
            {"path", path},
            {"query", query},
            {"queryItems", pairsJson(queryItems)},
            {"headers", pairsJson(headers)},
            {"contentType", contentType},
            {"form", pairsJson(form)},
            {"parts", partList},
            {"bodySize", body.size()}};
}

} // namespace sandbox
