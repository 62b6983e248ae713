// The stand-in service over real HTTP, spoken to with httplib's own client so
// that nothing of the program's HTTP code is involved.

#include "Codec.h"
#include "Server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageReader>

#include "SandboxSuite.h"

#include <gtest/gtest.h>

#include <regex>

namespace {
using json = nlohmann::json;

// Adds a demo user's two tokens to the suite's server: an ordinary one and a privileged one, which
// some endpoints insist on. The server is reached from a static function, so it belongs to the
// suite and not to one test object.
class SandboxTest : public testsupport::SandboxSuite {
protected:
    void SetUp() override {
        SandboxSuite::SetUp();
        demo = server->demoUserId();
        ASSERT_NE(demo, 0u);
        token = server->issueToken(demo);
        privileged = server->issueToken(demo, true);
    }

    // A new client for each call, so no connection or setting carries over between requests. The
    // ten-second limit turns a stuck answer into a failed test. httplib does not follow redirects
    // unless told to, which the redirect tests depend on.
    static httplib::Client client() {
        httplib::Client c("127.0.0.1", server->port());
        c.set_read_timeout(10, 0);
        return c;
    }
    static httplib::Headers auth(const std::string &t) { return {{"Authorization", "OAuth2 " + t}}; }

    // Takes a path without the leading "/2/". A transport failure is recorded and gives a null
    // value; a wrong status is recorded too, but the body is still returned. Parsing runs without
    // exceptions, so a body that is not JSON comes back as a discarded value.
    json get(const std::string &path, const std::string &t, int expectStatus = 200) {
        auto res = client().Get(("/2/" + path).c_str(), auth(t));
        EXPECT_TRUE(res) << path;
        if (!res) return nullptr;
        EXPECT_EQ(res->status, expectStatus) << path << ": " << res->body;
        return json::parse(res->body, nullptr, false);
    }
    // The form is sent as it stands, so callers must percent-encode their values themselves.
    // Failures are handled as in get().
    json post(const std::string &path, const std::string &form, const std::string &t,
              int expectStatus = 200) {
        auto res = client().Post(("/2/" + path).c_str(), auth(t), form, "application/x-www-form-urlencoded");
        EXPECT_TRUE(res) << path;
        if (!res) return nullptr;
        EXPECT_EQ(res->status, expectStatus) << path << ": " << res->body;
        return json::parse(res->body, nullptr, false);
    }
    // A 0 for since or max sets no limit: the first page is asked for with both at 0 and begins
    // with the newest post.
    std::string timeline(int count, int page, uint64_t since = 0, uint64_t max = 0) {
        return "statuses/friends_timeline.json?count=" + std::to_string(count) +
               "&page=" + std::to_string(page) + "&since_id=" + std::to_string(since) +
               "&max_id=" + std::to_string(max);
    }

    uint64_t demo = 0;
    std::string token, privileged;
};

TEST_F(SandboxTest, TokensAreCheckedWithTheServiceCodes) {
    const std::string expired = server->issueToken(demo);
    server->expireToken(expired);
    // A lifetime of 0 has run out by the time the token is used, so no waiting is needed.
    const std::string lapsed = server->issueTokenWithLifetime(demo, false, 0);
    std::string forged = token;
    // Changes the last character and nothing else, so the token keeps its length and shape: a
    // final '0' becomes '1', and anything else becomes '0'.
    forged.back() = forged.back() == '0' ? '1' : '0';
    struct Case {
        const char *name;
        httplib::Headers headers;
        int status;
        int code;
    };
    // A missing or unknown token is answered with 401, an expired one with 400. The code tells the
    // first two apart, and both ways of expiring lead to the same 21327.
    const std::vector<Case> cases = {
        {"valid", auth(token), 200, 0},
        {"no header", {}, 401, 21301},
        {"unknown", auth("2.00o_1_2_3_0123456789abcdef0123456789abcdef"), 401, 21332},
        {"forged", auth(forged), 401, 21332},
        {"expired by the test", auth(expired), 400, 21327},
        {"past its lifetime", auth(lapsed), 400, 21327},
    };
    for (const Case &c : cases) {
        auto res = client().Get("/2/account/get_uid.json", c.headers);
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, c.status) << c.name;
        const json body = json::parse(res->body);
        // Code 0 marks the case that must succeed, whose body carries the user id and no error.
        if (c.code) {
            EXPECT_EQ(body["error_code"], c.code) << c.name;
            EXPECT_EQ(body["request"], "/2/account/get_uid.json") << c.name;
        } else {
            EXPECT_EQ(body["uid"], demo);
        }
    }

