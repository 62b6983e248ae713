/*
 * Drives PliroHTTPRequest over real connections to the sandbox server. A test configures a
 * request, starts it and waits for its single delivery, which holds either a JSON answer or a
 * PliroRequestError. The server's record then shows what was sent. Canned answers, queued with
 * setNextAnswers before the start, provide failures such as delays, redirects, dropped connections
 * and bodies that are too large. The clock and the maximum answer size are set for the whole
 * program, so tests that change them put them back.
 */
#include "PliroHTTPRequest.h"
#include "PliroAPI.h"

#include "Clock.h"
#include "NetworkReadFaults.h"
#include "NotificationCenter.h"
#include "PliroHTTPResponse.h"
#include "PliroJSONAnswer.h"
#include "PliroRequestError.h"
#include "ServiceTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

using namespace servicetest;
using foundation::Box;

namespace {

class HTTPRequestTest : public LiveService {
protected:
    // Creates the request without starting it, for tests that act between the two steps or need
    // the request object afterwards.
    PliroHTTPRequestRef makeRequest(const std::string &pathFromBase,
                                    const std::shared_ptr<Delivery> &delivery) {
        auto request = PliroHTTPRequest::requestWithURL(QUrl(url(pathFromBase)));
        request->setResponseCallback(recordingCallback(delivery));
        return request;
    }
    // Starts the request and waits for its one delivery.
    std::shared_ptr<Delivery> run(const std::string &pathFromBase,
                                  const std::function<void(PliroHTTPRequest &)> &configure = {}) {
        // The whole life of one call: the optional block configures the request before it starts,
        // and the delivery is returned for inspection. The extra spin gives a second callback time
        // to appear, so every test that uses this helper also checks that there was just one.
        auto delivery = std::make_shared<Delivery>();
        auto request = makeRequest(pathFromBase, delivery);
        if (configure) configure(*request);
        request->startRequest();
        EXPECT_TRUE(waitFor([&] { return delivery->count() > 0; }));
        spin();
        EXPECT_EQ(delivery->count(), 1u);
        return delivery;
    }
    // Issues a new token at each call. A test that compares tokens must keep the one it received.
    QString token() { return q(server.issueToken(server.demoUserId())); }
};

QJsonValue json(const foundation::ObjectRef &result) {
    return PliroAPI::jsonValue(result);
}

// A canned answer for requests to this path. The remaining fields keep their defaults until a test
// sets them.
sandbox::Answer answerWith(const std::string &path, int status, std::string body, std::string contentType) {
    sandbox::Answer a;
    a.path = path;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
}

// Well-formed JSON, so only the bound can refuse it; letters in no order, so the
// network layer's own check of compressed answers lets it through.
std::string answerOf(size_t textBytes) {
    // Fills the text with a fixed pseudo-random sequence, so every run sends the same bytes. The
    // frame around the text adds 33 bytes to the requested size.
    std::string text(textBytes, 'x');
    uint32_t state = 12345;
    for (char &c : text) {
        // The product wraps at 32 bits, which is well defined for an unsigned type.
        state = state * 1664525u + 1013904223u;
        // Takes the top eight bits of the state modulo 26. The first state is 87628868, whose top
        // bits are 5, so the text begins with "f".
        c = char('a' + (state >> 24) % 26);
    }
    return R"({"statuses":[{"id":1,"text":")" + text + R"("}]})";
}

} // namespace

