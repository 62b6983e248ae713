#pragma once

#include "RecordedRequest.h"
#include "Store.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>

namespace sandbox {

// The service's API over the store: one handler per endpoint path below "/2/".
// Callers hold the server's lock around every call.
class Api {
public:
    struct Call {
        std::string method;
        std::string path; // relative to "/2/", e.g. "statuses/friends_timeline.json"
        Pairs params;     // query for GET, form fields for POST (multipart fields included)
        std::vector<RecordedPart> files;
        uint64_t uid = 0;
        bool privileged = false;
        int64_t now = 0;
    };
    // A refusal in the service's terms: the HTTP status, "error_code" and "error".
    struct Error : std::runtime_error {
        Error(int http, int code, const std::string &text)
            : std::runtime_error(text), http(http), code(code) {}
        int http;
        int code;
    };

    Api(Store &store, std::string baseUrl);

    bool knows(const std::string &path) const { return routes_.count(path) != 0; }
    bool needsPrivilege(const std::string &path) const;
    // The answer; throws Error for a refusal. Only for paths it knows.
    nlohmann::json handle(const Call &call);

    // Changes that the endpoints and the test hooks share.
    uint64_t postStatus(uint64_t uid, const std::string &text, std::vector<std::string> pics,
                        uint64_t retweetedId, int64_t now);
    uint64_t postComment(uint64_t uid, uint64_t statusId, const std::string &text, uint64_t replyCommentId,
                         int64_t now);
    uint64_t postDirectMessage(uint64_t from, uint64_t to, const std::string &text, int64_t now);

    nlohmann::json renderUser(uint64_t uid, uint64_t viewer, bool withStatus = false) const;
    nlohmann::json renderStatus(uint64_t id, uint64_t viewer, bool nested = true) const;
    nlohmann::json renderComment(uint64_t id, uint64_t viewer, bool withContext = true) const;
    nlohmann::json renderDirectMessage(uint64_t id, uint64_t viewer) const;

private:
    using Handler = std::function<nlohmann::json(const Call &)>;
    struct Route {
        std::string method;
        Handler handler;
    };
    void route(const std::string &method, const std::string &path, Handler handler);
    void addRoutes();
    std::string pictureUrl(const std::string &thumbnailPath, const char *size) const;

    nlohmann::json statusPage(const Call &call, std::vector<uint64_t> ids, const char *root, int defaultCount,
                              int maxCount, bool withMarks = false) const;
    nlohmann::json commentPage(const Call &call, std::vector<uint64_t> ids) const;
    nlohmann::json userCursorPage(const Call &call, const std::vector<uint64_t> &ids) const;
    nlohmann::json directMessagePage(const Call &call, std::vector<uint64_t> ids) const;
    uint64_t targetUser(const Call &call, const char *idKey, const char *nameKey, bool required) const;
    const Store::Status &liveStatus(uint64_t id) const;
    std::string storeUpload(const RecordedPart &part);
    nlohmann::json postFromCall(const Call &call, std::vector<std::string> pics);

    Store &store_;
    std::string baseUrl_;
    std::map<std::string, Route> routes_;
    uint64_t uploads_ = 0;
};

} // namespace sandbox