    // Switches the error body from JSON to query-string text. It holds the same code and request
    // path, with the error's name added.
    server->setErrorsAsQueryString(true);
    auto res = client().Get("/2/account/get_uid.json", auth(expired));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "error=expired_token&error_code=21327&request=/2/account/get_uid.json");
}

TEST_F(SandboxTest, HomeTimelinePagesNewestFirst) {
    const json first = get(timeline(5, 1), token);
    ASSERT_EQ(first["statuses"].size(), 5u);
    const json second = get(timeline(5, 2), token);
    ASSERT_EQ(second["statuses"].size(), 5u);
    EXPECT_GT(first["total_number"].get<uint64_t>(), 10u);
    // The cursor is the id of the first post on the next page, which fits max_id being inclusive.
    EXPECT_EQ(first["next_cursor"], second["statuses"][0]["id"]);
    EXPECT_TRUE(first.contains("marks") && first.contains("ad"));

    std::vector<uint64_t> ids;
    for (const json &page : {first, second}) {
        for (const json &s : page["statuses"])
            ids.push_back(s["id"].get<uint64_t>());
    }
    // Read backwards the ids must rise, so forwards they fall. Once they are sorted, equal ids
    // would be neighbours, and that makes adjacent_find enough to rule out a post served on both
    // pages.
    EXPECT_TRUE(std::is_sorted(ids.rbegin(), ids.rend()));
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());

    // since_id is exclusive, max_id inclusive.
    const json newer = get(timeline(20, 1, ids[3]), token);
    ASSERT_EQ(newer["statuses"].size(), 3u);
    EXPECT_EQ(newer["statuses"][2]["id"], ids[2]);
    // Here ids[4] is included and comes first, followed by the next older post.
    const json older = get(timeline(2, 1, 0, ids[4]), token);
    ASSERT_EQ(older["statuses"].size(), 2u);
    EXPECT_EQ(older["statuses"][0]["id"], ids[4]);

    // The members the client reads, in the service's forms.
    const json &s = first["statuses"][0];
    // The id has at least 16 digits and is sent twice, as a number and as text; both must give the
    // same value.
    EXPECT_GE(s["id"].get<uint64_t>(), 1000000000000000u);
    EXPECT_EQ(s["idstr"], std::to_string(s["id"].get<uint64_t>()));
    const std::regex date(
        "(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d:\\d\\d \\+0800 \\d{4}");
    // The whole text has to match, for example "Tue Mar 05 09:07:00 +0800 2013": English names,
    // two-digit fields, a fixed offset and the year at the end.
    EXPECT_TRUE(std::regex_match(s["created_at"].get<std::string>(), date)) << s["created_at"];
    EXPECT_TRUE(s["user"].is_object());
    EXPECT_TRUE(s["pic_urls"].is_array());
}

TEST_F(SandboxTest, PostingChangesWhatIsReadBack) {
    // "+" arrives as "+" only when percent-encoded; a bare "+" is a blank.
    const json posted = post("statuses/update.json", "status=1%2B1%20%E5%A5%BD+ok", token);
    ASSERT_TRUE(posted.is_object());
    // %2B gives the plus, %20 a blank, the three bytes E5 A5 BD one character, and the bare plus
    // another blank.
    EXPECT_EQ(posted["text"], "1+1 好 ok");
    const json home = get(timeline(1, 1), token);
    EXPECT_EQ(home["statuses"][0]["id"], posted["id"]);

    const std::string id = std::to_string(posted["id"].get<uint64_t>());
    // The comment is read back through the post's id, and it carries the post it belongs to as a
    // nested status.
    post("comments/create.json", "comment=first&id=" + id + "&cid=0&without_mention=1", token);
    const json comments = get("comments/show.json?id=" + id + "&count=20&page=1&since_id=0&max_id=0", token);
    ASSERT_EQ(comments["comments"].size(), 1u);
    EXPECT_EQ(comments["comments"][0]["text"], "first");
    EXPECT_EQ(comments["comments"][0]["status"]["id"], posted["id"]);

    // The four calls depend on their order. Creating a favourite twice gives 20704 and removing it
    // twice gives 20705, so each first call must really have changed the stored state.
    EXPECT_TRUE(post("favorites/create.json", "id=" + id, token)["status"]["favorited"]);
    EXPECT_EQ(post("favorites/create.json", "id=" + id, token, 400)["error_code"], 20704);
    post("favorites/destroy.json", "id=" + id, token);
    EXPECT_EQ(post("favorites/destroy.json", "id=" + id, token, 400)["error_code"], 20705);

    // Direct messages need the privileged token and show on both sides.
    const uint64_t other = server->userId("BobDev");
    EXPECT_EQ(
        post("direct_messages/new.json", "text=hi&uid=" + std::to_string(other), token, 403)["error_code"],
        10014);
    const json dm = post("direct_messages/new.json", "text=hi&uid=" + std::to_string(other), privileged);
    // The same message id must head the sender's sent list and, read with the other user's token,
    // the receiver's inbox.
    EXPECT_EQ(get("direct_messages/sent.json?count=1", privileged)["direct_messages"][0]["id"], dm["id"]);
    const std::string otherToken = server->issueToken(other, true);
    EXPECT_EQ(get("direct_messages.json?count=1", otherToken)["direct_messages"][0]["id"], dm["id"]);

    post("statuses/destroy.json", "id=" + id, token);
    // The deleted post was the newest, so it would be first again if the deletion had not worked.
    EXPECT_NE(get(timeline(1, 1), token)["statuses"][0]["id"], posted["id"]);
}

