#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace sandbox {

// One injected answer for the next matching requests. Fields left at their
// defaults keep the normal behaviour; several may be combined.
struct Answer {
    int count = 1;                   // how many requests it applies to
    std::string path;                // empty: any request; else the request path must end with it
    int delayMs = 0;                 // wait before answering
    int status = 0;                  // replace the HTTP status (the normal body is kept unless body is set)
    std::optional<std::string> body; // answer this body instead of running the endpoint
    std::string contentType;         // replace the content type
    bool drop = false;               // close the connection without any answer
    std::string redirect;            // answer a redirect to this URL (status 302 unless status is set)
    std::string setCookie;           // add a Set-Cookie header
    int truncateAt = -1;             // announce the whole body's length, send this many bytes, close
    bool chunked = false;            // send the body in chunks, without announcing its length
    bool endless = false;            // send the body in chunks over and over, never ending
    bool uncompressed = false;       // send the body as it is with its length, whatever the client accepts
    int dripMs = 0;            // send one byte of the body, then wait this long, over and over, never ending
    long long falseLength = 0; // with endless: announce this length instead of sending in chunks

    static Answer fromJson(const nlohmann::json &json);
    nlohmann::json toJson() const;
};

// An injected answer that met a request: the fault log.
struct AppliedAnswer {
    std::string method;
    std::string path;
    std::string query;         // raw
    std::string authorization; // the request's Authorization header, to tell two callers apart
    Answer answer;
    bool delayOver = false;  // a delayed answer's wait has passed
    bool clientLeft = false; // and the client had closed the connection by then
    nlohmann::json toJson() const;
};

} // namespace sandbox
