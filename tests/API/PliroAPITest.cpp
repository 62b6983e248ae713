/*
 * Exercises the part of PliroAPI that all operations share: building URLs, choosing the token, and
 * routing an answer. GET takes an inner callback, the endpoint's own step. A success goes to that
 * step, while an error bypasses it and goes to the callback that the call object was created with.
 * Before that, a refused token is marked on the account and announced by notifications. The tests
 * build call objects by hand from the fixture's account, so account flags and server records must
 * be reset between rounds.
 */
#include "PliroAPI.h"

#include "Log.h"
#include "NotificationCenter.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroRequestError.h"
#include "PliroSuperpowerAPI.h"
#include "ServiceTestSupport.h"

#include <QJsonObject>
#include <QUrl>

using namespace servicetest;
using foundation::ObjectRef;

namespace {

// The notifications that NotificationLog keeps. Others that pass through the default center are
// ignored.
const QStringList kTokenNotifications = {PliroAccessTokenExpriedNotification,
                                         PliroAccountSuperpowerTokenExpiredNotification,
                                         PliroAccountSuperpowerAuthorizeStateChangedNotification};

// The token notifications in the order they were posted, with their objects.
struct NotificationLog {
    NotificationLog() {
        // No name is given for the subscription, so the block sorts out the names itself. It
        // writes through this, which means the object must stay where it is while it observes.
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            QString(), nullptr, [this](const foundation::Notification &n) {
                if (kTokenNotifications.contains(n.name)) posted.emplace_back(n.name, n.object);
            });
    }
    QStringList names() const {
        QStringList out;
        for (const auto &p : posted)
            out << p.first;
        return out;
    }
    std::vector<std::pair<QString, ObjectRef>> posted;
    // Declared last and therefore destroyed first, while the list that the block appends to still
    // exists.
    foundation::ObserverToken token;
};

// An endpoint's own response step: counts how often it runs.
struct ParseStep : foundation::Object {
    int runs = 0;
    // Kept so that a test can compare the very objects that were passed, not just their contents.
    ObjectRef lastResult, lastInfo;
    void response(const ObjectRef &result, const ObjectRef &info) {
        ++runs;
        lastResult = result;
        lastInfo = info;
    }
};

// Gives each test a fresh account that holds a valid ordinary token of the demo user and no
// privileged token set here.
class APITest : public LiveService {
protected:
    void SetUp() override {
        // Must come first, because the server and the API root used below belong to the base
        // fixture.
        LiveService::SetUp();
        uid = server.demoUserId();
        account = std::make_shared<PliroAccount>();
        account->setApiRoot(apiRoot());
        account->setOAuth2Token(q(server.issueToken(uid)));
    }
    // Builds an ordinary or a privileged call object, depending on the template argument, whose
    // caller callback records into the given delivery.
    template <class API> std::shared_ptr<API> callObject(const std::shared_ptr<Delivery> &delivery) {
        return std::make_shared<API>(account, account->apiRoot(), recordingCallback(delivery));
    }
    uint64_t uid = 0;
    std::shared_ptr<PliroAccount> account;
};

} // namespace

// A relative path is appended to the API root and an absolute URL is taken as it stands. The
// second rule lets a call to another host use the same method.
TEST_F(APITest, PathsResolveAgainstTheAPIRoot) {
    auto api = PliroAPI::requestWithAPIRoot(apiRoot(), nullptr);
    EXPECT_EQ(api->baseRequestWithPartialURL("statuses/friends_timeline.json")->url(),
              QUrl(apiRoot() + "statuses/friends_timeline.json"));
    EXPECT_EQ(api->baseRequestWithPartialURL("https://rm.api.pliro.example/remind/unread_count.json")->url(),
              QUrl("https://rm.api.pliro.example/remind/unread_count.json"));
}

