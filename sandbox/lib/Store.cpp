/*
 * Fills an in-memory store from one JSON seed and answers lookups over it. Loading first empties
 * the store, then finds one time offset from the newest seeded activity and adds it to the dates
 * it reads, so the data looks recent whenever it is loaded. Last, it sets the ID counter to the
 * highest seeded ID, which is why loading has to come before new IDs are drawn. Follow and mention
 * queries scan the loaded lists and texts on each call and keep no index. Both mention queries
 * share one text parser, so they agree on where a name ends.
 */
#include "Store.h"

#include "Codec.h"

#include <algorithm>

namespace sandbox {

namespace {
using json = nlohmann::json;

// A missing key, a value of another kind or a j that is no object all give an empty string instead
// of an exception, so a bad text field does not stop a load.
std::string str(const json &j, const char *key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
// Parsed non-negative integers are stored as unsigned, while JSON built in code from a plain int
// is signed, hence the two branches. Fractions, strings and missing keys give 0, which load()
// treats as "no ID" for users.
uint64_t u64(const json &j, const char *key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number_unsigned()  ? it->get<uint64_t>()
           : it != j.end() && it->is_number_integer() ? static_cast<uint64_t>(it->get<int64_t>())
                                                      : 0;
}
// Unlike u64() this also takes fractions, cut toward zero: 12.9 reads as 12.
int64_t i64(const json &j, const char *key, int64_t fallback = 0) {
    const auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<int64_t>() : fallback;
}

// Fullwidth punctuation that ends a mentioned name.
bool endsName(const std::string &text, size_t at) {
    // UTF-8 bytes of the fullwidth colon, comma, full stop, space, exclamation mark, question mark
    // and both parentheses. Each is three bytes long, which the compare below relies on. Their
    // first bytes, EF and E3, never occur inside a UTF-8 character, so testing at every byte of
    // valid text cannot match halfway through one.
    static const char *stops[] = {"\xEF\xBC\x9A", "\xEF\xBC\x8C", "\xE3\x80\x82", "\xE3\x80\x80",
                                  "\xEF\xBC\x81", "\xEF\xBC\x9F", "\xEF\xBC\x89", "\xEF\xBC\x88"};
    for (const char *s : stops) {
        if (text.compare(at, 3, s) == 0) return true;
    }
    return false;
}

// Gives the names in text order, duplicates included and without the "@". For "@bob: hi @al" the
// result is "bob", "al".
std::vector<std::string> mentionedNames(const std::string &text) {
    std::vector<std::string> names;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '@') continue;
        size_t j = i + 1;
        while (j < text.size()) {
            const unsigned char c = static_cast<unsigned char>(text[j]);
            const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                               c == '_' || c == '-';
            // Bytes from 0x80 up belong to multi-byte characters, so Chinese names pass whole
            // without decoding. ASCII punctuation and spaces end the name.
            if (ascii || (c >= 0x80 && !endsName(text, j))) {
                ++j;
            } else {
                break;
            }
        }
        // A lone "@" yields no name.
        if (j > i + 1) names.push_back(text.substr(i + 1, j - i - 1));
        // Steps back one because the loop adds one, so the character that ended the name is looked
        // at again. In "@bob@al" the second "@" ends "bob" and then starts "al".
        i = j - 1;
    }
    return names;
}

// Goes by the ending alone and is case-sensitive: "a.jpg" is image/jpeg, but "a.JPG" and "a.jpeg"
// fall through to image/png. The size check keeps size() - 4 from wrapping on short paths.
std::string contentTypeFor(const std::string &path) {
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".gif") == 0) return "image/gif";
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".jpg") == 0) return "image/jpeg";
    return "image/png";
}
} // namespace

