/*
 * Answers the sandbox's API calls from the store, as JSON. The constructor fills a table of
 * handlers keyed by path; handle() picks one, checks the method and the token's rights, and runs
 * it. A handler reads its parameters through the small helpers at the top, looks up or changes the
 * store, and builds its answer with the render functions; lists of ids are put in order and paged
 * by slice(). A refusal leaves as a thrown Api::Error, so checks have to come before the first
 * change to the store.
 */
#include "Api.h"

#include "Codec.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>

namespace sandbox {

namespace {

// The service's length of a text: two ASCII characters or blanks weigh one,
// every other UTF-16 unit weighs one, blanks alone weigh nothing; a web link
// weighs 10 plus whatever its own length exceeds 70.
int64_t weightedUnits(const std::string &utf8) {
    int64_t ascii = 0, blanks = 0, wide = 0;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length of the sequence. A stray continuation byte (0x80 to 0xBF)
        // counts as a sequence of one, so the loop moves on whatever the input is, and a sequence
        // cut off at the end only carries i past the size.
        const size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (c == ' ' || c == '\t')
            ++blanks;
        else if (c < 0x80)
            ++ascii;
        else
            wide += n == 4 ? 2 : 1; // a surrogate pair is two units
        i += n;
    }
    // Has to come before the rounding, which would give a text of two blanks a weight of one.
    if (ascii + wide == 0) return 0;
    // Blanks share the half weight once there is other text: "ab c" has three letters and one
    // blank, so 4 * 0.5 gives 2. An odd count rounds up, so "abc" weighs 2 as well.
    return wide + static_cast<int64_t>(std::ceil(static_cast<float>(ascii + blanks) * 0.5f));
}

// Weighs the whole text first, then corrects the sum for each link found in it. A link's length is
// in weighted units too, so the threshold of 70 is reached at 140 ASCII characters.
int64_t serviceTextLength(const std::string &text) {
    // Static, so the expression is compiled once. The host needs at least one dot; a link to a
    // bare host name is weighed as plain text.
    static const std::regex link("https?://[a-zA-Z0-9]+(\\.[a-zA-Z0-9]+)+[-A-Za-z0-9_$.+!*()/,:;@&=?~#%]*",
                                 std::regex::icase);
    int64_t total = weightedUnits(text);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link); it != std::sregex_iterator(); ++it) {
        const int64_t length = weightedUnits(it->str());
        // Takes out the link's own weight and puts in the fixed one. A link of 40 ASCII characters
        // weighs 20, so the sum changes by 10 - 20 + 0 = -10 and the link counts 10. One of 160
        // weighs 80, changes it by 10 - 80 + 10 = -60 and counts 20.
        total += 10 - length + std::max<int64_t>(0, length - 70);
    }
    return total;
}
using json = nlohmann::json;

// Gives the first value of the key. A parameter sent empty comes back as an empty string, not as
// nullopt, and some endpoints treat the two differently.
std::optional<std::string> opt(const Api::Call &call, const std::string &key) {
    for (const auto &[k, v] : call.params) {
        if (k == key) return v;
    }
    return std::nullopt;
}

std::vector<std::string> all(const Api::Call &call, const std::string &key) {
    std::vector<std::string> out;
    for (const auto &[k, v] : call.params) {
        if (k == key) out.push_back(v);
    }
    return out;
}

Api::Error missing(const std::string &key) {
    return Api::Error(400, 10016, "missing parameter: " + key);
}

Api::Error invalid(const std::string &key) {
    return Api::Error(400, 10017, "invalid parameter: " + key);
}

std::string required(const Api::Call &call, const std::string &key) {
    const auto value = opt(call, key);
    if (!value || value->empty()) throw missing(key);
    return *value;
}

// The fallback is for an absent parameter only. One that is present but does not parse is refused
// and does not turn into the fallback.
uint64_t unsignedParam(const Api::Call &call, const std::string &key, uint64_t fallback = 0) {
    const auto value = opt(call, key);
    if (!value) return fallback;
    const auto number = Codec::parseUnsigned(*value);
    if (!number) throw invalid(key);
    return *number;
}

// Only presence is required: an id of 0 passes here and is left to the lookup that follows.
uint64_t requiredId(const Api::Call &call, const std::string &key) {
    if (!opt(call, key)) throw missing(key);
    return unsignedParam(call, key);
}

int64_t signedParam(const Api::Call &call, const std::string &key, int64_t fallback = 0) {
    const auto value = opt(call, key);
    if (!value) return fallback;
    const auto number = Codec::parseSigned(*value);
    if (!number) throw invalid(key);
    return *number;
}

// Refuses a text longer than the service allows.
void checkLength(const std::string &text, int64_t limit) {
    // The limit is in weighted units, so 140 admits 140 Chinese characters or 280 ASCII ones. A
    // text exactly at the limit passes.
    if (serviceTextLength(text) > limit)
        throw Api::Error(400, 20012,
                         "Text too long, please input text less than " + std::to_string(limit) +
                             " characters!");
}

// Checks only that the whole value reads as a number; the number itself is dropped and its range
// is not looked at. An absent coordinate is accepted.
void checkCoordinate(const Api::Call &call, const std::string &key) {
    const auto value = opt(call, key);
    if (!value) return;
    char *end = nullptr;
    strtod(value->c_str(), &end);
    // On an empty string strtod() leaves end on the terminator, as after a full read, so the empty
    // value needs its own test.
    if (value->empty() || *end != '\0') throw invalid(key);
}

// count: 0 or absent means the default; larger than the maximum is cut to it.
size_t countParam(const Api::Call &call, int fallback, int maximum) {
    int64_t count = signedParam(call, "count", fallback);
    // With a fallback of 20 and a maximum of 100, a count of -5 gives 20 and one of 500 gives 100.
    // The result is at least 1, so a page cannot stand still.
    if (count <= 0) count = fallback;
    return static_cast<size_t>(std::min<int64_t>(count, maximum));
}

size_t pageParam(const Api::Call &call) {
    // Far pages are empty; the cut keeps the offset arithmetic from wrapping.
    const int64_t page = std::clamp<int64_t>(signedParam(call, "page", 1), 1, 1000000);
    return static_cast<size_t>(page);
}

// An empty needle is found in every text. The searches rule it out through required(), and the
// suggestions return early.
bool containsFolded(const std::string &haystack, const std::string &needle) {
    return Codec::lower(haystack).find(Codec::lower(needle)) != std::string::npos;
}

// Goes by the first bytes of the data, not by a file name or a declared type. compare() stops at
// the end of the string, so data shorter than a signature just fails to match. An empty result
// means no known picture type.
std::string imageType(const std::string &bytes) {
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) return "png";
    if (bytes.compare(0, 4, "GIF8") == 0) return "gif";
    if (bytes.size() > 3 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0) return "jpg";
    return {};
}

const char *kSource = "<a href=\"http://app.pliro.example/mac\" rel=\"nofollow\">Pliro for Mac</a>";
} // namespace