TEST_F(HTTPRequestTest, ParametersGoIntoTheQueryForGetAndIntoAFormBodyForPost) {
    // Contains the characters that break a careless encoding: plus, equals, ampersand, percent,
    // spaces and letters outside ASCII. An unescaped "&" would split the value and a bare "+"
    // would come back as a space.
    const QString status = QStringLiteral("1+1=2 & 你好 100%");
    for (const char *method : {"GET", "POST"}) {
        SCOPED_TRACE(method);
        server.clearRequests();
        const QString tok = token();
        run("/2/statuses/friends_timeline.json", [&](PliroHTTPRequest &r) {
            r.setMethod(method);
            r.setOAuth2Token(tok);
            // The name "page" comes twice on purpose. Both values have to arrive, so parameters
            // must not be kept in a map.
            r.setParameters({{"count", "20"}, {"page", "1"}, {"status", status}, {"page", "2"}});
        });
        const auto received = server.requestsTo("friends_timeline.json");
        ASSERT_EQ(received.size(), 1u);
        const auto &r = received[0];
        EXPECT_EQ(r.method, method);
        EXPECT_EQ(r.header("Authorization").value_or(""), "OAuth2 " + s(tok));
        const sandbox::Pairs expected = {
            {"count", "20"}, {"page", "1"}, {"status", s(status)}, {"page", "2"}};
        // The parameters may appear in one place only: a GET has an empty body, and a POST an
        // empty query.
        if (std::string(method) == "GET") {
            EXPECT_EQ(r.queryItems, expected);
            EXPECT_TRUE(r.body.empty());
        } else {
            EXPECT_EQ(r.form, expected);
            EXPECT_TRUE(r.query.empty());
            // With the position 0, rfind tests for a prefix, so a charset after the media type is
            // accepted.
            EXPECT_EQ(r.contentType.rfind("application/x-www-form-urlencoded", 0), 0u) << r.contentType;
        }
    }
}

TEST_F(HTTPRequestTest, AnswerOfTheServiceArrivesAsJSON) {
    const QString tok = token();
    const auto delivery = run("/2/account/get_uid.json", [&](PliroHTTPRequest &r) { r.setOAuth2Token(tok); });
    EXPECT_EQ(json(delivery->last())[QStringLiteral("uid")].toVariant().toULongLong(), server.demoUserId());
}

// A missing token does not stop the request. It goes out without the header and leaves the refusal
// to the service.
TEST_F(HTTPRequestTest, WithoutATokenNoAuthorizationHeaderIsSent) {
    const auto delivery = run("/2/account/get_uid.json");
    const auto received = server.requestsTo("get_uid.json");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FALSE(received[0].header("Authorization").has_value());
    // The service refuses it; the refusal arrives as its error.
    auto error = delivery->lastAs<PliroRequestError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 21301);
}

// Parameters and files share one multipart body: "status" arrives as a form field, "pic" as a file
// part with a single header.
TEST_F(HTTPRequestTest, MultipartPartsCarryOnlyTheirDisposition) {
    // Starts with a byte above 127 and contains line ends, so treating the data as text would
    // change it.
    const QByteArray picture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, 'x');
    run("/2/statuses/upload.json", [&](PliroHTTPRequest &r) {
        r.setMethod("POST");
        r.setOAuth2Token(token());
        r.setParameters({{"status", "a+b"}});
        // The second entry has null data. It is expected to be left out, not sent as an empty
        // part.
        r.setMultiparts(PliroHTTPRequest::Multiparts{{"pic", picture}, {"skipped", QByteArray()}});
    });
    const auto received = server.requestsTo("upload.json");
    ASSERT_EQ(received.size(), 1u);
    const auto &r = received[0];
    EXPECT_EQ(r.contentType.rfind("multipart/form-data", 0), 0u) << r.contentType;
    EXPECT_EQ(r.form, (sandbox::Pairs{{"status", "a+b"}}));
    // The two parts are the "status" field and the picture.
    ASSERT_EQ(r.parts.size(), 2u);
    const sandbox::RecordedPart *pic = r.part("pic");
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->filename, "pic");
    EXPECT_EQ(pic->data, picture.toStdString());
    ASSERT_EQ(pic->headers.size(), 1u);
    // The part's name is used as its file name too.
    EXPECT_EQ(pic->headers[0].second, "form-data; name=\"pic\"; filename=\"pic\"");
    EXPECT_FALSE(r.part("skipped"));
}