// On false, error is set and the store holds whatever was read before the failure, since the old
// content is already gone.
bool Store::load(const json &seed, int64_t now, std::string &error) {
    *this = Store();
    // The str(), u64() and i64() helpers tolerate wrong kinds, but value() and get() throw on
    // them; the catch below turns that into a false return.
    try {
        if (!seed.is_object()) {
            error = "the data file does not hold a JSON object";
            return false;
        }
        const json &s = seed.value("settings", json::object());
        settings.shortLinkHost = s.value("shortLinkHost", settings.shortLinkHost);
        settings.privilegedClientId = s.value("privilegedClientId", "");
        settings.privilegedClientSecret = s.value("privilegedClientSecret", "");
        settings.tokenSecret = s.value("tokenSecret", "");
        settings.tokenLifetime = s.value("tokenLifetime", settings.tokenLifetime);
        if (settings.tokenSecret.empty()) {
            error = "the data file has no settings.tokenSecret";
            return false;
        }

        // Newest seeded moment, to move every date close to now.
        int64_t newest = 0;
        // Only these four lists decide the newest moment. Users, follows and favorites are moved
        // by the same shift but have no say in it.
        for (const char *list : {"statuses", "comments", "direct_messages", "likes"}) {
            for (const auto &item : seed.value(list, json::array())) {
                newest = std::max(newest, i64(item, "created_at"));
            }
        }
        // The newest item lands 300 seconds before now and the gaps between items stay. With now =
        // 10000 and newest = 4000 the shift is 5700, so 4000 becomes 9700 and 3900 becomes 9600.
        // Without any dated item nothing moves.
        const int64_t shift = newest > 0 ? (now - 300) - newest : 0;

        for (const auto &j : seed.value("users", json::array())) {
            User u;
            u.id = u64(j, "id");
            u.screenName = str(j, "screen_name");
            u.name = str(j, "name");
            u.login = str(j, "login");
            u.password = str(j, "password");
            u.location = str(j, "location");
            u.description = str(j, "description");
            u.url = str(j, "url");
            u.domain = str(j, "domain");
            u.gender = str(j, "gender");
            u.avatar = str(j, "profile_image_url");
            u.avatarLarge = str(j, "avatar_large");
            u.verifiedReason = str(j, "verified_reason");
            u.createAt = i64(j, "create_at") + shift;
            u.verifiedType = i64(j, "verified_type", -1);
            u.listsForbidden = j.value("lists_forbidden", false);
            // The helpers give 0 and "" for absent fields, so this catches missing and wrongly
            // typed ones alike.
            if (u.id == 0 || u.screenName.empty()) {
                error = "a user without id or screen_name";
                return false;
            }
            // A repeated ID replaces the earlier user; statuses, comments and direct messages
            // behave the same way.
            users[u.id] = u;
        }
        for (const auto &j : seed.value("follows", json::array())) {
            // Shorter entries are skipped silently, yet a wrong kind inside a full entry throws
            // and fails the load.
            if (j.is_array() && j.size() >= 3) {
                followList.push_back(
                    {j[0].get<uint64_t>(), j[1].get<uint64_t>(), j[2].get<int64_t>() + shift});
            }
        }
        for (const auto &j : seed.value("remarks", json::array())) {
            remarks[{u64(j, "owner"), u64(j, "user")}] = str(j, "remark");
        }
        for (const auto &j : seed.value("statuses", json::array())) {
            Status st;
            st.id = u64(j, "id");
            st.userId = u64(j, "user_id");
            st.retweetedId = u64(j, "retweeted_id");
            st.createdAt = i64(j, "created_at") + shift;
            st.text = str(j, "text");
            st.source = str(j, "source");
            for (const auto &p : j.value("pics", json::array()))
                st.pics.push_back(p.get<std::string>());
            statuses[st.id] = st;
        }
        for (const auto &j : seed.value("comments", json::array())) {
            Comment c;
            c.id = u64(j, "id");
            c.statusId = u64(j, "status_id");
            c.userId = u64(j, "user_id");
            c.replyCommentId = u64(j, "reply_comment_id");
            c.createdAt = i64(j, "created_at") + shift;
            c.text = str(j, "text");
            c.source = str(j, "source");
            comments[c.id] = c;
        }
        for (const auto &j : seed.value("likes", json::array())) {
            likes.push_back(
                {u64(j, "id"), u64(j, "status_id"), u64(j, "user_id"), i64(j, "created_at") + shift});
        }
        for (const auto &j : seed.value("favorites", json::array())) {
            favorites.push_back({u64(j, "user_id"), u64(j, "status_id"), i64(j, "created_at") + shift});
        }
        for (const auto &j : seed.value("direct_messages", json::array())) {
            DirectMessage m;
            m.id = u64(j, "id");
            m.senderId = u64(j, "sender_id");
            m.recipientId = u64(j, "recipient_id");
            m.createdAt = i64(j, "created_at") + shift;
            m.text = str(j, "text");
            directMessages[m.id] = m;
        }
        for (const auto &j : seed.value("groups", json::array())) {
            Group g;
            g.id = u64(j, "id");
            g.ownerId = u64(j, "owner_id");
            g.name = str(j, "name");
            g.mode = str(j, "mode");
            g.description = str(j, "description");
            for (const auto &m : j.value("members", json::array()))
                g.members.push_back(m.get<uint64_t>());
            groups.push_back(g);
        }
        trends = seed.value("trends", json::array());
        for (const auto &j : seed.value("short_urls", json::array())) {
            shortUrls[str(j, "url_short")] = {str(j, "url_long"), static_cast<int>(i64(j, "type"))};
        }
        for (const auto &j : seed.value("unread", json::array())) {
            // These are counts, not dates, so no shift is added; absent ones are 0.
            Unread u;
            u.status = i64(j, "status");
            u.follower = i64(j, "follower");
            u.cmt = i64(j, "cmt");
            u.dm = i64(j, "dm");
            u.mentionStatus = i64(j, "mention_status");
            u.mentionCmt = i64(j, "mention_cmt");
            unread[u64(j, "user_id")] = u;
        }
        for (const auto &id : seed.value("home_marks", json::array()))
            homeMarks.insert(id.get<uint64_t>());
        for (const auto &id : seed.value("home_ads", json::array()))
            homeAds.insert(id.get<uint64_t>());
        // Needs a name of its own because items() only refers to the object; called on the
        // temporary from value(), it would dangle during the loop.
        const json pictureList = seed.value("pictures", json::object());
        for (const auto &[path, data] : pictureList.items()) {
            const auto bytes = Codec::base64Decode(data.get<std::string>());
            if (!bytes) {
                error = "picture " + path + " is not Base64";
                return false;
            }
            pictures[path] = {*bytes, contentTypeFor(path)};
        }
    } catch (const std::exception &e) {
        error = std::string("the data file has a member of the wrong kind: ") + e.what();
        return false;
    }
    // The counter must start at or above the IDs of these four kinds so that newId() cannot repeat
    // one. User and group IDs are not counted.
    for (const auto &[id, _] : statuses)
        lastId_ = std::max(lastId_, id);
    for (const auto &[id, _] : comments)
        lastId_ = std::max(lastId_, id);
    for (const auto &[id, _] : directMessages)
        lastId_ = std::max(lastId_, id);
    for (const auto &l : likes)
        lastId_ = std::max(lastId_, l.id);
    if (lastId_ == 0) lastId_ = 3800000000000000ULL;
    return true;
}