// Goes through both token kinds and both refusal codes. Each round checks the flags, the
// notifications, the error and what was logged.
TEST_F(APITest, RejectedTokenIsMarkedAndAnnouncedThenTheCallerGetsTheError) {
    struct Case {
        bool privileged;
        bool expired; // 21327 when expired, 21332 for a token the service never issued
    };
    // Ordinary and privileged calls, each with an expired token and with one that the service
    // never issued.
    for (const Case c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(std::string(c.privileged ? "privileged " : "ordinary ") +
                     (c.expired ? "21327" : "21332"));
        // Both marks are taken back, so that each round shows which one it sets itself.
        account->setTokenExpired(false);
        account->setSuperpowerTokenExpired(false);
        const std::string good = server.issueToken(uid);
        // An expired token has to be issued first and expired afterwards, otherwise the server
        // would answer with 21332 as for an unknown one.
        const std::string bad = c.expired ? server.issueToken(uid, c.privileged) : "2.00neverIssued";
        if (c.expired) server.expireToken(bad);
        // A privileged round gives the account a good ordinary token next to the bad privileged
        // one. A mark on the wrong token would then show up in the checks below.
        account->setOAuth2Token(q(c.privileged ? good : bad));
        account->setSuperpowerToken(c.privileged ? q(bad) : QString());

        NotificationLog log;
        foundation::LogCapture stderrLines;
        auto delivery = std::make_shared<Delivery>();
        auto step = std::make_shared<ParseStep>();
        std::shared_ptr<PliroAPI> api =
            c.privileged ? std::shared_ptr<PliroAPI>(callObject<PliroSuperpowerAPI>(delivery))
                         : callObject<PliroAPI>(delivery);
        api->GET("account/get_uid.json", {}, PLIRO_CALLBACK(step, &ParseStep::response, nullptr));
        // From here on the running request alone keeps the call object alive.
        api.reset();
        ASSERT_TRUE(waitFor([&] { return delivery->count() > 0; }));
        // Lets the event loop run on, so that a second delivery would be counted below.
        spin();

        ASSERT_EQ(delivery->count(), 1u);
        auto error = delivery->lastAs<PliroRequestError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), c.expired ? 21327 : 21332);
        EXPECT_EQ(step->runs, 0) << "the endpoint's parse step never sees errors";
        // Exactly one of the two flags may be set, the one that belongs to the token which was
        // sent.
        EXPECT_EQ(account->tokenExpired(), !c.privileged);
        EXPECT_EQ(account->superpowerTokenExpired(), c.privileged);
        // A privileged refusal posts two notifications, the expiry first and the changed
        // authorization state second. An ordinary refusal posts one.
        const QStringList expected =
            c.privileged ? QStringList{PliroAccountSuperpowerTokenExpiredNotification,
                                       PliroAccountSuperpowerAuthorizeStateChangedNotification}
                         : QStringList{PliroAccessTokenExpriedNotification};
        EXPECT_EQ(log.names(), expected);
        for (const auto &p : log.posted)
            EXPECT_EQ(p.second, std::static_pointer_cast<foundation::Object>(account));
        // The error's description goes to standard error; the token never does.
        EXPECT_TRUE(stderrLines.joined().contains(error->description()));
        // Both tokens are looked for: the refused one, and the good one that a privileged round
        // leaves on the account.
        EXPECT_FALSE(stderrLines.joined().contains(q(bad)));
        EXPECT_FALSE(stderrLines.joined().contains(q(good)));
    }
}

// A refusal with the code 21330 is not about the token. It reaches the caller as an error, but
// sets no flag and posts none of the token notifications.
TEST_F(APITest, OtherErrorsOnlyReachTheCaller) {
    sandbox::Answer forbidden;
    forbidden.path = "get_uid.json";
    forbidden.status = 403;
    forbidden.body = R"({"error":"lists forbidden","error_code":21330,"request":"/2/account/get_uid.json"})";
    server.setNextAnswers(forbidden);

    NotificationLog log;
    auto delivery = std::make_shared<Delivery>();
    auto step = std::make_shared<ParseStep>();
    // The call object is a temporary that ends with this statement, and the request carries it on.
    callObject<PliroSuperpowerAPI>(delivery)->GET("account/get_uid.json", {},
                                                  PLIRO_CALLBACK(step, &ParseStep::response, nullptr));
    ASSERT_TRUE(waitFor([&] { return delivery->count() > 0; }));
    ASSERT_TRUE(delivery->lastAs<PliroRequestError>());
    EXPECT_EQ(delivery->lastAs<PliroRequestError>()->code(), 21330);
    EXPECT_EQ(step->runs, 0);
    EXPECT_FALSE(account->tokenExpired());
    EXPECT_FALSE(account->superpowerTokenExpired());
    EXPECT_TRUE(log.posted.empty());
}