// The handlers registered here capture this, so the object has to stay at the address where it was
// constructed.
Api::Api(Store &store, std::string baseUrl) : store_(store), baseUrl_(std::move(baseUrl)) {
    addRoutes();
}

// Goes by the exact path; a new endpoint is open to ordinary tokens until it is listed here.
bool Api::needsPrivilege(const std::string &path) const {
    static const std::set<std::string> privileged = {"direct_messages.json",
                                                     "direct_messages/sent.json",
                                                     "direct_messages/conversation.json",
                                                     "direct_messages/user_list.json",
                                                     "direct_messages/new.json",
                                                     "attitudes/create.json",
                                                     "attitudes/destroy.json",
                                                     "attitudes/show.json",
                                                     "search/statuses.json",
                                                     "search/users.json",
                                                     "statuses/upload_pic.json"};
    return privileged.count(path) != 0;
}

// A wrong method is refused before a missing privilege, so a GET on a privileged POST endpoint
// gets 10021 with any token. An Api::Error from the handler passes through to the caller.
json Api::handle(const Call &call) {
    // at() throws std::out_of_range for an unregistered path; callers have to rule that out or
    // catch it.
    const Route &r = routes_.at(call.path);
    if (r.method != call.method) {
        throw Error(400, 10021, "method not allowed here");
    }
    if (needsPrivilege(call.path) && !call.privileged) {
        throw Error(403, 10014, "not permitted with this token");
    }
    return r.handler(call);
}

// The path alone is the key: registering it a second time replaces the first handler, even for
// another method.
void Api::route(const std::string &method, const std::string &path, Handler handler) {
    routes_[path] = {method, std::move(handler)};
}

// Statuses keep thumbnail paths, and the other sizes differ only in that folder:
// /pictures/thumbnail/a.png with size large becomes /pictures/large/a.png behind the base URL. A
// path without the folder is used unchanged.
std::string Api::pictureUrl(const std::string &thumbnailPath, const char *size) const {
    std::string path = thumbnailPath;
    const std::string from = "/thumbnail/";
    const size_t at = path.find(from);
    if (at != std::string::npos) path.replace(at, from.size(), std::string("/") + size + "/");
    return baseUrl_ + path;
}

// ---------------------------------------------------------------------------
// Rendering.

json Api::renderUser(uint64_t uid, uint64_t viewer, bool withStatus) const {
    // An unknown user renders as JSON null, not as an error; endpoints that need the user to exist
    // go through targetUser() first.
    const Store::User *u = store_.user(uid);
    if (!u) return nullptr;
    int64_t statuses = 0, favourites = 0;
    uint64_t latest = 0;
    // Deleted statuses count neither for the number nor for the latest one. The last match wins,
    // so latest depends on the store being walked in ascending id order. It stays 0 when the user
    // has no live status.
    for (const auto &[id, s] : store_.statuses) {
        if (s.userId == uid && !s.deleted) {
            ++statuses;
            latest = id;
        }
    }
    for (const auto &f : store_.favorites)
        favourites += f.userId == uid;
    const auto remark = store_.remarks.find({viewer, uid});
    json j = {
        {"id", u->id},
        {"idstr", std::to_string(u->id)},
        {"screen_name", u->screenName},
        {"name", u->name},
        {"remark", remark == store_.remarks.end() ? "" : remark->second},
        {"location", u->location},
        {"description", u->description},
        {"url", u->url},
        {"profile_image_url", baseUrl_ + u->avatar},
        {"avatar_large", baseUrl_ + u->avatarLarge},
        {"domain", u->domain},
        {"gender", u->gender},
        {"followers_count", store_.followersOf(uid).size()},
        {"friends_count", store_.friendsOf(uid).size()},
        {"statuses_count", statuses},
        {"favourites_count", favourites},
        {"create_at", Codec::serviceDate(u->createAt)},
        {"following", viewer != uid && store_.follows(viewer, uid)},
        {"follow_me", viewer != uid && store_.follows(uid, viewer)},
        {"verified_type", u->verifiedType},
        {"verified_reason", u->verifiedReason},
    };
    // The status goes in without a nested repost, and its author without a status of their own. If
    // the author carried one, renderUser() and renderStatus() would call each other without end.
    if (withStatus && latest) j["status"] = renderStatus(latest, viewer, false);
    return j;
}

// Gives null for an unknown id, a four-field stub for a deleted status and the full form
// otherwise. The favorited flag and the author's remark and follow flags are those of the viewer.
json Api::renderStatus(uint64_t id, uint64_t viewer, bool nested) const {
    const auto it = store_.statuses.find(id);
    if (it == store_.statuses.end()) return nullptr;
    const Store::Status &s = it->second;
    // The stub has no user, source or pictures. It lets a repost of a deleted status still embed
    // something under the original's id.
    if (s.deleted) {
        return {{"created_at", Codec::serviceDate(s.createdAt)},
                {"id", s.id},
                {"idstr", std::to_string(s.id)},
                {"text", "这条内容已被作者删除。"}};
    }
    const bool favorited =
        std::any_of(store_.favorites.begin(), store_.favorites.end(),
                    [&](const Store::Favorite &f) { return f.userId == viewer && f.statusId == id; });
    json pics = json::array();
    for (const auto &p : s.pics)
        pics.push_back({{"thumbnail_pic", baseUrl_ + p}});
    json j = {
        {"created_at", Codec::serviceDate(s.createdAt)},
        {"id", s.id},
        {"idstr", std::to_string(s.id)},
        {"text", s.text},
        {"source", s.source},
        {"favorited", favorited},
        {"truncated", false},
        {"in_reply_to_status_id", ""},
        {"in_reply_to_user_id", ""},
        {"in_reply_to_screen_name", ""},
        {"pic_urls", pics},
        {"geo", nullptr},
    };
    // These fields describe the first picture only, and a status without pictures lacks the keys
    // altogether; pic_urls carries the whole list.
    if (!s.pics.empty()) {
        j["thumbnail_pic"] = baseUrl_ + s.pics.front();
        j["bmiddle_pic"] = pictureUrl(s.pics.front(), "bmiddle");
        j["original_pic"] = pictureUrl(s.pics.front(), "large");
    }
    j["user"] = renderUser(s.userId, viewer);
    if (nested && s.retweetedId) j["retweeted_status"] = renderStatus(s.retweetedId, viewer, false);
    return j;
}

// Does not look at the deleted mark; the comment lists have to leave such comments out before they
// render.
json Api::renderComment(uint64_t id, uint64_t viewer, bool withContext) const {
    const auto it = store_.comments.find(id);
    if (it == store_.comments.end()) return nullptr;
    const Store::Comment &c = it->second;
    json j = {{"created_at", Codec::serviceDate(c.createdAt)},
              {"id", c.id},
              {"idstr", std::to_string(c.id)},
              {"text", c.text},
              {"source", c.source},
              {"user", renderUser(c.userId, viewer)}};
    if (withContext) {
        j["status"] = renderStatus(c.statusId, viewer);
        // The parent is rendered without context, so a long chain of replies shows only one step
        // back. If the parent is not in the store, the key is left out.
        if (c.replyCommentId && store_.comments.count(c.replyCommentId)) {
            j["reply_comment"] = renderComment(c.replyCommentId, viewer, false);
        }
    }
    return j;
}