// Null for an unknown ID. The pointer leads into users, so it must not be kept across load().
const Store::User *Store::user(uint64_t id) const {
    const auto it = users.find(id);
    return it == users.end() ? nullptr : &it->second;
}

Store::User *Store::user(uint64_t id) {
    const auto it = users.find(id);
    return it == users.end() ? nullptr : &it->second;
}

const Store::User *Store::userByScreenName(const std::string &name) const {
    for (const auto &[_, u] : users) {
        if (u.screenName == name) return &u;
    }
    return nullptr;
}

// Accepts the login or the screen name; the first user in map order that matches either wins.
const Store::User *Store::userByLogin(const std::string &login) const {
    for (const auto &[_, u] : users) {
        if (u.login == login || u.screenName == login) return &u;
    }
    return nullptr;
}

bool Store::follows(uint64_t follower, uint64_t followed) const {
    return std::any_of(followList.begin(), followList.end(),
                       [&](const Follow &f) { return f.follower == follower && f.followed == followed; });
}

// Walks the list backwards, so the follow added last comes first.
std::vector<uint64_t> Store::followersOf(uint64_t uid) const {
    std::vector<uint64_t> out;
    for (auto it = followList.rbegin(); it != followList.rend(); ++it) {
        if (it->followed == uid) out.push_back(it->follower);
    }
    return out;
}

std::vector<uint64_t> Store::friendsOf(uint64_t uid) const {
    std::vector<uint64_t> out;
    for (auto it = followList.rbegin(); it != followList.rend(); ++it) {
        if (it->follower == uid) out.push_back(it->followed);
    }
    return out;
}

// The whole parsed name must equal the screen name, case included: "@bobby" does not mention
// "bob". An unknown uid gives false.
bool Store::mentions(const std::string &text, uint64_t uid) const {
    const User *u = user(uid);
    if (!u) return false;
    const auto names = mentionedNames(text);
    return std::find(names.begin(), names.end(), u->screenName) != names.end();
}

// Ordered by first mention, each user once, names without a user dropped: "@a @b @a" gives a, b.
std::vector<uint64_t> Store::mentionedUsers(const std::string &text) const {
    std::vector<uint64_t> out;
    for (const auto &name : mentionedNames(text)) {
        if (const User *u = userByScreenName(name)) {
            if (std::find(out.begin(), out.end(), u->id) == out.end()) out.push_back(u->id);
        }
    }
    return out;
}

// Steps are uneven, from 1000 to 8918, but IDs always rise and repeat exactly for the same seed
// and calls. From 10000 the step is 1000 + 2081, giving 13081, and the next ID is 19243.
uint64_t Store::newId() {
    lastId_ += 1000 + (lastId_ % 7919);
    return lastId_;
}

} // namespace sandbox