TEST_F(SandboxTest, PasswordGrantChecksEveryField) {
    const std::string id = server->privilegedClientId(), secret = server->privilegedClientSecret();
    // Posts the form without an Authorization header, since this request is how a client gets its
    // token.
    auto grant = [&](const std::string &form) {
        return client().Post("/oauth2/access_token", form, "application/x-www-form-urlencoded");
    };
    const std::string good = "client_id=" + id + "&client_secret=" + secret + "&grant_type=password";
    // Signs in with a mail address, whose @ must be encoded as %40. The refusals below use the
    // screen name instead, with the same password.
    auto res = grant(good + "&username=demo%40pliro.example&password=sandbox");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const json answer = json::parse(res->body);
    // The user id is text in this answer, whereas get_uid.json gives it as a number.
    EXPECT_EQ(answer["uid"], std::to_string(demo));
    EXPECT_TRUE(answer["expires_in"].is_number());
    EXPECT_TRUE(answer.contains("remind_in"));
    // The grant's token is the privileged one.
    get("direct_messages.json?count=5", answer["access_token"].get<std::string>());

    struct Case {
        std::string form;
        int code;
    };
    // Each form spoils a single field and keeps the others right, so the code points at that
    // field: 21325 for the password, 21324 for the client secret, 21328 for the grant type and
    // 21323 for a secret left out.
    const std::vector<Case> refusals = {
        {good + "&username=pliro_demo&password=wrong", 21325},
        {"client_id=" + id + "&client_secret=bad&grant_type=password&username=pliro_demo&password=sandbox",
         21324},
        {"client_id=" + id + "&client_secret=" + secret +
             "&grant_type=code&username=pliro_demo&password=sandbox",
         21328},
        {"client_id=" + id + "&grant_type=password&username=pliro_demo&password=sandbox", 21323},
    };
    for (const Case &c : refusals) {
        res = grant(c.form);
        ASSERT_TRUE(res);
        EXPECT_EQ(json::parse(res->body)["error_code"], c.code) << c.form;
    }
}

TEST_F(SandboxTest, SignInPageEndsInTheSchemeRedirect) {
    auto page = client().Get("/_auth/new.php");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<form"), std::string::npos);
    auto done = client().Post("/_auth/new.php", "username=pliro_demo&password=sandbox",
                              "application/x-www-form-urlencoded");
    ASSERT_TRUE(done);
    // The client stops at the redirect, so the test can read its target. The target uses the
    // program's own scheme, which an HTTP client could not fetch.
    EXPECT_EQ(done->status, 302);
    const std::string location = done->get_header_value("Location");
    std::smatch m;
    // The first group is the token and the second the user id. The whole location has to match, so
    // no state may appear when none was sent.
    ASSERT_TRUE(std::regex_match(
        location, m, std::regex("pliromac://done\\?access_token=([^&]+)&uid=(\\d+)&expires_in=\\d+")))
        << location;
    EXPECT_EQ(m[2].str(), std::to_string(demo));
    // Using the token from the redirect proves that it is a working one and belongs to the user
    // who signed in.
    EXPECT_EQ(get("account/get_uid.json", m[1].str())["uid"], demo);
    // The ordinary token of the page is refused where the privileged one is needed.
    EXPECT_EQ(get("search/statuses.json?q=Qt", m[1].str(), 403)["error_code"], 10014);

    // A state travels through the form into the redirect, whose body links to it too.
    auto withState = client().Get("/_auth/new.php?state=00ff");
    ASSERT_TRUE(withState);
    // The page puts the state into a form field, so a browser would send it back with the name and
    // password; the next request does that by hand.
    EXPECT_NE(withState->body.find("name=\"state\" value=\"00ff\""), std::string::npos);
    auto echoed = client().Post("/_auth/new.php", "username=pliro_demo&password=sandbox&state=00ff",
                                "application/x-www-form-urlencoded");
    ASSERT_TRUE(echoed);
    const std::string echoedLocation = echoed->get_header_value("Location");
    // The pattern ends with $, so the state has to be the last parameter and arrive unchanged.
    EXPECT_TRUE(std::regex_search(echoedLocation, std::regex("&state=00ff$"))) << echoedLocation;
    EXPECT_NE(echoed->body.find("<a href=\""), std::string::npos);
}