json Api::renderDirectMessage(uint64_t id, uint64_t viewer) const {
    const auto it = store_.directMessages.find(id);
    if (it == store_.directMessages.end()) return nullptr;
    const Store::DirectMessage &m = it->second;
    return {{"id", m.id},
            {"idstr", std::to_string(m.id)},
            {"created_at", Codec::serviceDate(m.createdAt)},
            {"text", m.text},
            {"sender_id", m.senderId},
            {"recipient_id", m.recipientId},
            {"sender", renderUser(m.senderId, viewer)},
            {"recipient", renderUser(m.recipientId, viewer)}};
}

// ---------------------------------------------------------------------------
// Paging.

namespace {
// One page of ids. total counts what passed the since and max limits, before paging; next is the
// first id after the page, or 0 when the page reaches the end.
struct Slice {
    std::vector<uint64_t> ids;
    size_t total = 0;
    uint64_t next = 0;
};

// ids newest first; since_id exclusive, max_id inclusive, then the page.
Slice slice(std::vector<uint64_t> ids, uint64_t since, uint64_t max, size_t count, size_t page) {
    // Sorting comes first because unique() only drops equal neighbours.
    std::sort(ids.begin(), ids.end(), std::greater<>());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<uint64_t> kept;
    for (uint64_t id : ids) {
        if ((since == 0 || id > since) && (max == 0 || id <= max)) kept.push_back(id);
    }
    Slice out;
    out.total = kept.size();
    // page has to be at least 1, which pageParam() ensures; with 0 the subtraction would wrap. A
    // page past the end starts at the size and comes out empty.
    const size_t start = std::min(kept.size(), (page - 1) * count);
    const size_t end = std::min(kept.size(), start + count);
    out.ids.assign(kept.begin() + static_cast<ptrdiff_t>(start), kept.begin() + static_cast<ptrdiff_t>(end));
    // With ids 5 to 1, max 4 and count 2, page 1 is 4 and 3, and next is 2. As max is inclusive,
    // sending 2 back as max_id goes on with 2 and 1, and next is then 0. The total shrinks along
    // the way, here from 4 to 2.
    out.next = end < kept.size() ? kept[end] : 0;
    return out;
}
} // namespace

// Takes the ids in any order, as slice() sorts them. root names the key of the list in the answer.
// withMarks adds which statuses of this page are marked or advertised, the marks as strings and
// the ads as objects with a numeric id.
json Api::statusPage(const Call &call, std::vector<uint64_t> ids, const char *root, int defaultCount,
                     int maxCount, bool withMarks) const {
    const Slice s = slice(std::move(ids), unsignedParam(call, "since_id"), unsignedParam(call, "max_id"),
                          countParam(call, defaultCount, maxCount), pageParam(call));
    json list = json::array();
    json marks = json::array();
    json ads = json::array();
    for (uint64_t id : s.ids) {
        list.push_back(renderStatus(id, call.uid));
        if (store_.homeMarks.count(id)) marks.push_back(std::to_string(id));
        if (store_.homeAds.count(id)) ads.push_back({{"id", id}});
    }
    json page = {{root, list}, {"next_cursor", s.next}, {"total_number", s.total}};
    if (withMarks) {
        page["marks"] = marks;
        page["ad"] = ads;
    }
    return page;
}

json Api::commentPage(const Call &call, std::vector<uint64_t> ids) const {
    const Slice s = slice(std::move(ids), unsignedParam(call, "since_id"), unsignedParam(call, "max_id"),
                          countParam(call, 50, 200), pageParam(call));
    json list = json::array();
    for (uint64_t id : s.ids)
        list.push_back(renderComment(id, call.uid));
    return {{"comments", list}, {"next_cursor", s.next}, {"total_number", s.total}};
}

// The ids passed in must already be limited to messages the caller may read; nothing is filtered
// here beyond the paging.
json Api::directMessagePage(const Call &call, std::vector<uint64_t> ids) const {
    const Slice s = slice(std::move(ids), unsignedParam(call, "since_id"), unsignedParam(call, "max_id"),
                          countParam(call, 20, 200), pageParam(call));
    json list = json::array();
    for (uint64_t id : s.ids)
        list.push_back(renderDirectMessage(id, call.uid));
    return {{"direct_messages", list}, {"next_cursor", s.next}, {"total_number", s.total}};
}

// Cursor = the number of users before the page.
json Api::userCursorPage(const Call &call, const std::vector<uint64_t> &ids) const {
    // The cursor is an offset, not an id: of 120 users with count 50, cursor 50 gives the indexes
    // 50 to 99 and a next_cursor of 100; cursor 100 gives the last 20 and 0.
    const uint64_t cursor = unsignedParam(call, "cursor");
    const size_t count = countParam(call, 50, 200);
    // The minimum is taken in 64 bits before the cast, so a huge cursor ends up at the size and
    // gives an empty page.
    const size_t start = static_cast<size_t>(std::min<uint64_t>(cursor, ids.size()));
    const size_t end = std::min(ids.size(), start + count);
    json list = json::array();
    for (size_t i = start; i < end; ++i)
        list.push_back(renderUser(ids[i], call.uid, true));
    return {{"users", list}, {"next_cursor", end < ids.size() ? end : 0}, {"total_number", ids.size()}};
}

// Resolves the user a call is about. The id wins when both parameters are sent, and an unknown id
// is refused without trying the name. A null nameKey means the endpoint takes an id only. With
// neither parameter, requiredUser decides between an error that names idKey and the caller's own
// account.
uint64_t Api::targetUser(const Call &call, const char *idKey, const char *nameKey, bool requiredUser) const {
    if (opt(call, idKey)) {
        const uint64_t uid = unsignedParam(call, idKey);
        if (!store_.user(uid)) throw Error(400, 20003, "no such user");
        return uid;
    }
    if (nameKey) {
        if (const auto name = opt(call, nameKey)) {
            const Store::User *u = store_.userByScreenName(*name);
            if (!u) throw Error(400, 20003, "no such user");
            return u->id;
        }
    }
    if (requiredUser) throw missing(idKey);
    return call.uid;
}

// Treats a deleted status like an unknown one. The reference points into the store, so handlers
// that go on to change the store copy the ids they need first.
const Store::Status &Api::liveStatus(uint64_t id) const {
    const auto it = store_.statuses.find(id);
    if (it == store_.statuses.end() || it->second.deleted) {
        throw Error(400, 20101, "no such status");
    }
    return it->second;
}

// ---------------------------------------------------------------------------
// Changes.