// Fixes where the line between success and failure lies, and which code a failure carries.
TEST_F(HTTPRequestTest, OnlyStatus200WithReadableJSONIsASuccess) {
    struct Case {
        int status;
        std::string body;
        std::string contentType;
        bool success;
        // The code expected in the error. It is the service's own error_code where a body with
        // another status than 200 contains one, otherwise the HTTP status. Rows that succeed do
        // not use it.
        int64_t code;
    };
    // A success needs three things together: status 200, an accepted content type and a body that
    // parses. The same body {"a":1} passes as text/plain and fails as image/png. A 201 is a
    // failure although it is in the 2xx range, with the code 201 for {"id":1} and 20019 when the
    // body names that error.
    const Case cases[] = {
        {200, R"({"a":1})", "text/html", true, 0},
        {200, R"([1,2])", "application/json; charset=utf-8", true, 0},
        {200, R"({"a":1})", "text/javascript", true, 0},
        {200, R"({"a":1})", "text/plain", true, 0},
        {200, R"({"a":1})", "text/json", true, 0},
        {200, R"({"a":1})", "image/png", false, 200},
        // A portal's page must not pass for an answer, nor have its text read as an error body.
        {200, "<html>error=20019:signed out&error_code=21327</html>", "text/html", false, 200},
        {200, "", "application/json", false, 200},
        {201, R"({"id":1})", "application/json", false, 201},
        {201, R"({"error":"repeated","error_code":20019})", "application/json", false, 20019},
        {502, "<html>bad gateway</html>", "text/html", false, 502},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.contentType + " " + std::to_string(c.status) + " " + c.body);
        server.setNextAnswers(answerWith("get_uid.json", c.status, c.body, c.contentType));
        const auto delivery = run("/2/account/get_uid.json");
        const auto error = delivery->lastAs<PliroRequestError>();
        if (c.success) {
            EXPECT_FALSE(error);
            // Checks the shape of the answer: an array has to stay an array and an object must not
            // turn into one.
            EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(c.body)).isArray(),
                      json(delivery->last()).isArray());
            EXPECT_FALSE(json(delivery->last()).isUndefined());
        } else {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), c.code);
        }
    }
}

// The code of such an error is 200, which explains nothing, so a text has to give the reason.
TEST_F(HTTPRequestTest, UnreadableAnswerNamesItsReason) {
    server.setNextAnswers(answerWith("get_uid.json", 200, "<html>Sign in to the Wi-Fi</html>", "text/html"));
    const auto error = run("/2/account/get_uid.json")->lastAs<PliroRequestError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), PliroRequestError::kDomain);
    EXPECT_FALSE(error->errorString().isEmpty());
    EXPECT_EQ(error->errorDetailCode(), 0);
}

TEST_F(HTTPRequestTest, TimeOutCallsBackOnceWithCode0) {
    // Installed before the request exists, so that its time-out runs on the clock that the test
    // moves.
    auto clock = foundation::VirtualClock::installNew();
    sandbox::Answer slow;
    slow.path = "get_uid.json";
    slow.delayMs = 60000;
    server.setNextAnswers(slow);

    auto delivery = std::make_shared<Delivery>();
    auto request = makeRequest("/2/account/get_uid.json", delivery);
    request->startRequest();
    // Time is moved only after the server has the request, so the time-out hits a call that is
    // waiting for its answer.
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo("get_uid.json").empty(); }));
    // Half a second before the limit nothing may happen. The next step leads to 60.5 seconds,
    // which places the time-out between these two points.
    clock->advance(59.5);
    spin();
    EXPECT_EQ(delivery->count(), 0u);
    EXPECT_TRUE(request->isRunning());

    clock->advance(1.0);
    ASSERT_TRUE(waitFor([&] { return delivery->count() > 0; }));
    // Moves far beyond the limit to show that no timer is left that would call back again.
    clock->advance(120);
    spin();
    EXPECT_EQ(delivery->count(), 1u);
    auto error = delivery->lastAs<PliroRequestError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 0);
    // A time-out has no text of its own. The null string and the code 0 are all that a caller gets
    // to tell it by.
    EXPECT_TRUE(error->errorString().isNull());
    EXPECT_FALSE(request->isRunning());
    // Takes the virtual clock out again, since it applies to the whole program.
    foundation::Clock::install(nullptr);
}