// The counterpart to the refusals: a success runs the endpoint's step once, and the caller's
// callback stays silent until the step uses it.
TEST_F(APITest, SuccessGoesToTheEndpointStepWithItsOwnInfo) {
    auto delivery = std::make_shared<Delivery>();
    auto step = std::make_shared<ParseStep>();
    auto info = foundation::Box<QString>::make("users");
    callObject<PliroAPI>(delivery)->GET("account/get_uid.json", {},
                                        PLIRO_CALLBACK(step, &ParseStep::response, info));
    // Waits for the step and not for the delivery, which stays empty in this test.
    ASSERT_TRUE(waitFor([&] { return step->runs > 0; }));
    spin();
    EXPECT_EQ(step->runs, 1);
    // Compares pointers, so the info must arrive as the same object that was handed in.
    EXPECT_EQ(step->lastInfo, info);
    // Goes through a variant because a user ID can be larger than the int that toInt returns.
    EXPECT_EQ(PliroAPI::jsonValue(step->lastResult)["uid"].toVariant().toULongLong(), uid);
    EXPECT_EQ(delivery->count(), 0u) << "the step decides when the caller hears of it";
}

// An operation without a step of its own passes the caller's callback as the inner one. Raw
// answers and errors then both end there.
TEST_F(APITest, CallerCallbackAsInnerGetsRawAnswersAndErrorsAlike) {
    auto delivery = std::make_shared<Delivery>();
    auto api = callObject<PliroAPI>(delivery);
    api->GET("account/get_uid.json", {}, api->responseCallback());
    ASSERT_TRUE(waitFor([&] { return delivery->count() > 0; }));
    EXPECT_TRUE(PliroAPI::jsonValue(delivery->last()).isObject());

    account->setOAuth2Token("2.00neverIssued");
    auto failed = std::make_shared<Delivery>();
    api = callObject<PliroAPI>(failed);
    api->GET("account/get_uid.json", {}, api->responseCallback());
    ASSERT_TRUE(waitFor([&] { return failed->count() > 0; }));
    spin();
    // Here the inner and the outer callback are the same object, so an error sent to both would
    // count twice.
    EXPECT_EQ(failed->count(), 1u);
    ASSERT_TRUE(failed->lastAs<PliroRequestError>());
    EXPECT_EQ(failed->lastAs<PliroRequestError>()->code(), 21332);
}

// A privileged call object falls back to the ordinary token while the account has no privileged
// one.
TEST_F(APITest, PrivilegedCallSendsThePrivilegedTokenWhenThereIsOne) {
    const QString ordinary = account->oAuth2Token();
    const QString privileged = q(server.issueToken(uid, true));
    // The null token comes first, so the fallback is tried before a privileged token is ever set.
    for (const QString &superpower : {QString(), privileged}) {
        server.clearRequests();
        account->setSuperpowerToken(superpower);
        auto delivery = std::make_shared<Delivery>();
        auto api = callObject<PliroSuperpowerAPI>(delivery);
        api->GET("account/get_uid.json", {}, api->responseCallback());
        ASSERT_TRUE(waitFor([&] { return delivery->count() > 0; }));
        const auto received = server.requestsTo("get_uid.json");
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(q(received[0].header("Authorization").value_or("")),
                  "OAuth2 " + (superpower.isNull() ? ordinary : privileged));
    }
}