uint64_t Api::postStatus(uint64_t uid, const std::string &text, std::vector<std::string> pics,
                         uint64_t retweetedId, int64_t now) {
    // Checks nothing itself: the length, the pictures and the reposted id are the caller's task. A
    // retweetedId of 0 means an ordinary post.
    Store::Status s;
    s.id = store_.newId();
    s.userId = uid;
    s.text = text;
    s.source = kSource;
    s.createdAt = now;
    s.pics = std::move(pics);
    s.retweetedId = retweetedId;
    store_.statuses[s.id] = s;
    for (uint64_t follower : store_.followersOf(uid))
        store_.unread[follower].status++;
    for (uint64_t mentioned : store_.mentionedUsers(text)) {
        if (mentioned != uid) store_.unread[mentioned].mentionStatus++;
    }
    return s.id;
}

// Stores the comment and raises the unread counters. A replyCommentId of 0 means a comment on the
// status itself. Neither id is checked here; an unknown one just tells nobody.
uint64_t Api::postComment(uint64_t uid, uint64_t statusId, const std::string &text, uint64_t replyCommentId,
                          int64_t now) {
    Store::Comment c;
    c.id = store_.newId();
    c.statusId = statusId;
    c.userId = uid;
    c.text = text;
    c.source = kSource;
    c.createdAt = now;
    c.replyCommentId = replyCommentId;
    store_.comments[c.id] = c;
    // A set, so that one person is told once: when the status and the comment replied to have the
    // same author, cmt goes up by 1, not 2. Commenters are not told of their own comments.
    std::set<uint64_t> told;
    if (const auto it = store_.statuses.find(statusId); it != store_.statuses.end()) {
        told.insert(it->second.userId);
    }
    if (const auto it = store_.comments.find(replyCommentId); replyCommentId && it != store_.comments.end()) {
        told.insert(it->second.userId);
    }
    for (uint64_t t : told) {
        if (t != uid) store_.unread[t].cmt++;
    }
    for (uint64_t mentioned : store_.mentionedUsers(text)) {
        if (mentioned != uid) store_.unread[mentioned].mentionCmt++;
    }
    return c.id;
}

uint64_t Api::postDirectMessage(uint64_t from, uint64_t to, const std::string &text, int64_t now) {
    Store::DirectMessage m;
    m.id = store_.newId();
    m.senderId = from;
    m.recipientId = to;
    m.text = text;
    m.createdAt = now;
    store_.directMessages[m.id] = m;
    store_.unread[to].dm++;
    return m.id;
}

// Stores the same bytes under all three sizes, without scaling, so each URL that pictureUrl()
// builds from the thumbnail path finds a picture. The returned name includes the extension and
// serves as pic_id.
std::string Api::storeUpload(const RecordedPart &part) {
    const std::string type = imageType(part.data);
    if (type.empty()) throw Error(400, 20007, "no picture in the upload");
    char name[40];
    // Multiplying by an odd number modulo 2^64 keeps different counts apart, so names do not
    // repeat while the counter does not. A count of 1 gives 006pliro000000009e3779b1j, which is 25
    // characters and fits the buffer with its terminator.
    snprintf(name, sizeof name, "006pliro%016llxj",
             static_cast<unsigned long long>(++uploads_ * 2654435761ULL));
    for (const char *size : {"thumbnail", "bmiddle", "large"}) {
        store_.pictures[std::string("/pictures/") + size + "/" + name + "." + type] = {
            part.data, type == "gif"   ? "image/gif"
                       : type == "jpg" ? "image/jpeg"
                                       : "image/png"};
    }
    return std::string(name) + "." + type;
}

// Common end of the three endpoints that post a new text. All checks run before postStatus(), so a
// refused call adds no status. The coordinates are checked but not stored, and renderStatus()
// answers geo as null.
json Api::postFromCall(const Call &call, std::vector<std::string> pics) {
    const auto text = opt(call, "status");
    if (!text || text->empty()) throw Error(400, 10016, "missing parameter: status");
    checkLength(*text, 140);
    checkCoordinate(call, "lat");
    checkCoordinate(call, "long");
    return renderStatus(postStatus(call.uid, *text, std::move(pics), 0, call.now), call.uid);
}

// ---------------------------------------------------------------------------
// Endpoints.