// A cancelled call still owes its caller an answer. It comes once, as an error, and after
// cancelRequest has returned, so a caller is not re-entered while it cancels.
TEST_F(HTTPRequestTest, CancelCallsBackOnceWithCode0OnALaterTurn) {
    sandbox::Answer slow;
    slow.path = "get_uid.json";
    slow.delayMs = 60000;
    server.setNextAnswers(slow);

    auto delivery = std::make_shared<Delivery>();
    auto request = makeRequest("/2/account/get_uid.json", delivery);
    request->startRequest();
    ASSERT_TRUE(waitFor([&] { return !server.requestsTo("get_uid.json").empty(); }));
    request->cancelRequest();
    EXPECT_EQ(delivery->count(), 0u) << "a cancel must not call back from inside cancelRequest";
    ASSERT_TRUE(waitFor([&] { return delivery->count() > 0; }));
    // Cancelling a finished request must have no effect, in particular no second callback.
    request->cancelRequest();
    spin();
    EXPECT_EQ(delivery->count(), 1u);
    auto error = delivery->lastAs<PliroRequestError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 0);
}

// Six connections to a host at most: with all of them busy, a request made in an
// urgent scope goes out before one that was waiting already.
TEST_F(HTTPRequestTest, AnUrgentRequestGoesOutAheadOfThoseWaitingForAConnection) {
    sandbox::Answer slow;
    slow.path = "get_uid.json";
    slow.delayMs = 60000;
    // One slow answer for each of the six connections.
    slow.count = 6;
    server.setNextAnswers(slow);
    std::vector<PliroHTTPRequestRef> busy;
    for (int i = 0; i < 6; ++i) {
        busy.push_back(makeRequest("/2/account/get_uid.json", std::make_shared<Delivery>()));
        busy.back()->startRequest();
    }
    // Waits until the server has seen all six, so every connection is really taken when the next
    // requests start.
    ASSERT_TRUE(waitFor([&] { return server.requestsTo("get_uid.json").size() == 6; }));

    auto waiting = std::make_shared<Delivery>(), urgentDelivery = std::make_shared<Delivery>();
    auto background = makeRequest("/2/statuses/mentions.json", waiting);
    // Started first, so in plain order of arrival it would also go out first.
    background->startRequest();
    PliroHTTPRequestRef urgent;
    {
        // The scope marks requests that are created inside it. The request is started after the
        // scope has ended and is urgent all the same.
        PliroHTTPRequest::UrgentScope scope;
        urgent = makeRequest("/2/statuses/friends_timeline.json", urgentDelivery);
    }
    EXPECT_TRUE(urgent->isUrgent());
    EXPECT_FALSE(background->isUrgent());
    urgent->startRequest();
    // Lets both requests settle in the queue before a connection comes free, so their order is
    // decided by priority and not by timing.
    spin();

    // One connection comes free: the urgent request takes it.
    busy[0]->cancelRequest();
    ASSERT_TRUE(waitFor([&] { return urgentDelivery->count() > 0; }));
    // Frees the other connections so that the waiting request can finish. The first one is
    // cancelled a second time here, which does nothing.
    for (auto &request : busy)
        request->cancelRequest();
    ASSERT_TRUE(waitFor([&] { return waiting->count() > 0; }));
    std::vector<std::string> order;
    // Leaves out the six blocking calls, so that just the two competing requests are compared.
    for (const auto &r : server.requests())
        if (r.path.find("get_uid") == std::string::npos) order.push_back(r.path);
    EXPECT_EQ(order,
              (std::vector<std::string>{"/2/statuses/friends_timeline.json", "/2/statuses/mentions.json"}));
}

TEST_F(HTTPRequestTest, DroppedConnectionIsCode0) {
    sandbox::Answer drop;
    drop.path = "get_uid.json";
    drop.drop = true;
    // The network layer tries a dropped request again on a fresh connection.
    drop.count = 5;
    server.setNextAnswers(drop);
    auto error = run("/2/account/get_uid.json")->lastAs<PliroRequestError>();
    ASSERT_TRUE(error);
    // No status line ever arrived, so there is no HTTP status to report.
    EXPECT_EQ(error->code(), 0);
}