TEST_F(SandboxTest, InjectedAnswersAndTheRequestLog) {
    sandbox::Answer created;
    created.status = 201;
    created.setCookie = "session=1; Path=/";
    // An injected answer overrides just the members that were set. This one has a status and a
    // cookie, so the endpoint still runs and supplies its own body.
    server->setNextAnswers(created);
    auto res = client().Get("/2/account/get_uid.json", auth(token));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201);
    EXPECT_EQ(json::parse(res->body)["uid"], demo); // the normal body is kept
    EXPECT_EQ(res->get_header_value("Set-Cookie"), "session=1; Path=/");

    sandbox::Answer html;
    html.body = "<html>portal</html>";
    html.contentType = "text/html";
    html.path = "users/show.json"; // only this endpoint
    server->setNextAnswers(html);
    // The waiting answer is meant for another path, so this request passes untouched and does not
    // use it up.
    EXPECT_EQ(client().Get("/2/account/get_uid.json", auth(token))->status, 200);
    res = client().Get("/2/users/show.json?uid=1", auth(token));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "<html>portal</html>");
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html");

    sandbox::Answer dropped;
    dropped.drop = true;
    server->setNextAnswers(dropped);
    // The connection ends without a response, so the client has no result at all, not even a
    // status.
    EXPECT_FALSE(client().Get("/2/account/get_uid.json", auth(token)));
    EXPECT_TRUE(client().Get("/2/account/get_uid.json", auth(token))); // only the next one

    sandbox::Answer slow;
    slow.delayMs = 60000; // far beyond the client's patience; stop() ends the wait
    server->setNextAnswers(slow);
    httplib::Client impatient("127.0.0.1", server->port());
    // The arguments are seconds and microseconds, so this client gives up after 0.2 seconds, while
    // the answer is held back for 60.
    impatient.set_read_timeout(0, 200000);
    EXPECT_FALSE(impatient.Get("/2/account/get_uid.json", auth(token)));

    sandbox::Answer away;
    // The second origin serves the same API and accepts the same token. The redirect is not
    // followed here; the target is asked separately to show that it answers.
    away.redirect = server->otherOrigin() + "/2/account/get_uid.json";
    server->setNextAnswers(away);
    res = client().Get("/2/account/get_uid.json", auth(token));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 302);
    httplib::Client otherClient(server->otherOrigin());
    EXPECT_EQ(otherClient.Get("/2/account/get_uid.json", auth(token))->status, 200);

    // Empties the log, so that the count below covers the upload alone.
    server->clearRequests();
    // The members are name, content, file name and content type; an empty file name makes an
    // ordinary field. Multipart values are not form-decoded, so the plus in "a+b" must stay a
    // plus.
    httplib::MultipartFormDataItems items = {{"status", "a+b", "", ""}, {"pic", "GIF89a...", "pic", ""}};
    client().Post("/2/statuses/upload.json?x=1&x=2", auth(token), items);
    const auto log = server->requestsTo("statuses/upload.json");
    ASSERT_EQ(log.size(), 1u);
    const sandbox::RecordedRequest &r = log[0];
    EXPECT_EQ(r.method, "POST");
    // A repeated query key keeps all its values, in the order sent.
    EXPECT_EQ(r.queryValues("x"), (std::vector<std::string>{"1", "2"}));
    // The header was sent as "Authorization", so the lookup must not depend on case.
    EXPECT_EQ(r.header("authorization"), "OAuth2 " + token);
    EXPECT_EQ(r.formValue("status"), "a+b");
    const sandbox::RecordedPart *pic = r.part("pic");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->filename, "pic");
    EXPECT_EQ(pic->data, "GIF89a...");
    ASSERT_FALSE(pic->headers.empty());
    // A part's own headers are kept as name and value pairs in their order of arrival.
    EXPECT_EQ(pic->headers[0].first, "Content-Disposition");
}

