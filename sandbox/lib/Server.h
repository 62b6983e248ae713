#pragma once

#include "Answer.h"
#include "RecordedRequest.h"
#include "Store.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sandbox {

// The local stand-in of the service: a real HTTP server on 127.0.0.1 that speaks
// the service's API over seeded data, the token grant, the browser sign-in page,
// the remind host and the pictures, plus a control surface under "/_sandbox/"
// for tests. A second listener on another port ("http://localhost:PORT2")
// serves the same answers as another origin, for redirect tests.
class Server {
public:
    explicit Server(std::string dataFile = defaultDataFile());
    ~Server();
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    static std::string defaultDataFile();

    // Loads the data and listens on 127.0.0.1:port (0: a free port) on threads of
    // its own. False, with lastError(), when the data or the port cannot be used.
    bool start(int port = 0);
    void stop();
    bool running() const;
    std::string lastError() const;

    int port() const;
    std::string baseUrl() const;     // "http://127.0.0.1:PORT"
    std::string apiRoot() const;     // baseUrl() + "/2/"
    std::string otherOrigin() const; // "http://localhost:PORT2"
    // The settings file the client reads (PLIRO_SETTINGS) pointing at this server.
    nlohmann::json settingsJson() const;
    bool writeSettings(const std::string &file, std::string &error) const;

    // Tokens.
    std::string issueToken(uint64_t uid, bool privileged = false);
    std::string issueTokenWithLifetime(uint64_t uid, bool privileged, int64_t lifetimeSeconds);
    void expireToken(const std::string &token);
    // Every token the user holds so far answers 21327 from now on.
    void expireUserTokens(uint64_t uid);

    // Injected answers and the request log.
    void setNextAnswers(const Answer &answer);
    void clearAnswers();
    // Every injected answer that met a request, in order (emptied by reset()).
    std::vector<AppliedAnswer> appliedAnswers() const;
    void setErrorsAsQueryString(bool on);
    std::vector<RecordedRequest> requests() const;
    // Requests whose path ends with the given text, in arrival order.
    std::vector<RecordedRequest> requestsTo(const std::string &pathSuffix) const;
    void clearRequests();
    // Seed data again, no injected answers, an empty log, JSON error bodies.
    void reset();

    // Seeded users and changes between two polls.
    uint64_t userId(const std::string &screenName) const;
    uint64_t demoUserId() const;
    std::string password(uint64_t uid) const;
    std::string privilegedClientId() const;
    std::string privilegedClientSecret() const;
    void setListsForbidden(uint64_t uid, bool forbidden);
    // Adds generated users <prefix>_1, <prefix>_2 … (the first free names), each
    // following `follows` and followed by `followedBy` (0: nobody); answers their
    // IDs. Throws std::runtime_error on a bad count, prefix or user.
    std::vector<uint64_t> addGeneratedUsers(int count, const std::string &prefix, uint64_t follows = 0,
                                            uint64_t followedBy = 0);
    // Adds one user named exactly `screenName` (and `name`, or the screen name when
    // empty), of any length; answers its ID. Throws std::runtime_error on an empty or
    // taken name or an unknown user.
    uint64_t addUser(const std::string &screenName, const std::string &name = {}, uint64_t follows = 0,
                     uint64_t followedBy = 0);
    uint64_t addStatus(uint64_t uid, const std::string &text);
    uint64_t addComment(uint64_t uid, uint64_t statusId, const std::string &text);
    uint64_t addDirectMessage(uint64_t from, uint64_t to, const std::string &text);
    // Read access to the state under the server's lock.
    // Two statuses of the demo user with short links (type 1) to /_video/page.html,
    // which plays, and /_video/never.html, which never does; answers their IDs.
    std::vector<uint64_t> seedVideoStatuses();
    void inspect(const std::function<void(const Store &)> &reader) const;
    // Write access to the state under the server's lock, for data no seed holds
    // (hostile texts); reset drops it with the rest.
    void modify(const std::function<void(Store &)> &writer);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace sandbox