TEST_F(HTTPRequestTest, CookiesOfAnAnswerAreNeverSentBack) {
    sandbox::Answer cookie;
    cookie.path = "get_uid.json";
    // Valid for every path on the host, so a client that stores cookies would send it with the
    // second request.
    cookie.setCookie = "session=abc123; Path=/";
    server.setNextAnswers(cookie);
    const QString tok = token();
    run("/2/account/get_uid.json", [&](PliroHTTPRequest &r) { r.setOAuth2Token(tok); });
    run("/2/account/get_uid.json", [&](PliroHTTPRequest &r) { r.setOAuth2Token(tok); });
    const auto received = server.requestsTo("get_uid.json");
    ASSERT_EQ(received.size(), 2u);
    EXPECT_FALSE(received[1].header("Cookie").has_value());
}

TEST_F(HTTPRequestTest, RedirectsAreFollowedWithinTheOriginOnly) {
    const QString tok = token();
    // Same origin: followed, and the answer of the target arrives.
    sandbox::Answer same;
    same.path = "friends_timeline.json";
    // The target has the same scheme, host and port as the request, so it may be followed with the
    // token.
    same.redirect = server.baseUrl() + "/2/account/get_uid.json";
    server.setNextAnswers(same);
    auto delivery =
        run("/2/statuses/friends_timeline.json", [&](PliroHTTPRequest &r) { r.setOAuth2Token(tok); });
    EXPECT_TRUE(json(delivery->last()).isObject());
    ASSERT_EQ(server.requestsTo("get_uid.json").size(), 1u);

    // Another origin: not followed, so the token never reaches it; a failure with the 3xx code.
    server.clearRequests();
    sandbox::Answer other;
    other.path = "friends_timeline.json";
    other.status = 301;
    other.redirect = server.otherOrigin() + "/2/account/get_uid.json";
    server.setNextAnswers(other);
    delivery = run("/2/statuses/friends_timeline.json", [&](PliroHTTPRequest &r) { r.setOAuth2Token(tok); });
    auto error = delivery->lastAs<PliroRequestError>();
    ASSERT_TRUE(error);
    // The unfollowed redirect is the final answer, so its own status becomes the code.
    EXPECT_EQ(error->code(), 301);
    EXPECT_TRUE(server.requestsTo("get_uid.json").empty());
}

// Watches one upload from both sides: the progress block receives fractions, and the two
// notifications each come once, however many progress steps there are.
TEST_F(HTTPRequestTest, UploadProgressIsAFractionAndTheNotificationsComeOncePerRequest) {
    int sent = 0, completed = 0;
    auto &center = foundation::NotificationCenter::defaultCenter();
    auto sendToken = center.addObserver(PliroHTTPRequestDidSendNotification, nullptr,
                                        [&](const foundation::Notification &) { ++sent; });
    auto completeToken = center.addObserver(PliroHTTPRequestDidCompleteNotification, nullptr,
                                            [&](const foundation::Notification &) { ++completed; });
    std::vector<double> fractions;
    run("/2/statuses/upload.json", [&](PliroHTTPRequest &r) {
        r.setMethod("POST");
        r.setOAuth2Token(token());
        r.setMultiparts(PliroHTTPRequest::Multiparts{{"pic", QByteArray(512 * 1024, 'p')}});
        r.setUploadProgressBlock([&](double f) { fractions.push_back(f); });
    });
    ASSERT_FALSE(fractions.empty());
    // Every fraction lies between 0 and 1 and none is smaller than the one before, so a progress
    // bar does not jump back.
    for (size_t i = 0; i < fractions.size(); ++i) {
        EXPECT_GE(fractions[i], 0.0);
        EXPECT_LE(fractions[i], 1.0);
        if (i > 0) {
            EXPECT_GE(fractions[i], fractions[i - 1]);
        }
    }
    // The last report has to be the full amount, otherwise a finished upload would look
    // incomplete.
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(completed, 1);
}