// A cut-off transfer: the full length announced, part of the body, then the close;
// and the fault log names each answer that met a request.
TEST_F(SandboxTest, TruncatedBodiesAndTheFaultLog) {
    sandbox::Answer cut;
    cut.truncateAt = 10;
    // The end of the path is enough to select the endpoint, while the log further down records the
    // full path.
    cut.path = "get_uid.json";
    server->setNextAnswers(cut);
    QByteArray seen;
    // The receiver collects bytes as they come in. The request as a whole fails, so the part that
    // did arrive could not be read from the result.
    auto res = client().Get("/2/account/get_uid.json", auth(token), [&](const char *data, size_t n) {
        seen.append(data, qsizetype(n));
        return true;
    });
    EXPECT_FALSE(res); // the client reads fewer bytes than announced
    EXPECT_EQ(seen.size(), 10);
    // Ten bytes reach past the opening brace and the "uid" key, which shows that the real body was
    // cut and not replaced.
    EXPECT_TRUE(seen.startsWith("{\"uid\""));
    EXPECT_EQ(get("account/get_uid.json", token)["uid"], demo); // only the next one

    sandbox::Answer failing;
    failing.status = 502;
    failing.path = "users/show.json";
    server->setNextAnswers(failing);
    EXPECT_EQ(client().Get("/2/users/show.json?uid=1", auth(token))->status, 502);
    const auto applied = server->appliedAnswers();
    // Three requests were made but two are listed: the plain one in between met no injected
    // answer. The order is that of the requests, so the cut transfer is first and the 502 second.
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].path, "/2/account/get_uid.json");
    EXPECT_EQ(applied[0].answer.truncateAt, 10);
    EXPECT_EQ(applied[1].method, "GET");
    EXPECT_EQ(applied[1].answer.status, 502);
    const json log = json::parse(client().Get("/_sandbox/answers/applied")->body);
    ASSERT_EQ(log["applied"].size(), 2u);
    EXPECT_EQ(log["applied"][1]["path"], "/2/users/show.json");
    // Reset also empties the log of applied answers.
    server->reset();
    EXPECT_TRUE(server->appliedAnswers().empty());

    // A user's tokens expired from C++, as tokens/expire with {"uid"} does; a token
    // issued afterwards works, even within the same second.
    server->expireUserTokens(demo);
    res = client().Get("/2/account/get_uid.json", auth(token));
    ASSERT_TRUE(res);
    // The code is 21327 and not the 21332 of an unknown token, so the server still knows this
    // token after the reset.
    EXPECT_EQ(json::parse(res->body)["error_code"], 21327);
    EXPECT_EQ(get("account/get_uid.json", server->issueToken(demo))["uid"], demo);
}

TEST_F(SandboxTest, ControlSurfaceOverHttp) {
    auto c = client();
    // The control interface takes the answer's members as JSON, here with the same path ending
    // that the C++ calls use.
    ASSERT_EQ(c.Post("/_sandbox/answers", R"({"status": 503, "body": "busy", "path": "get_uid.json"})",
                     "application/json")
                  ->status,
              200);
    EXPECT_EQ(c.Get("/2/account/get_uid.json", auth(token))->status, 503);

    auto issued = c.Post("/_sandbox/tokens", json{{"uid", demo}}.dump(), "application/json");
    const std::string fresh = json::parse(issued->body)["access_token"];
    EXPECT_EQ(get("account/get_uid.json", fresh)["uid"], demo);

    const json log = json::parse(c.Get("/_sandbox/requests?path=get_uid.json")->body);
    // Two requests reached this endpoint: the one answered with 503 and the one with the new
    // token. A request met by an injected answer is therefore logged as well.
    ASSERT_EQ(log["requests"].size(), 2u);
    EXPECT_EQ(log["requests"][0]["path"], "/2/account/get_uid.json");

    const json posted = post("statuses/update.json", "status=gone+soon", token);
    c.Post("/_sandbox/reset", "", "application/json");
    // The reset takes back the post but not the token, which still reads the timeline afterwards.
    EXPECT_NE(get(timeline(1, 1), token)["statuses"][0]["id"], posted["id"]);

    const json settings = json::parse(c.Get("/_sandbox/settings")->body);
    EXPECT_EQ(settings["apiRoot"], server->apiRoot());
    EXPECT_EQ(settings["superpowerClientId"], server->privilegedClientId());
}