// Ownership during a call: the running request holds the call object and the target of the inner
// callback, and lets go of both after the answer.
TEST_F(APITest, CallObjectAndTargetsLiveUntilTheAnswerIsDelivered) {
    auto delivery = std::make_shared<Delivery>();
    std::weak_ptr<PliroAPI> weakAPI;
    std::weak_ptr<ParseStep> weakStep;
    {
        auto api = callObject<PliroAPI>(delivery);
        auto step = std::make_shared<ParseStep>();
        weakAPI = api;
        weakStep = step;
        api->GET("account/get_uid.json", {}, PLIRO_CALLBACK(step, &ParseStep::response, nullptr));
        EXPECT_TRUE(api->runningRequest());
    }
    // Nobody but the running request holds them now.
    EXPECT_FALSE(weakAPI.expired());
    // The wait that follows dereferences the locked pointer, so the step has to exist at this
    // point.
    ASSERT_FALSE(weakStep.expired());
    // The step may run and be released within one turn of the event loop, so its disappearance
    // counts as an end too. The test for expiry comes first and guards the access.
    ASSERT_TRUE(waitFor([&] { return weakStep.expired() || weakStep.lock()->runs > 0; }));
    // A reference cycle between call object, request and callback would keep these pointers alive
    // and make the wait fail.
    ASSERT_TRUE(waitFor([&] { return weakAPI.expired() && weakStep.expired(); }));
}

TEST_F(APITest, PasswordGrantSendsItsFormWithoutAnyAuthorization) {
    std::string login, password;
    // The credentials are copied inside the block, which is where the store is available.
    server.inspect([&](const sandbox::Store &store) {
        login = store.user(uid)->login;
        password = store.user(uid)->password;
    });
    ASSERT_FALSE(login.empty());
    auto delivery = std::make_shared<Delivery>();
    // An authenticated call object: its token must still stay out of the grant.
    auto api = callObject<PliroAPI>(delivery);
    // The name is handed over percent-encoded and decoded by the method: "a@b" is passed as
    // "a%40b" and arrives as "a@b". The password is passed as it is.
    api->superpowerTokenWithUsername(QString::fromUtf8(QUrl::toPercentEncoding(q(login))), q(password));
    // The grant runs on its own and is not exposed as the call object's running request.
    EXPECT_FALSE(api->runningRequest());
    ASSERT_TRUE(waitFor([&] { return delivery->count() > 0; }));

    const auto received = server.requestsTo("oauth2/access_token");
    ASSERT_EQ(received.size(), 1u);
    const auto &r = received[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_FALSE(r.header("Authorization").has_value());
    EXPECT_EQ(r.formValue("client_id"), server.privilegedClientId());
    EXPECT_EQ(r.formValue("client_secret"), server.privilegedClientSecret());
    EXPECT_EQ(r.formValue("username"), login);
    EXPECT_EQ(r.formValue("password"), password);
    EXPECT_EQ(r.formValue("grant_type"), "password");
    // Together with the five values above this shows that nothing else is in the form.
    ASSERT_EQ(r.form.size(), 5u);
    const QJsonValue answer = PliroAPI::jsonValue(delivery->last());
    EXPECT_TRUE(answer["access_token"].isString());
}

TEST_F(APITest, PasswordGrantRefusalReachesTheCaller) {
    auto delivery = std::make_shared<Delivery>();
    // A password with escapes goes as typed; a name whose escapes do not decode, too.
    callObject<PliroAPI>(delivery)->superpowerTokenWithUsername("bad%zzname", "p%41ss+word");
    ASSERT_TRUE(waitFor([&] { return delivery->count() > 0; }));
    const auto received = server.requestsTo("oauth2/access_token");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].formValue("username"), "bad%zzname");
    // The text "%41" stands for "A" and a bare "+" for a space in a form. One decoding too many
    // would give "pAss+word", and a missing escape on the way out "pAss word".
    EXPECT_EQ(received[0].formValue("password"), "p%41ss+word");
    auto error = delivery->lastAs<PliroRequestError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), 21325);
    // The refusal concerns the password, so the account's own token keeps its standing.
    EXPECT_FALSE(account->tokenExpired());
}

// A null name means that the bundle identifier of the current settings is used.
TEST_F(APITest, KeychainServiceIsTheRootObjectsName) {
    auto api = callObject<PliroAPI>(std::make_shared<Delivery>());
    // The name is global to the program, so the test begins from a known state and puts it back at
    // the end.
    Pliro::setGlobalKeychainService(QString());
    EXPECT_EQ(api->keychainService(), foundation::ServiceSettings::current()->bundleIdentifier());
    Pliro::setGlobalKeychainService("org.example.keychain");
    EXPECT_EQ(api->keychainService(), "org.example.keychain");
    Pliro::setGlobalKeychainService(QString());
}