TEST_F(HTTPRequestTest, AnAnswerBeyondTheSizeBoundIsRefusedUnreadWithOrWithoutItsLength) {
    // Restores the default bound in its destructor, which runs even when an ASSERT leaves the test
    // early.
    struct BoundGuard {
        ~BoundGuard() { PliroHTTPRequest::setMaximumAnswerSize(PliroHTTPRequest::kDefaultMaximumAnswerSize); }
    } guard;
    PliroHTTPRequest::setMaximumAnswerSize(1024 * 1024);
    // The ways a body can arrive: with its length announced, in chunks without one, or repeated
    // without end.
    enum Road { Length, Chunks, Endless };
    struct Case {
        const char *name;
        size_t textBytes;
        Road road;
        bool refused;
    };
    // The frame of 33 bytes counts too. The third row asks for 1048476 bytes of text and sends
    // 1048509, which is 67 below the bound of 1048576. The page of the last row has 1033 bytes, so
    // its 1016th copy goes over the bound.
    const Case cases[] = {
        {"20 MB with its length", 20u << 20, Length, true},
        {"20 MB in chunks, no length", 20u << 20, Chunks, true},
        {"just under the bound in chunks", (1u << 20) - 100, Chunks, false},
        {"a page sent over and over without end", 1000, Endless, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Not compressible by type when endless: the stand-in would send a trickle.
        sandbox::Answer big = answerWith("get_uid.json", 200, answerOf(c.textBytes),
                                         c.road == Endless ? "application/octet-stream" : "application/json");
        big.chunked = c.road == Chunks;
        // Sent without compression, so that the announced length is the full size and the bound
        // can be tested against it.
        big.uncompressed = c.road == Length;
        big.endless = c.road == Endless;
        server.setNextAnswers(big);
        const auto delivery = run("/2/account/get_uid.json");
        const auto error = delivery->lastAs<PliroRequestError>();
        if (!c.refused) {
            EXPECT_FALSE(error);
            EXPECT_TRUE(json(delivery->last()).isObject());
            // The remaining checks are for refused answers.
            continue;
        }
        ASSERT_TRUE(error);
        // A refusal must not hand over the part that had already been read as if it were an
        // answer.
        EXPECT_FALSE(delivery->lastAs<PliroJSONAnswer>());
        EXPECT_EQ(error->domain(), PliroRequestError::kDomain);
        // The status had arrived before the body grew too large, so the error keeps 200 and the
        // text gives the reason.
        EXPECT_EQ(error->code(), 200);
        EXPECT_TRUE(error->errorString().contains(QStringLiteral("too large"))) << s(error->errorString());
    }
}

// Each fault of the shared table on a service call: it ends by the answer bound
// or by the overall deadline (a drip is never silent for the idle time-out), no
// more than a small multiple of the bound is held meanwhile, though the main
// thread is busy for a while, and the next call works.
TEST_F(HTTPRequestTest, EveryNetworkReadFaultEndsByItsBoundOrItsDeadlineAndTheNextCallWorks) {
    // Installs the virtual clock for the whole test, and puts back both the size bound and the
    // real clock at its end, also after a failed ASSERT.
    struct Guard {
        std::shared_ptr<foundation::VirtualClock> clock = foundation::VirtualClock::installNew();
        ~Guard() {
            PliroHTTPRequest::setMaximumAnswerSize(PliroHTTPRequest::kDefaultMaximumAnswerSize);
            foundation::Clock::install(nullptr);
        }
    } guard;
    const qint64 bound = 1024 * 1024;
    PliroHTTPRequest::setMaximumAnswerSize(bound);
    for (const auto &fault : testsupport::networkReadFaults()) {
        SCOPED_TRACE(fault.name);
        // The fault shapes its answer from the bound, so the table does not depend on the size
        // chosen here.
        sandbox::Answer answer = fault.answer(bound);
        answer.path = "get_uid.json";
        server.setNextAnswers(answer);
        server.clearRequests();
        // The peak is kept for the whole program, so without a reset a fault would be judged by
        // the largest value of the earlier ones.
        foundation::BoundedReader::resetPeakHeldBytes();
        // Created before the request, so its growth covers what this call adds.
        const testsupport::ResidentPeak resident;

        auto delivery = std::make_shared<Delivery>();
        auto request = makeRequest("/2/account/get_uid.json", delivery);
        request->startRequest();
        ASSERT_TRUE(waitFor([&] { return !server.requestsTo("get_uid.json").empty(); }));
        // On a kept-alive connection Qt's network thread may read ahead of the
        // reply's buffer bound; only a connection of its own keeps the bound.
        EXPECT_EQ(server.requestsTo("get_uid.json").front().header("Connection").value_or(""), "close");
        // Busy elsewhere: the network layer reads only so far ahead meanwhile.
        QThread::msleep(300);
        const auto ended = [&] { return delivery->count() > 0; };
        // A slow drip has to be stopped by the overall deadline. The clock goes to one second
        // before it, where the call must still be open, and then two seconds on, one second past
        // it.
        if (fault.ending == testsupport::NetworkReadFault::PastDeadline) {
            ASSERT_TRUE(testsupport::advanceThroughADrip(
                *guard.clock, request->deadlineInterval() - 1, 1,
                [](const std::function<bool()> &done) { return waitFor(done); }, ended));
            spin();
            EXPECT_FALSE(ended()) << "ended before its deadline";
            guard.clock->advance(2);
        }
        ASSERT_TRUE(waitFor(ended));
        // Two measures back each other up: the bytes that the bounded readers count themselves,
        // and the growth of the process, which would also show data held in the network layer.
        EXPECT_LE(foundation::BoundedReader::peakHeldBytes(), testsupport::heldAnswerLimit(bound));
        EXPECT_LE(resident.growth(), testsupport::ResidentPeak::limitFor(bound));
        const auto error = delivery->lastAs<PliroRequestError>();
        ASSERT_TRUE(error);
        // The two endings differ in their code: an answer that is too large keeps its status 200,
        // while a missed deadline reports 0 like any time-out.
        if (fault.ending == testsupport::NetworkReadFault::TooLarge) {
            EXPECT_EQ(error->code(), 200);
            EXPECT_TRUE(error->errorString().contains(QStringLiteral("too large")))
                << s(error->errorString());
        } else {
            EXPECT_EQ(error->code(), 0);
        }
        EXPECT_FALSE(request->isRunning());

        const QString tok = token();
        // An ordinary call right after the fault. It fails if the fault left a connection or a
        // setting behind that disturbs the next request.
        const auto next = run("/2/account/get_uid.json", [&](PliroHTTPRequest &r) { r.setOAuth2Token(tok); });
        EXPECT_FALSE(next->lastAs<PliroRequestError>());
    }
}

// The bound the program runs with, set by nobody: an answer of 17 MB is refused.
TEST_F(HTTPRequestTest, TheProgramsOwnBoundRefusesASeventeenMegabyteAnswer) {
    // The text is 17825792 bytes long. The test sets no bound of its own and relies on the guards
    // above having put the default back.
    sandbox::Answer big = answerWith("get_uid.json", 200, answerOf(17u << 20), "application/json");
    // Keeps the size on the wire as large as the text itself.
    big.uncompressed = true;
    server.setNextAnswers(big);
    const auto delivery = run("/2/account/get_uid.json");
    const auto error = delivery->lastAs<PliroRequestError>();
    ASSERT_TRUE(error);
    EXPECT_FALSE(delivery->lastAs<PliroJSONAnswer>());
    EXPECT_TRUE(error->errorString().contains(QStringLiteral("too large"))) << s(error->errorString());
}

// Parameters after the semicolon and the case of letters do not matter. The type itself must match
// in full, so "application/jsonp" is not taken for "application/json", and an empty type is
// refused.
TEST(PliroHTTPResponse, ContentTypesCompareByMediaTypeOnly) {
    EXPECT_TRUE(PliroHTTPResponse::isAcceptedJSONContentType("application/json; charset=utf-8"));
    EXPECT_TRUE(PliroHTTPResponse::isAcceptedJSONContentType("Text/HTML"));
    EXPECT_FALSE(PliroHTTPResponse::isAcceptedJSONContentType("application/jsonp"));
    EXPECT_FALSE(PliroHTTPResponse::isAcceptedJSONContentType(""));
}
