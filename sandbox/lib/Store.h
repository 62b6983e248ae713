#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sandbox {

// The stand-in's in-memory world: users, statuses and everything hung on them.
// Loaded from the seed file; posting changes it; reset loads it again.
class Store {
public:
    struct User {
        uint64_t id = 0;
        std::string screenName, name, login, password, location, description, url, domain, gender;
        std::string avatar, avatarLarge, verifiedReason;
        int64_t createAt = 0;
        int64_t verifiedType = -1;
        bool listsForbidden = false;
    };
    struct Status {
        uint64_t id = 0, userId = 0, retweetedId = 0;
        int64_t createdAt = 0;
        std::string text, source;
        std::vector<std::string> pics; // picture paths below /pictures/thumbnail/
        bool deleted = false;
    };
    struct Comment {
        uint64_t id = 0, statusId = 0, userId = 0, replyCommentId = 0;
        int64_t createdAt = 0;
        std::string text, source;
        bool deleted = false;
    };
    struct Like {
        uint64_t id = 0, statusId = 0, userId = 0;
        int64_t createdAt = 0;
    };
    struct Favorite {
        uint64_t userId = 0, statusId = 0;
        int64_t createdAt = 0;
    };
    struct DirectMessage {
        uint64_t id = 0, senderId = 0, recipientId = 0;
        int64_t createdAt = 0;
        std::string text;
    };
    struct Group {
        uint64_t id = 0, ownerId = 0;
        std::string name, mode, description;
        std::vector<uint64_t> members;
    };
    struct Follow {
        uint64_t follower = 0, followed = 0;
        int64_t at = 0;
    };
    struct Unread {
        int64_t status = 0, follower = 0, cmt = 0, dm = 0, mentionStatus = 0, mentionCmt = 0;
    };
    struct ShortUrl {
        std::string longUrl;
        int type = 0;
    };
    struct Picture {
        std::string bytes;
        std::string contentType;
    };
    struct Settings {
        std::string shortLinkHost = "t.pliro.example";
        std::string privilegedClientId, privilegedClientSecret, tokenSecret;
        int64_t tokenLifetime = 157679999;
    };

    // Reads the seed; false with a message when it cannot be used. Dates are moved
    // so that the newest seeded item is a few minutes old at now.
    bool load(const nlohmann::json &seed, int64_t now, std::string &error);

    const User *user(uint64_t id) const;
    User *user(uint64_t id);
    const User *userByScreenName(const std::string &name) const;
    const User *userByLogin(const std::string &login) const;
    bool follows(uint64_t follower, uint64_t followed) const;
    std::vector<uint64_t> followersOf(uint64_t uid) const; // newest follow first
    std::vector<uint64_t> friendsOf(uint64_t uid) const;   // newest follow first
    bool mentions(const std::string &text, uint64_t uid) const;
    std::vector<uint64_t> mentionedUsers(const std::string &text) const;
    uint64_t newId();

    std::map<uint64_t, User> users;
    std::map<uint64_t, Status> statuses;
    std::map<uint64_t, Comment> comments;
    std::vector<Like> likes;
    std::vector<Favorite> favorites;
    std::map<uint64_t, DirectMessage> directMessages;
    std::vector<Group> groups;
    std::vector<Follow> followList;
    std::map<std::pair<uint64_t, uint64_t>, std::string> remarks; // (owner, user) → remark
    std::map<uint64_t, Unread> unread;
    std::map<std::string, ShortUrl> shortUrls;
    std::map<std::string, Picture> pictures; // by path, e.g. /pictures/large/p01.png
    nlohmann::json trends = nlohmann::json::array();
    std::set<uint64_t> homeMarks, homeAds;
    Settings settings;

private:
    uint64_t lastId_ = 0;
};

} // namespace sandbox
