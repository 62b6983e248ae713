/*
 * Converts injected answers between JSON and the Answer struct, and writes a fault log entry with
 * its answer nested inside. Both directions use the same key names, so a field added to one
 * belongs in the other too.
 */
#include "Answer.h"

namespace sandbox {

// value() gives the default only for an absent key and throws when the value has another type. The
// defaults here have to agree with those in Answer.h.
Answer Answer::fromJson(const nlohmann::json &json) {
    Answer a;
    a.count = json.value("count", 1);
    a.path = json.value("path", "");
    a.delayMs = json.value("delayMs", 0);
    a.status = json.value("status", 0);
    // A body that is absent or not a string stays unset, which lets the endpoint run; an empty
    // string is a real, empty answer.
    if (json.contains("body") && json["body"].is_string()) a.body = json["body"].get<std::string>();
    a.contentType = json.value("contentType", "");
    a.drop = json.value("drop", false);
    a.redirect = json.value("redirect", "");
    a.setCookie = json.value("setCookie", "");
    a.truncateAt = json.value("truncateAt", -1);
    a.chunked = json.value("chunked", false);
    a.endless = json.value("endless", false);
    a.uncompressed = json.value("uncompressed", false);
    a.dripMs = json.value("dripMs", 0);
    a.falseLength = json.value("falseLength", 0LL);
    return a;
}

nlohmann::json Answer::toJson() const {
    nlohmann::json j = {{"count", count},
                        {"path", path},
                        {"delayMs", delayMs},
                        {"status", status},
                        {"contentType", contentType},
                        {"drop", drop},
                        {"redirect", redirect},
                        {"setCookie", setCookie},
                        {"truncateAt", truncateAt},
                        {"chunked", chunked},
                        {"endless", endless},
                        {"uncompressed", uncompressed},
                        {"dripMs", dripMs},
                        {"falseLength", falseLength}};
    if (body) j["body"] = *body;
    return j;
}

nlohmann::json AppliedAnswer::toJson() const {
    return {{"method", method},
            {"path", path},
            {"query", query},
            {"authorization", authorization},
            {"answer", answer.toJson()},
            {"delayOver", delayOver},
            {"clientLeft", clientLeft}};
}

} // namespace sandbox