void Api::addRoutes() {
    // The handlers run after this function has returned. Capturing st by reference still works,
    // because it refers to the store itself; the helper lambdas below are locals and are therefore
    // captured by copy.
    auto &st = store_;

    // Users.
    route("GET", "account/get_uid.json", [](const Call &c) { return json{{"uid", c.uid}}; });
    // uid is looked at first and alone; only without it do user_id and screen_name count. With
    // none of them the error names user_id.
    route("GET", "users/show.json", [this](const Call &c) {
        uint64_t uid = 0;
        if (opt(c, "uid")) {
            uid = targetUser(c, "uid", nullptr, true);
        } else {
            uid = targetUser(c, "user_id", "screen_name", true);
        }
        return renderUser(uid, c.uid, true);
    });
    route("GET", "friendships/show.json", [this, &st](const Call &c) {
        const uint64_t source = targetUser(c, "source_id", "source_screen_name", false);
        const uint64_t target = targetUser(c, "target_id", "target_screen_name", true);
        // Describes the relation from a's side. The two calls swap the arguments, so one side's
        // following equals the other's followed_by.
        auto side = [&](uint64_t a, uint64_t b) {
            return json{{"id", a},
                        {"screen_name", st.user(a)->screenName},
                        {"followed_by", st.follows(b, a)},
                        {"following", st.follows(a, b)}};
        };
        return json{{"source", side(source, target)}, {"target", side(target, source)}};
    });
    route("GET", "friendships/followers.json", [this, &st](const Call &c) {
        return userCursorPage(c, st.followersOf(targetUser(c, "uid", "screen_name", false)));
    });
    route("GET", "friendships/friends.json", [this, &st](const Call &c) {
        return userCursorPage(c, st.friendsOf(targetUser(c, "uid", "screen_name", false)));
    });
    // The people uid follows who also follow back. Paged by page number, so there is no
    // next_cursor, but total_number counts the whole list.
    route("GET", "friendships/friends/bilateral.json", [this, &st](const Call &c) {
        const uint64_t uid = targetUser(c, "uid", nullptr, true);
        std::vector<uint64_t> ids;
        for (uint64_t f : st.friendsOf(uid)) {
            if (st.follows(f, uid)) ids.push_back(f);
        }
        const size_t count = countParam(c, 50, 200);
        const size_t start = std::min(ids.size(), (pageParam(c) - 1) * count);
        json list = json::array();
        for (size_t i = start; i < std::min(ids.size(), start + count); ++i)
            list.push_back(renderUser(ids[i], c.uid));
        return json{{"users", list}, {"total_number", ids.size()}};
    });
    // Shared by create and destroy. Refusing a repeated follow keeps the same pair from being
    // added to followList twice. Unfollowing leaves the unread follower counter as it was.
    auto follow = [this, &st](const Call &c, bool on) {
        const uint64_t target = targetUser(c, "uid", "screen_name", true);
        if (target == c.uid) throw Error(400, 20504, "cannot follow oneself");
        const bool following = st.follows(c.uid, target);
        if (on && following) throw Error(400, 20506, "already following");
        if (!on && !following) throw Error(400, 20522, "not following");
        if (on) {
            st.followList.push_back({c.uid, target, c.now});
            st.unread[target].follower++;
        } else {
            st.followList.erase(std::remove_if(st.followList.begin(), st.followList.end(),
                                               [&](const Store::Follow &f) {
                                                   return f.follower == c.uid && f.followed == target;
                                               }),
                                st.followList.end());
        }
        return renderUser(target, c.uid);
    };
    route("POST", "friendships/create.json", [follow](const Call &c) { return follow(c, true); });
    route("POST", "friendships/destroy.json", [follow](const Call &c) { return follow(c, false); });
    route("POST", "friendships/remark/update.json", [this, &st](const Call &c) {
        const uint64_t target = targetUser(c, "uid", nullptr, true);
        const auto remark = opt(c, "remark");
        if (!remark) throw missing("remark");
        // An empty remark clears the entry, while an absent parameter is an error; required()
        // would refuse both.
        if (remark->empty()) {
            st.remarks.erase({c.uid, target});
        } else {
            st.remarks[{c.uid, target}] = *remark;
        }
        return renderUser(target, c.uid);
    });
    route("GET", "search/users.json", [this, &st](const Call &c) {
        const std::string q = required(c, "q");
        std::vector<uint64_t> ids;
        for (const auto &[id, u] : st.users) {
            if (containsFolded(u.screenName, q) || containsFolded(u.name, q)) ids.push_back(id);
        }
        const size_t count = countParam(c, 20, 50);
        const size_t start = std::min(ids.size(), (pageParam(c) - 1) * count);
        json list = json::array();
        for (size_t i = start; i < std::min(ids.size(), start + count); ++i)
            list.push_back(renderUser(ids[i], c.uid));
        return json{{"users", list}, {"total_number", ids.size()}};
    });
    // Answers a bare array. An empty query gives an empty list and no error, since
    // containsFolded() would match everyone.
    route("GET", "search/suggestions/at_users.json", [&st](const Call &c) {
        const std::string q = opt(c, "q").value_or("");
        json list = json::array();
        if (q.empty()) return list;
        // The caller's friends come first and the other users after them without repeats, so the
        // cut at 10 matches drops strangers before friends.
        std::vector<uint64_t> ids = st.friendsOf(c.uid);
        for (const auto &[id, _] : st.users) {
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        }
        for (uint64_t id : ids) {
            const Store::User *u = st.user(id);
            if (!u || id == c.uid || !containsFolded(u->screenName, q)) continue;
            const auto remark = st.remarks.find({c.uid, id});
            list.push_back({{"uid", id},
                            {"nickname", u->screenName},
                            {"remark", remark == st.remarks.end() ? "" : remark->second}});
            if (list.size() == 10) break;
        }
        return list;
    });

    // Status lists.
    auto statusesWhere = [&st](const std::function<bool(const Store::Status &)> &keep) {
        // The ids stay in store order, as slice() sorts them. keep is called before this returns,
        // so the predicates below can capture their handler's locals by reference.
        std::vector<uint64_t> ids;
        for (const auto &[id, s] : st.statuses) {
            if (!s.deleted && keep(s)) ids.push_back(id);
        }
        return ids;
    };
    // Marked and advertised statuses reach every caller's home timeline, followed or not;
    // statusPage() then names those on the page under marks and ad.
    route("GET", "statuses/friends_timeline.json", [this, &st, statusesWhere](const Call &c) {
        return statusPage(c, statusesWhere([&](const Store::Status &s) {
                              return s.userId == c.uid || st.follows(c.uid, s.userId) ||
                                     st.homeMarks.count(s.id) || st.homeAds.count(s.id);
                          }),
                          "statuses", 20, 100, true);
    });
    route("GET", "statuses/bilateral_timeline.json", [this, &st, statusesWhere](const Call &c) {
        return statusPage(c, statusesWhere([&](const Store::Status &s) {
                              return s.userId == c.uid ||
                                     (st.follows(c.uid, s.userId) && st.follows(s.userId, c.uid));
                          }),
                          "statuses", 20, 100);
    });
    route("GET", "statuses/mentions.json", [this, &st, statusesWhere](const Call &c) {
        return statusPage(c, statusesWhere([&](const Store::Status &s) {
                              return s.userId != c.uid && st.mentions(s.text, c.uid);
                          }),
                          "statuses", 20, 100);
    });
    // Without any user parameter this is the caller's own timeline, unlike users/show.json, which
    // refuses such a call.
    route("GET", "statuses/user_timeline.json", [this, statusesWhere](const Call &c) {
        const uint64_t uid = opt(c, "uid") ? targetUser(c, "uid", nullptr, false)
                                           : targetUser(c, "user_id", "screen_name", false);
        return statusPage(c, statusesWhere([&](const Store::Status &s) { return s.userId == uid; }),
                          "statuses", 20, 100);
    });
    route("GET", "statuses/repost_timeline.json", [this, statusesWhere](const Call &c) {
        const uint64_t id = liveStatus(requiredId(c, "id")).id;
        // As statuses/repost.json stores the original's id, a repost of a repost is listed under
        // the original, not under the one in between.
        return statusPage(c, statusesWhere([&](const Store::Status &s) { return s.retweetedId == id; }),
                          "reposts", 20, 200);
    });
    route("GET", "search/topics.json", [this, statusesWhere](const Call &c) {
        // The topic has to stand between two # signs and in the same case, so tea finds #tea# but
        // neither #Tea# nor a lone #tea.
        const std::string topic = "#" + required(c, "q") + "#";
        return statusPage(
            c, statusesWhere([&](const Store::Status &s) { return s.text.find(topic) != std::string::npos; }),
            "statuses", 10, 50);
    });
    route("GET", "search/statuses.json", [this, statusesWhere](const Call &c) {
        const std::string q = required(c, "q");
        // Both bounds are inclusive, and 0 or an absent parameter leaves that side open.
        const int64_t start = signedParam(c, "starttime");
        const int64_t end = signedParam(c, "endtime");
        return statusPage(c, statusesWhere([&](const Store::Status &s) {
                              return containsFolded(s.text, q) && (start == 0 || s.createdAt >= start) &&
                                     (end == 0 || s.createdAt <= end);
                          }),
                          "statuses", 10, 50);
    });
    route("GET", "friendships/groups/timeline.json", [this, &st, statusesWhere](const Call &c) {
        // Tested before list_id is read, so such an account gets 21330 whatever it sends.
        if (st.user(c.uid)->listsForbidden) throw Error(403, 21330, "lists not permitted");
        const uint64_t listId = requiredId(c, "list_id");
        // Matching the owner too gives another user's list the same answer as one that does not
        // exist.
        const auto group = std::find_if(st.groups.begin(), st.groups.end(), [&](const Store::Group &g) {
            return g.id == listId && g.ownerId == c.uid;
        });
        if (group == st.groups.end()) throw invalid("list_id");
        return statusPage(c, statusesWhere([&](const Store::Status &s) {
                              return std::find(group->members.begin(), group->members.end(), s.userId) !=
                                     group->members.end();
                          }),
                          "statuses", 20, 200);
    });
    route("GET", "friendships/groups.json", [&st](const Call &c) {
        if (st.user(c.uid)->listsForbidden) throw Error(403, 21330, "lists not permitted");
        json lists = json::array();
        for (const auto &g : st.groups) {
            if (g.ownerId != c.uid) continue;
            lists.push_back({{"id", g.id},
                             {"idstr", std::to_string(g.id)},
                             {"name", g.name},
                             {"mode", g.mode},
                             {"description", g.description},
                             {"member_count", g.members.size()}});
        }
        return json{{"lists", lists}, {"total_number", lists.size()}};
    });
    route("GET", "trends/hourly.json", [&st](const Call &c) {
        json entries = json::array();
        for (const auto &t : st.trends) {
            entries.push_back({{"query", t.value("query", "")}});
        }
        // Cuts the time down to the full hour: 7325 % 3600 is 125, which gives 7200. The formatted
        // hour is the key under which the entries are answered.
        const int64_t hour = c.now - c.now % 3600;
        return json{{"trends", {{Codec::serviceDate(hour), entries}}}};
    });

    // Comments.
    auto commentsWhere = [&st](const std::function<bool(const Store::Comment &)> &keep) {
        std::vector<uint64_t> ids;
        for (const auto &[id, cm] : st.comments) {
            if (!cm.deleted && keep(cm)) ids.push_back(id);
        }
        return ids;
    };
    // Gives 0 for an unknown status. A deleted one still has its owner, so comments under it stay
    // in that owner's lists and can still be removed by them.
    auto statusOwner = [&st](uint64_t statusId) {
        const auto it = st.statuses.find(statusId);
        return it == st.statuses.end() ? 0 : it->second.userId;
    };
    auto commentOwner = [&st](uint64_t commentId) {
        const auto it = st.comments.find(commentId);
        return commentId == 0 || it == st.comments.end() ? 0 : it->second.userId;
    };
    // Two paths share this handler. liveStatus() refuses a deleted status, so its comments cannot
    // be listed this way.
    auto onStatus = [this, commentsWhere](const Call &c) {
        const uint64_t id = liveStatus(requiredId(c, "id")).id;
        return commentPage(c, commentsWhere([&](const Store::Comment &cm) { return cm.statusId == id; }));
    };
    route("GET", "comments/show.json", onStatus);
    route("GET", "statuses/comments.json", onStatus);
    route("GET", "comments/by_me.json", [this, commentsWhere](const Call &c) {
        return commentPage(c, commentsWhere([&](const Store::Comment &cm) { return cm.userId == c.uid; }));
    });
    // Comments by others, either under the caller's statuses or in reply to the caller's comments;
    // these are the two groups that postComment() counts in cmt.
    route("GET", "comments/to_me.json", [this, commentsWhere, statusOwner, commentOwner](const Call &c) {
        return commentPage(c, commentsWhere([&](const Store::Comment &cm) {
                               return cm.userId != c.uid && (statusOwner(cm.statusId) == c.uid ||
                                                             commentOwner(cm.replyCommentId) == c.uid);
                           }));
    });
    // The union of comments/by_me.json and comments/to_me.json.
    route("GET", "comments/timeline.json", [this, commentsWhere, statusOwner, commentOwner](const Call &c) {
        return commentPage(c, commentsWhere([&](const Store::Comment &cm) {
                               return cm.userId == c.uid || statusOwner(cm.statusId) == c.uid ||
                                      commentOwner(cm.replyCommentId) == c.uid;
                           }));
    });
    route("GET", "comments/mentions.json", [this, &st, commentsWhere](const Call &c) {
        return commentPage(c, commentsWhere([&](const Store::Comment &cm) {
                               return cm.userId != c.uid && st.mentions(cm.text, c.uid);
                           }));
    });
    route("GET", "comments/show_batch.json", [this, &st](const Call &c) {
        const std::string cids = required(c, "cids");
        json list = json::array();
        size_t start = 0;
        // For "12,7" the pieces start at 0 and 3, then start is 5 and past the size of 4. The <=
        // matters for a trailing comma, whose empty last piece goes to parseUnsigned() like the
        // others.
        while (start <= cids.size()) {
            size_t end = cids.find(',', start);
            if (end == std::string::npos) end = cids.size();
            const auto id = Codec::parseUnsigned(cids.substr(start, end - start));
            if (!id) throw invalid("cids");
            // Unknown and deleted ids are passed over silently, while a piece that does not parse
            // refuses the whole call. The order and repeats of the request are kept.
            if (st.comments.count(*id) && !st.comments.at(*id).deleted)
                list.push_back(renderComment(*id, c.uid));
            start = end + 1;
        }
        return list;
    });
    route("POST", "comments/create.json", [this](const Call &c) {
        const std::string text = required(c, "comment");
        checkLength(text, 140);
        const uint64_t id = liveStatus(requiredId(c, "id")).id;
        return renderComment(postComment(c.uid, id, text, 0, c.now), c.uid);
    });
    route("POST", "comments/reply.json", [this, &st](const Call &c) {
        std::string text = required(c, "comment");
        checkLength(text, 140);
        const uint64_t id = liveStatus(requiredId(c, "id")).id;
        const uint64_t cid = requiredId(c, "cid");
        const auto target = st.comments.find(cid);
        // The comment has to belong to the status named in id, or the reply would hang under one
        // status and point into another.
        if (target == st.comments.end() || target->second.deleted || target->second.statusId != id) {
            throw Error(400, 20201, "no such comment");
        }
        // Only the value 1 leaves the prefix out. It is added after checkLength(), so it does not
        // use up the caller's 140 units and the stored text can be longer than that.
        if (opt(c, "without_mention").value_or("0") != "1") {
            text = "回复@" + st.user(target->second.userId)->screenName + ":" + text;
        }
        return renderComment(postComment(c.uid, id, text, cid, c.now), c.uid);
    });
    route("POST", "comments/destroy.json", [this, &st, statusOwner](const Call &c) {
        const uint64_t cid = requiredId(c, "cid");
        const auto it = st.comments.find(cid);
        if (it == st.comments.end() || it->second.deleted) {
            throw Error(400, 20201, "no such comment");
        }
        // Either the comment's author or the owner of the status may remove it.
        if (it->second.userId != c.uid && statusOwner(it->second.statusId) != c.uid) {
            throw Error(403, 20102, "not the author");
        }
        json answer = renderComment(cid, c.uid);
        // Marked, not erased, so replies to it still find their parent and its author.
        it->second.deleted = true;
        return answer;
    });

    // Posting.
    route("POST", "statuses/update.json", [this](const Call &c) { return postFromCall(c, {}); });
    route("POST", "statuses/upload.json", [this](const Call &c) {
        const auto pic = std::find_if(c.files.begin(), c.files.end(),
                                      [](const RecordedPart &p) { return p.name == "pic"; });
        if (pic == c.files.end() || pic->data.empty()) throw missing("pic");
        // Tested before storeUpload(), so a call without text leaves no picture behind;
        // postFromCall() would refuse it only afterwards.
        if (opt(c, "status").value_or("").empty()) throw missing("status");
        const std::string name = storeUpload(*pic);
        return postFromCall(c, {"/pictures/thumbnail/" + name});
    });
    route("POST", "statuses/upload_url_text.json", [this, &st](const Call &c) {
        const std::string ids = required(c, "pic_id");
        std::vector<std::string> pics;
        size_t start = 0;
        // Splits at commas as comments/show_batch.json does. A name counts only if its thumbnail
        // is in the store, which also refuses an empty piece, as storeUpload() puts nothing under
        // the bare folder.
        while (start <= ids.size()) {
            size_t end = ids.find(',', start);
            if (end == std::string::npos) end = ids.size();
            const std::string path = "/pictures/thumbnail/" + ids.substr(start, end - start);
            if (!st.pictures.count(path)) throw invalid("pic_id");
            pics.push_back(path);
            start = end + 1;
        }
        if (pics.size() > 9) throw invalid("pic_id");
        return postFromCall(c, pics);
    });
    // Stores a picture without posting it; no status refers to it until its pic_id is passed to
    // statuses/upload_url_text.json.
    route("POST", "statuses/upload_pic.json", [this](const Call &c) {
        const auto pic = std::find_if(c.files.begin(), c.files.end(),
                                      [](const RecordedPart &p) { return p.name == "pic"; });
        if (pic == c.files.end() || pic->data.empty()) throw missing("pic");
        const std::string name = storeUpload(*pic);
        const std::string path = "/pictures/thumbnail/" + name;
        return json{{"pic_id", name},
                    {"thumbnail_pic", baseUrl_ + path},
                    {"bmiddle_pic", pictureUrl(path, "bmiddle")},
                    {"original_pic", pictureUrl(path, "large")}};
    });
    route("POST", "statuses/repost.json", [this](const Call &c) {
        const Store::Status &reposted = liveStatus(requiredId(c, "id"));
        // A repost of a repost points to the original: if 11 reposts 10, then reposting 11 stores
        // 10. This keeps chains one level deep for renderStatus().
        const uint64_t original = reposted.retweetedId ? reposted.retweetedId : reposted.id;
        const uint64_t repostedId = reposted.id;
        std::string text = opt(c, "status").value_or("");
        checkLength(text, 140);
        // Filled in before anything is stored, so the comments made below get the default text
        // too.
        if (text.empty()) text = "转发";
        const int64_t isComment = signedParam(c, "is_comment");
        // Has to come before postStatus(), since an error thrown later would leave the new status
        // in the store.
        if (isComment < 0 || isComment > 3) throw invalid("is_comment");
        const uint64_t id = postStatus(c.uid, text, {}, original, c.now);
        // 1 comments on the reposted status, 2 on the original and 3 on both. When the two are the
        // same status, 3 gives one comment and 2 gives none.
        if (isComment == 1 || isComment == 3) postComment(c.uid, repostedId, text, 0, c.now);
        if ((isComment == 2 || isComment == 3) && original != repostedId)
            postComment(c.uid, original, text, 0, c.now);
        return renderStatus(id, c.uid);
    });
    route("POST", "statuses/destroy.json", [this, &st](const Call &c) {
        const uint64_t id = liveStatus(requiredId(c, "id")).id;
        if (st.statuses[id].userId != c.uid) throw Error(403, 20102, "not the author");
        // Rendered before the mark is set, since renderStatus() would give only the stub
        // afterwards. The entry stays in the store so that reposts still find it.
        json answer = renderStatus(id, c.uid);
        st.statuses[id].deleted = true;
        return answer;
    });

    // Favourites and likes.
    auto favoriteOf = [&st](uint64_t uid, uint64_t id) {
        return std::find_if(st.favorites.begin(), st.favorites.end(),
                            [&](const Store::Favorite &f) { return f.userId == uid && f.statusId == id; });
    };
    route("GET", "favorites.json", [this, &st](const Call &c) {
        // Pointers into st.favorites, which stay valid because this handler does not change the
        // list.
        std::vector<const Store::Favorite *> mine;
        for (const auto &f : st.favorites) {
            const auto s = st.statuses.find(f.statusId);
            if (f.userId == c.uid && s != st.statuses.end() && !s->second.deleted) mine.push_back(&f);
        }
        // Ordered by the time of adding, newest first, and not by status id as in the timelines.
        std::sort(mine.begin(), mine.end(), [](auto a, auto b) { return a->createdAt > b->createdAt; });
        const size_t count = countParam(c, 20, 50);
        const size_t start = std::min(mine.size(), (pageParam(c) - 1) * count);
        json list = json::array();
        for (size_t i = start; i < std::min(mine.size(), start + count); ++i) {
            list.push_back({{"status", renderStatus(mine[i]->statusId, c.uid)}});
        }
        return json{{"favorites", list}, {"total_number", mine.size()}};
    });
    route("POST", "favorites/create.json", [this, &st, favoriteOf](const Call &c) {
        const uint64_t id = liveStatus(requiredId(c, "id")).id;
        if (favoriteOf(c.uid, id) != st.favorites.end()) throw Error(400, 20704, "already a favourite");
        st.favorites.push_back({c.uid, id, c.now});
        return json{{"status", renderStatus(id, c.uid)}};
    });
    route("POST", "favorites/destroy.json", [this, &st, favoriteOf](const Call &c) {
        // Does not go through liveStatus(), so the favourite of a deleted status can still be
        // removed; the answer then carries the stub.
        const uint64_t id = requiredId(c, "id");
        const auto it = favoriteOf(c.uid, id);
        if (it == st.favorites.end()) throw Error(400, 20705, "not a favourite");
        st.favorites.erase(it);
        return json{{"status", renderStatus(id, c.uid)}};
    });
    auto likeRecord = [this](const Store::Like &l, uint64_t viewer) {
        return json{{"id", l.id},
                    {"created_at", Codec::serviceDate(l.createdAt)},
                    {"attitude", "heart"},
                    {"source", kSource},
                    {"user", renderUser(l.userId, viewer)},
                    {"status", renderStatus(l.statusId, viewer, false)}};
    };
    route("GET", "attitudes/show.json", [this, &st, likeRecord](const Call &c) {
        const uint64_t id = liveStatus(requiredId(c, "id")).id;
        std::vector<const Store::Like *> list;
        for (const auto &l : st.likes) {
            if (l.statusId == id) list.push_back(&l);
        }
        std::sort(list.begin(), list.end(), [](auto a, auto b) { return a->id > b->id; });
        const size_t count = countParam(c, 50, 200);
        const size_t start = std::min(list.size(), (pageParam(c) - 1) * count);
        json out = json::array();
        for (size_t i = start; i < std::min(list.size(), start + count); ++i)
            out.push_back(likeRecord(*list[i], c.uid));
        return json{{"attitudes", out}, {"total_number", list.size()}};
    });
    route("POST", "attitudes/create.json", [this, &st, likeRecord](const Call &c) {
        const uint64_t id = liveStatus(requiredId(c, "id")).id;
        if (required(c, "attitude") != "heart") throw invalid("attitude");
        // Liking twice gives the existing record, so a repeated request succeeds without adding
        // another like. favorites/create.json refuses the same case.
        for (const auto &l : st.likes) {
            if (l.statusId == id && l.userId == c.uid) return likeRecord(l, c.uid);
        }
        st.likes.push_back({st.newId(), id, c.uid, c.now});
        return likeRecord(st.likes.back(), c.uid);
    });
    route("POST", "attitudes/destroy.json", [this, &st](const Call &c) {
        const uint64_t id = liveStatus(requiredId(c, "id")).id;
        if (required(c, "attitude") != "heart") throw invalid("attitude");
        // Removing a like that is not there is no error and gets the same answer.
        st.likes.erase(
            std::remove_if(st.likes.begin(), st.likes.end(),
                           [&](const Store::Like &l) { return l.statusId == id && l.userId == c.uid; }),
            st.likes.end());
        return json{{"result", true}};
    });

    // Direct messages.
    auto messagesWhere = [&st](const std::function<bool(const Store::DirectMessage &)> &keep) {
        std::vector<uint64_t> ids;
        for (const auto &[id, m] : st.directMessages) {
            if (keep(m)) ids.push_back(id);
        }
        return ids;
    };
    route("GET", "direct_messages.json", [this, messagesWhere](const Call &c) {
        return directMessagePage(c, messagesWhere([&](const auto &m) { return m.recipientId == c.uid; }));
    });
    route("GET", "direct_messages/sent.json", [this, messagesWhere](const Call &c) {
        return directMessagePage(c, messagesWhere([&](const auto &m) { return m.senderId == c.uid; }));
    });
    route("GET", "direct_messages/conversation.json", [this, messagesWhere](const Call &c) {
        const uint64_t other = targetUser(c, "uid", "screen_name", true);
        return directMessagePage(c, messagesWhere([&](const auto &m) {
                                     return (m.senderId == c.uid && m.recipientId == other) ||
                                            (m.senderId == other && m.recipientId == c.uid);
                                 }));
    });
    route("GET", "direct_messages/user_list.json", [this, &st](const Call &c) {
        std::map<uint64_t, uint64_t> latest; // correspondent → newest message
        // Later messages overwrite earlier ones, so this relies on ascending id order. With 5 to
        // B, 6 from C and 9 from B, latest holds 9 for B and 6 for C, and the sort by message puts
        // B first.
        for (const auto &[id, m] : st.directMessages) {
            if (m.senderId == c.uid) latest[m.recipientId] = id;
            if (m.recipientId == c.uid) latest[m.senderId] = id;
        }
        std::vector<std::pair<uint64_t, uint64_t>> rows(latest.begin(), latest.end());
        std::sort(rows.begin(), rows.end(), [](auto a, auto b) { return a.second > b.second; });
        // An offset, as in userCursorPage(), and cut to the size in the same way.
        const uint64_t cursor = unsignedParam(c, "cursor");
        const size_t count = countParam(c, 20, 50);
        const size_t start = static_cast<size_t>(std::min<uint64_t>(cursor, rows.size()));
        const size_t end = std::min(rows.size(), start + count);
        json list = json::array();
        for (size_t i = start; i < end; ++i) {
            list.push_back({{"user", renderUser(rows[i].first, c.uid)},
                            {"direct_message", renderDirectMessage(rows[i].second, c.uid)}});
        }
        return json{
            {"user_list", list}, {"next_cursor", end < rows.size() ? end : 0}, {"total_number", rows.size()}};
    });
    route("POST", "direct_messages/new.json", [this](const Call &c) {
        const std::string text = required(c, "text");
        checkLength(text, 300);
        const uint64_t to = targetUser(c, "uid", "screen_name", true);
        return renderDirectMessage(postDirectMessage(c.uid, to, text, c.now), c.uid);
    });

    // Unread counters on the remind host.
    route("GET", "remind/unread_count.json", [&st](const Call &c) {
        // The parameter has to be sent but may only name the caller, so one account cannot read
        // another's counters.
        if (requiredId(c, "uid") != c.uid) throw invalid("uid");
        // Reading does not reset the counters; that takes remind/set_count.json. operator[] adds
        // an entry for a caller who has none.
        const Store::Unread u = st.unread[c.uid];
        return json{{"status", u.status},
                    {"follower", u.follower},
                    {"cmt", u.cmt},
                    {"dm", u.dm},
                    {"mention_status", u.mentionStatus},
                    {"mention_cmt", u.mentionCmt}};
    });
    route("POST", "remind/set_count.json", [&st](const Call &c) {
        const std::string type = required(c, "type");
        // A reference, so that the zero reaches the store. The type names are the keys that
        // remind/unread_count.json answers. Each call clears one counter, and an unknown name is
        // refused without clearing any.
        Store::Unread &u = st.unread[c.uid];
        if (type == "status")
            u.status = 0;
        else if (type == "follower")
            u.follower = 0;
        else if (type == "cmt")
            u.cmt = 0;
        else if (type == "dm")
            u.dm = 0;
        else if (type == "mention_status")
            u.mentionStatus = 0;
        else if (type == "mention_cmt")
            u.mentionCmt = 0;
        else
            throw invalid("type");
        return json{{"result", true}};
    });

    // Short links.
    route("GET", "short_url/expand.json", [&st](const Call &c) {
        // The parameter may be repeated, once for each link; opt() would see only the first.
        const auto links = all(c, "url_short");
        if (links.empty()) throw missing("url_short");
        if (links.size() > 20) throw invalid("url_short");
        json urls = json::array();
        for (const auto &link : links) {
            const auto it = st.shortUrls.find(link);
            // Gives one entry for each link sent, in the same order. An unknown link is no error:
            // it comes back with an empty url_long, type 0 and result false.
            urls.push_back({{"url_short", link},
                            {"url_long", it == st.shortUrls.end() ? "" : it->second.longUrl},
                            {"type", it == st.shortUrls.end() ? 0 : it->second.type},
                            {"result", it != st.shortUrls.end()}});
        }
        return json{{"urls", urls}};
    });
}

} // namespace sandbox