TEST_F(SandboxTest, ExpiringAUsersTokensOverHttpLeavesOtherUsersAlone) {
    auto c = client();
    const uint64_t alice = server->userId("Alice_Chen");
    const std::string theirs = server->issueToken(alice);
    // Naming a user expires all the tokens this test holds for them, the ordinary and the
    // privileged one, and the answer repeats what was asked.
    auto res = c.Post("/_sandbox/tokens/expire", json{{"uid", demo}}.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(json::parse(res->body), (json{{"uid", demo}}));
    EXPECT_EQ(get("account/get_uid.json", token, 400)["error_code"], 21327);
    EXPECT_EQ(get("account/get_uid.json", privileged, 400)["error_code"], 21327);
    EXPECT_EQ(get("account/get_uid.json", theirs)["uid"], alice);
    // A user the stand-in does not know is refused.
    res = c.Post("/_sandbox/tokens/expire", json{{"uid", 999999999}}.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_NE(res->status, 200);
    // Naming a token expires that one. Alice's was accepted a moment ago, so the refusal below
    // comes from this call.
    res = c.Post("/_sandbox/tokens/expire", json{{"token", theirs}}.dump(), "application/json");
    EXPECT_EQ(json::parse(res->body), (json{{"token", theirs}}));
    EXPECT_EQ(get("account/get_uid.json", theirs, 400)["error_code"], 21327);
}

// A user of any name, for hostile names: served whole, and found by the demo's timelines.
TEST_F(SandboxTest, AddedUserKeepsItsWholeName) {
    auto c = client();
    // 65536 characters, long enough to show up a limit or a cut anywhere between storing the name
    // and serving it.
    const std::string name(65536, 'W');
    // followed_by makes the demo user follow the new one, which brings the new user's posts into
    // the demo's home timeline.
    auto res = c.Post("/_sandbox/users", json{{"screen_name", name}, {"followed_by", demo}}.dump(),
                      "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const uint64_t id = json::parse(res->body)["id"];
    const json shown = get("users/show.json?uid=" + std::to_string(id), token);
    EXPECT_EQ(shown["screen_name"], name);
    EXPECT_EQ(shown["name"], name);
    // One post serves both checks below: the home timeline has it because of the follow, the
    // mentions list because of the name in its text.
    server->addStatus(id, "hello @pliro_demo");
    EXPECT_EQ(get(timeline(1, 1), token)["statuses"][0]["user"]["screen_name"], name);
    EXPECT_EQ(get("statuses/mentions.json?count=1", token)["statuses"][0]["user"]["id"], id);
    // A taken or empty name, or an unknown user to follow, is refused.
    for (const json &bad : {json{{"screen_name", name}}, json{{"screen_name", ""}},
                            json{{"screen_name", "fresh"}, {"follows", 999999999}}}) {
        // The first name is taken by now and the second is empty. The third is free, so its
        // refusal can come only from the unknown user it wants to follow.
        res = c.Post("/_sandbox/users", bad.dump(), "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << bad.dump();
    }
}

// Every endpoint of the catalogue answers with its root member.
TEST_F(SandboxTest, CatalogueReadsAnswerWithTheirRootKeys) {
    std::string sid, cid;
    // Keeps the last comment and the post it belongs to, so the comment endpoints below are asked
    // about a post that does have one. The ids are copied out as text, ready for the paths.
    server->inspect([&](const sandbox::Store &store) {
        for (const auto &[id, c] : store.comments) {
            cid = std::to_string(id);
            sid = std::to_string(c.statusId);
        }
    });
    std::string listId;
    server->inspect([&](const sandbox::Store &store) {
        for (const auto &g : store.groups) {
            // The list has to be the demo user's own, because the timeline below is read with that
            // user's token.
            if (g.ownerId == demo) listId = std::to_string(g.id);
        }
    });
    // The paging text begins with "&", so it needs a parameter before it; paths that have none of
    // their own start with "x=1".
    const std::string me = std::to_string(demo), paging = "&since_id=0&max_id=0&count=20&page=1";
    const std::vector<std::pair<std::string, std::string>> reads = {
        {"statuses/mentions.json?x=1" + paging, "statuses"},
        {"comments/mentions.json?x=1" + paging, "comments"},
        {"comments/timeline.json?x=1" + paging, "comments"},
        {"comments/to_me.json?x=1" + paging, "comments"},
        {"comments/by_me.json?x=1" + paging, "comments"},
        {"statuses/user_timeline.json?screen_name=BobDev" + paging, "statuses"},
        {"statuses/user_timeline.json?user_id=" + me + paging, "statuses"},
        {"comments/show.json?id=" + sid + paging, "comments"},
        {"statuses/comments.json?id=" + sid + paging, "comments"},
        {"statuses/repost_timeline.json?id=" + sid + paging, "reposts"},
        {"favorites.json?page=1&count=20", "favorites"},
        {"search/topics.json?q=%E6%97%85%E8%A1%8C" + paging, "statuses"},
        {"trends/hourly.json", "trends"},
        {"friendships/groups.json", "lists"},
        {"friendships/groups/timeline.json?list_id=" + listId + paging, "statuses"},
        {"statuses/bilateral_timeline.json?feature=1" + paging, "statuses"},
        {"users/show.json?uid=" + me, "screen_name"},
        {"users/show.json?screen_name=BobDev", "screen_name"},
        {"friendships/show.json?source_id=" + me + "&target_id=" + std::to_string(server->userId("BobDev")),
         "target"},
        {"friendships/followers.json?uid=" + me + "&cursor=0&count=200", "users"},
        {"friendships/friends.json?uid=" + me + "&cursor=0&count=200", "users"},
        {"friendships/friends/bilateral.json?uid=" + me + "&count=200&page=1", "users"},
        {"remind/unread_count.json?uid=" + me, "mention_status"},
        {"short_url/expand.json?url_short=http%3A%2F%2Ft.pliro.example%2Fnone", "urls"},
    };
    for (const auto &[path, root] : reads) {
        // get() also checks for status 200, so an endpoint fails here on a refusal as well as on a
        // missing member.
        const json answer = get(path, token);
        EXPECT_TRUE(answer.is_object() && answer.contains(root)) << path;
    }
    const std::vector<std::pair<std::string, std::string>> privilegedReads = {
        {"attitudes/show.json?id=" + sid + "&count=20&page=1", "attitudes"},
        {"search/statuses.json?q=Qt&count=10", "statuses"},
        {"search/users.json?q=a&page=0&count=20", "users"},
        {"direct_messages/conversation.json?uid=" + std::to_string(server->userId("BobDev")),
         "direct_messages"},
        {"direct_messages/user_list.json?count=20", "user_list"},
    };
    for (const auto &[path, root] : privilegedReads) {
        const json answer = get(path, privileged);
        EXPECT_TRUE(answer.is_object() && answer.contains(root)) << path;
    }
    // These two answer with a bare array, so there is no member name to look for.
    EXPECT_TRUE(get("comments/show_batch.json?cids=" + cid, token).is_array());
    EXPECT_TRUE(get("search/suggestions/at_users.json?q=b&type=0", token).is_array());
}

TEST_F(SandboxTest, RefusalsTheAccountsRelyOn) {
    const uint64_t bob = server->userId("BobDev");
    const std::string form = "uid=" + std::to_string(bob);
    // Follow state: the demo user follows Bob in the seed.
    EXPECT_EQ(post("friendships/create.json", form, token, 400)["error_code"], 20506);
    EXPECT_FALSE(post("friendships/destroy.json", form, token)["following"]);
    EXPECT_EQ(post("friendships/destroy.json", form, token, 400)["error_code"], 20522);
    EXPECT_TRUE(post("friendships/create.json", form, token)["following"]);

    // Forbids lists for this one user, so the refusal does not depend on the token used.
    server->setListsForbidden(demo, true);
    EXPECT_EQ(get("friendships/groups.json", token, 403)["error_code"], 21330);

    // Four different mistakes with four codes: a count that is not a number, a post without its
    // text, a GET where a POST is needed, and an unknown path, which alone gives 404.
    EXPECT_EQ(get("statuses/friends_timeline.json?count=abc", token, 400)["error_code"], 10017);
    EXPECT_EQ(post("statuses/update.json", "lat=1", token, 400)["error_code"], 10016);
    EXPECT_EQ(get("statuses/update.json", token, 400)["error_code"], 10021);
    EXPECT_EQ(get("no/such.json", token, 404)["error_code"], 10020);
}

TEST_F(SandboxTest, UploadsRemindersAndPictures) {
    // Twelve bytes: the eight-byte PNG signature and four dots. This is no complete picture, yet
    // the upload is accepted.
    httplib::MultipartFormDataItems png = {{"pic", std::string("\x89PNG\r\n\x1a\n....", 12), "pic", ""}};
    auto res = client().Post("/2/statuses/upload_pic.json", auth(privileged), png);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    const std::string picId = json::parse(res->body)["pic_id"];
    // The same picture id is given twice, separated by a comma, and must produce two entries. The
    // upload used the privileged token, the post the ordinary one.
    const json posted =
        post("statuses/upload_url_text.json", "status=two&pic_id=" + picId + "," + picId, token);
    ASSERT_EQ(posted["pic_urls"].size(), 2u);
    const std::string url = posted["pic_urls"][0]["thumbnail_pic"];
    // The address in the answer is absolute, while the client wants a path, so the server's base
    // is cut off the front.
    auto picture = client().Get(url.substr(server->baseUrl().size()).c_str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->body.substr(0, 4), "\x89PNG");

    // The seeded animated picture and an avatar.
    EXPECT_EQ(client().Get("/pictures/large/anim01.gif")->body.substr(0, 6), "GIF89a");
    const json me = get("users/show.json?uid=" + std::to_string(demo), token);
    const std::string avatar = me["profile_image_url"];
    EXPECT_EQ(client().Get(avatar.substr(server->baseUrl().size()).c_str())->get_header_value("Content-Type"),
              "image/png");

    // A mention by someone else raises the counter; the reset clears it.
    const std::string unread = "remind/unread_count.json?uid=" + std::to_string(demo);
    // Read first and compared by difference, because the seeded data may already contain mentions.
    const int64_t before = get(unread, token)["mention_status"];
    server->addStatus(server->userId("BobDev"), "hello @pliro_demo");
    EXPECT_EQ(get(unread, token)["mention_status"], before + 1);
    post("remind/set_count.json", "type=mention_status", token);
    EXPECT_EQ(get(unread, token)["mention_status"], 0);

    const std::string link = "http%3A%2F%2Ft.pliro.example%2F";
    std::string known;
    // Takes a short link the store really holds, so the store must not be empty. It goes into a
    // query below and is percent-encoded there.
    server->inspect([&](const sandbox::Store &store) { known = store.shortUrls.begin()->first; });
    const json expanded = get("short_url/expand.json?url_short=" + sandbox::Codec::percentEncode(known) +
                                  "&url_short=" + link + "none",
                              token);
    // The parameter is repeated, and the answers come in the order asked. An unknown link still
    // gets its entry, with a result of false, so the two lists stay aligned.
    ASSERT_EQ(expanded["urls"].size(), 2u);
    EXPECT_EQ(expanded["urls"][0]["url_short"], known);
    EXPECT_TRUE(expanded["urls"][0]["result"]);
    EXPECT_FALSE(expanded["urls"][0]["url_long"].get<std::string>().empty());
    EXPECT_FALSE(expanded["urls"][1]["result"]);
}

// The generator writes its pictures by hand; a real decoder must read them.
TEST_F(SandboxTest, SeededPicturesDecode) {
    std::map<std::string, std::string> pictures;
    server->inspect([&](const sandbox::Store &store) {
        // The bytes are copied out inside the callback, and decoding happens after inspect() has
        // returned.
        for (const auto &[path, p] : store.pictures)
            pictures[path] = p.bytes;
    });
    ASSERT_GT(pictures.size(), 40u);
    for (const auto &[path, bytes] : pictures) {
        QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        // The reader works on the buffer and the buffer on the byte array, so both are declared
        // before it and outlive it.
        QImageReader reader(&buffer);
        const QImage first = reader.read();
        EXPECT_FALSE(first.isNull()) << path << ": " << reader.errorString().toStdString();
        if (path.find(".gif") != std::string::npos) {
            EXPECT_EQ(reader.imageCount(), 3) << path;
            EXPECT_EQ(reader.loopCount(), -1) << path; // forever
            // Samples the first frame at two places eight pixels apart, which have to differ in
            // colour, so a picture that decodes to a single flat colour fails.
            EXPECT_EQ(first.pixelColor(0, 0), QColor(230, 80, 60)) << path;
            EXPECT_EQ(first.pixelColor(8, 0), QColor(60, 120, 230)) << path;
            // Starts at 1 because the first frame has been read above; two more reads bring it to
            // 3. Reading to the end proves that the later frames decode too, which imageCount()
            // alone would not.
            int frames = 1;
            for (; reader.canRead(); ++frames)
                EXPECT_FALSE(reader.read().isNull()) << path;
            EXPECT_EQ(frames, 3) << path;
        }
    }
}

} // namespace
