#include "ShellTestSupport.h"

#include "PMDesktopBrowserOpener.h"
#include "PliroRequestError.h"
#include "WindowInput.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace shelltest;
using accounttest::q;

// --- the two query parsers -----------------------------------------------------------

TEST(QueryParsers, DifferOnlyInPlus) {
    // One query with the map expected from each parser; the two maps differ just where a plus sign
    // is involved.
    struct Case {
        const char *query;
        QMap<QString, QString> dispatcher;
        QMap<QString, QString> signIn;
    };
    // An empty value differs from a missing one: "a=&b" keeps a with an empty string but drops b.
    // In "&&a=1&" the empty parts have no "=", so they are skipped like a bare word.
    const Case cases[] = {
        {"a=1&b=2", {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}}},
        {"t=x+y", {{"t", "x+y"}}, {{"t", "x y"}}},
        {"t=x%2By", {{"t", "x%2By"}}, {{"t", "x%2By"}}}, // never percent-decoded
        {"name", {}, {}},                                // a part without "=" is skipped
        {"&&a=1&", {{"a", "1"}}, {{"a", "1"}}},
        {"a=1=2=3", {{"a", "1"}}, {{"a", "1"}}}, // the value ends at a second "="
        {"a=&b", {{"a", ""}}, {{"a", ""}}},
        {"a=1&a=2", {{"a", "2"}}, {{"a", "2"}}}, // a later key wins
        {"=v", {{"", "v"}}, {{"", "v"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(PMSchemeManager::queryDictionary(c.query), c.dispatcher);
        EXPECT_EQ(PliroForMacAppDelegate::queryStringToDictionary(c.query), c.signIn);
    }
}

// --- the dispatcher --------------------------------------------------------------------

class Dispatcher : public ::testing::Test {
protected:
    // The manager is shared by the whole process. Resetting it on both sides keeps out handlers of
    // earlier tests and drops this fixture's own, which hold a pointer to it.
    void SetUp() override { PMSchemeManager::resetSharedForTests(); }
    void TearDown() override { PMSchemeManager::resetSharedForTests(); }
    PMSchemeManager &manager() { return PMSchemeManager::sharedManager(); }
    std::vector<std::pair<QString, PMSchemeManager::Query>> calls;
    // The tag tells which registered handler ran. The handler captures this, so it must not be
    // called once the fixture is gone.
    PMSchemeManager::Handler recorder(const QString &tag) {
        return [this, tag](const QUrl &, const PMSchemeManager::Query &query) {
            calls.push_back({tag, query});
        };
    }
};

TEST_F(Dispatcher, QueuesUntilActivatedThenDispatchesInOrder) {
    manager().registerURI("user", recorder("user"));
    manager().registerURI("compose", recorder("compose"));
    manager().processURL(QUrl("pliromac://user?name"));
    manager().processURL(QUrl("pliromac://compose?text=a+b"));
    manager().processURL(QUrl("pliromac://nobody?x=1"));
    manager().processURL(QUrl("https://user?name=x")); // another scheme never queues
    EXPECT_TRUE(calls.empty());
    // Three of the four URLs wait. The one for "nobody" is among them, because a host without a
    // handler is not turned away while queueing.
    EXPECT_EQ(manager().pendingURLs().size(), 3u);

    // Activation drains the whole queue: the two known hosts are called in arrival order, and the
    // URL for "nobody" is dropped rather than kept for a later registration.
    manager().activate();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].first, "user");
    EXPECT_TRUE(calls[0].second.isEmpty()); // the bare word "name"
    EXPECT_EQ(calls[1].first, "compose");
    EXPECT_EQ(calls[1].second.value("text"), "a+b");
    EXPECT_TRUE(manager().pendingURLs().empty());

    // Later URLs go out at once; a second activation replays nothing.
    manager().processURL(QUrl("PLIROMAC://user?name=bob"));
    // Were the queue replayed here, calls would grow past three: two from the first activation and
    // one from the URL just sent.
    manager().activate();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].second.value("name"), "bob");
}

// Registering null takes back the earlier handler for "user". The second URL has no host at all,
// so it would reach the "empty" recorder if an empty name could be registered.
TEST_F(Dispatcher, NullHandlerRemovesHostAndEmptyHostIsIgnored) {
    manager().registerURI("user", recorder("user"));
    manager().registerURI("user", nullptr);
    manager().registerURI("", recorder("empty"));
    manager().activate();
    manager().processURL(QUrl("pliromac://user?name=a"));
    manager().processURL(QUrl("pliromac:?a=1"));
    EXPECT_TRUE(calls.empty());
}

// --- the sign-in -------------------------------------------------------------------------

class SignIn : public ShellLive {
protected:
    // Starts a sign-in for the responder; answers the page URL the browser got.
    QUrl start() {
        // The test opener delivers synchronously, so the page is already in the catcher when this
        // returns. After repeated starts the last entry is the newest page.
        delegate->startOAuthSessionWithResponder(responder);
        EXPECT_FALSE(catcher->urls.empty());
        return catcher->urls.empty() ? QUrl() : catcher->urls.back();
    }
    // Pastes the parts together without escaping, so a plus or percent sign in the token reaches
    // the parser as written. The extra text must bring its own leading "&".
    QString done(const QString &token, const QString &uid, const QString &extra) const {
        return "pliromac://done?access_token=" + token + "&uid=" + uid + "&expires_in=7200" + extra;
    }
    // The responder is told of the result from the event loop; the extra spin lets whatever is
    // still queued behind that call run before the test looks at the delegate.
    void waitForEnd() {
        ASSERT_TRUE(servicetest::waitFor([&] { return !responder->finished.empty(); }));
        servicetest::spin();
    }
    // Starts from the server's complete settings and changes one key, so the override does not
    // lose the others, which the sign-in needs to reach the local server.
    void setEchoes(bool echoes) {
        QJsonObject o =
            QJsonDocument::fromJson(QByteArray::fromStdString(server.settingsJson().dump())).object();
        o.insert("signInPageEchoesState", echoes);
        foundation::ServiceSettings::overrideForTests(o);
    }
    // Made anew for each test, so its records start empty.
    std::shared_ptr<TestResponder> responder = std::make_shared<TestResponder>();
};

TEST_F(SignIn, PageCarriesAFreshState) {
    const QUrl page = start();
    EXPECT_EQ(page.path(), "/_auth/new.php");
    EXPECT_EQ(page.host(), "127.0.0.1");
    const QString state = delegate->oauthState();
    // The comparison covers the whole query, so the state is the page's sole parameter.
    EXPECT_EQ(page.query(), "state=" + state);
    EXPECT_EQ(state.size(), 32);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(state).hasMatch());
    start();
    // A new start replaces a waiting one and draws another state, so an answer to the earlier page
    // no longer matches.
    EXPECT_NE(delegate->oauthState(), state);
}

// The cases share one waiting sign-in. A rejected answer leaves the session as it was, so the next
// case meets the same responder and the same state.
TEST_F(SignIn, DoneURLsThatChangeNothing) {
    const QString token = q(server.issueToken(uid));
    const QString id = QString::number(uid);
    start();
    // Read once after start(); it stays valid for the whole table because no case ends or restarts
    // the session.
    const QString state = "&state=" + delegate->oauthState();
    struct Case {
        const char *name;
        QString url;
        bool echoes;
        bool accepts;
        // Separates the two kinds of rejection: a bad token, uid or state is dropped before the
        // responder hears of it, while a refusal means it was asked and said no.
        bool asksResponder;
    };
    // The foreign state is tried with echoing off, which shows that a wrong state is refused even
    // where a missing one would be accepted. A missing uid is treated like uid 0.
    const Case cases[] = {
        {"empty token", done("", id, state), true, true, false},
        {"uid 0", done(token, "0", state), true, true, false},
        {"uid missing", "pliromac://done?access_token=" + token + state, true, true, false},
        {"another sign-in's state", done(token, id, "&state=0123456789abcdef0123456789abcdef"), false, true,
         false},
        {"state missing while the page echoes it", done(token, id, ""), true, true, false},
        {"refused by the responder", done(token, id, state), true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setEchoes(c.echoes);
        responder->accepts = c.accepts;
        // Cleared per case so that the count below is this case's own. The verifying list is left
        // alone, since it has to stay empty throughout.
        responder->asked.clear();
        delegate->handleURLScheme(c.url);
        EXPECT_EQ(responder->asked.size(), c.asksResponder ? 1u : 0u);
        EXPECT_TRUE(responder->verifying.empty());
        EXPECT_FALSE(delegate->isOAuthVerifing());
        EXPECT_EQ(delegate->oauthResponder(), responder); // still waiting
    }
    EXPECT_TRUE(Pliro::sharedPliro()->accounts().empty());
}

TEST_F(SignIn, IdleDropsDoneURLs) {
    // No start() came before, so no responder is waiting. The token and uid are good ones, which
    // leaves the idle state as the reason for dropping the URL.
    delegate->handleURLScheme(done(q(server.issueToken(uid)), QString::number(uid), ""));
    EXPECT_TRUE(responder->asked.empty());
    EXPECT_FALSE(delegate->isOAuthVerifing());
    // Nor does it reach the dispatcher.
    PMSchemeManager::sharedManager().activate();
    EXPECT_TRUE(PMSchemeManager::sharedManager().pendingURLs().empty());
}

TEST_F(SignIn, RightStateVerifiesAddsTheAccountAndEnds) {
    start();
    const QString token = q(server.issueToken(uid));
    delegate->handleURLScheme(done(token, QString::number(uid), "&state=" + delegate->oauthState()));
    // The responder is told that verification begins while handleURLScheme is still running; the
    // result arrives later, which leaves room to test the busy state in between.
    ASSERT_EQ(responder->verifying.size(), 1u);
    EXPECT_TRUE(delegate->isOAuthVerifing());
    EXPECT_FALSE(delegate->canStartOAuthSession());
    // While verifying, a second answer and a new start are both ignored.
    delegate->handleURLScheme(done(token, QString::number(uid), "&state=" + delegate->oauthState()));
    auto other = std::make_shared<TestResponder>();
    // A start would normally replace a waiting responder, but not while its token is being
    // verified.
    delegate->startOAuthSessionWithResponder(other);
    EXPECT_EQ(delegate->oauthResponder(), responder);
    // Still one question: the repeated answer was dropped before it got as far as the responder.
    EXPECT_EQ(responder->asked.size(), 1u);

    waitForEnd();
    ASSERT_EQ(responder->finished.size(), 1u);
    EXPECT_EQ(responder->finished[0], std::make_pair(token, uid));
    EXPECT_FALSE(responder->errors[0]);
    // Ending clears the responder, the verifying flag and the state together, so a repeated done
    // URL would find the delegate idle.
    EXPECT_FALSE(delegate->oauthResponder());
    EXPECT_FALSE(delegate->isOAuthVerifing());
    EXPECT_TRUE(delegate->oauthState().isEmpty());
    ASSERT_EQ(Pliro::sharedPliro()->accounts().size(), 1u);
    EXPECT_EQ(Pliro::sharedPliro()->accounts()[0]->user()->userID(), uid);
}

TEST_F(SignIn, MissingStateIsAcceptedWhenThePageDoesNotEchoIt) {
    // The URL is built like the one the table above rejects for its missing state; this setting
    // alone makes the difference.
    setEchoes(false);
    start();
    delegate->handleURLScheme(done(q(server.issueToken(uid)), QString::number(uid), ""));
    EXPECT_EQ(responder->verifying.size(), 1u);
    waitForEnd();
    EXPECT_FALSE(responder->errors[0]);
}

TEST_F(SignIn, PlusReadsAsBlankAndAFailureShowsTheAlert) {
    // Gives the failure alert a window to attach to; without one the responder would answer null.
    responder->window = std::make_unique<QWidget>();
    start();
    delegate->handleURLScheme(done("a+b%2Bc", QString::number(uid), "&state=" + delegate->oauthState()));
    ASSERT_EQ(responder->asked.size(), 1u);
    // The plus became a blank while "%2B" stayed as it was, so a+b%2Bc is read as a b%2Bc. The
    // server does not know such a token, and verification fails.
    EXPECT_EQ(responder->asked[0].first, "a b%2Bc");
    waitForEnd();
    ASSERT_TRUE(responder->errors[0]);
    EXPECT_EQ(responder->errors[0]->code(), 21332);
    // The delegate keeps the alert after the session has ended, so it can still be fetched here.
    auto alert = delegate->signInAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->messageText(), "Signin failed");
    EXPECT_EQ(alert->informativeText(), "Invalid authorize token");
    // The program's own alert, a sheet on the waiting window.
    EXPECT_EQ(alert->window()->widget()->windowModality(), Qt::WindowModal);
    // Besides being modal to a window, the alert must be a child of the responder's own one.
    EXPECT_EQ(alert->window()->widget()->parentWidget(), responder->window.get());
    EXPECT_EQ(alert->defaultButtonTitle(), "OK");
    EXPECT_TRUE(alert->alternateButtonTitle().isEmpty());
    // The alert is given away here, so the checks on it have to come before this line.
    ASSERT_TRUE(windowinput::clickAlertButton(std::move(alert), toolkit::Alert::DefaultReturn));
    EXPECT_TRUE(Pliro::sharedPliro()->accounts().empty());
    // The user can try again.
    EXPECT_TRUE(delegate->canStartOAuthSession());
}

// No browser took the page: the waiting window hears of it, and only that one.
TEST_F(SignIn, APageNoBrowserOpenedIsToldToTheWindowThatStillWaitsForIt) {
    // Changes only the report: the page still reaches the catcher, which is why start() can return
    // it for the comparison below.
    delegate->browser->opens = false;
    const QUrl page = start();
    // Already told when start() returns, because the test opener reports at once.
    ASSERT_EQ(responder->unopenedPages.size(), 1u);
    EXPECT_EQ(responder->unopenedPages[0], page);
    // The sign-in goes on: the page's answer still verifies the account.
    const QString token = q(server.issueToken(uid));
    delegate->handleURLScheme(done(token, QString::number(uid), "&state=" + delegate->oauthState()));
    waitForEnd();
    ASSERT_EQ(responder->errors.size(), 1u);
    EXPECT_FALSE(responder->errors[0]);
    EXPECT_EQ(Pliro::sharedPliro()->accounts().size(), 1u);
}

// Each report belongs to the start that opened its page. A report that arrives after that sign-in
// was replaced or ended must reach nobody.
TEST_F(SignIn, ALateReportOfAnUnopenedPageReachesNoLaterSignIn) {
    // The opener answers only when told (a browser that kept it waiting).
    class HeldOpener : public PMBrowserOpener {
    public:
        void openURL(const QUrl &, std::function<void(bool)> done) override {
            held.push_back(std::move(done));
        }
        std::vector<std::function<void(bool)>> held;
    };
    // Uses a delegate of its own, because the fixture's opener reports immediately and could not
    // be late.
    auto opener = std::make_shared<HeldOpener>();
    auto d = std::make_shared<PliroForMacAppDelegate>(opener);
    auto first = std::make_shared<TestResponder>();
    auto second = std::make_shared<TestResponder>();
    d->startOAuthSessionWithResponder(first);
    d->startOAuthSessionWithResponder(second); // replaces the first
    // One callback per start, in order: held[0] belongs to the first sign-in and held[1] to the
    // second.
    ASSERT_EQ(opener->held.size(), 2u);
    opener->held[0](false);
    EXPECT_TRUE(first->unopenedPages.empty());
    EXPECT_TRUE(second->unopenedPages.empty()) << "the first page's report is not the second's";
    // The current sign-in's report does get through, so the silence before it was not simply a
    // report that is never passed on.
    opener->held[1](false);
    EXPECT_EQ(second->unopenedPages.size(), 1u);
    d->endOAuthSession();
    // Drops the used callbacks, so the next start puts its own at index 0.
    opener->held.clear();
    d->startOAuthSessionWithResponder(second);
    d->endOAuthSession(); // the sign-in ended meanwhile
    opener->held[0](false);
    // The count is still the one from before. The same responder is used again, so it is the ended
    // session that blocks the report, not a different receiver.
    EXPECT_EQ(second->unopenedPages.size(), 1u);
}

// The desktop's opener by its exit: a started browser that ends well opened the page.
TEST(DesktopBrowserOpener, TellsByTheOpenersEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes a small shell script into the temporary directory and returns its full path, to stand
    // in for the desktop's opener program.
    const auto script = [&](const QString &name, const QString &body) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("#!/bin/sh\n" + body + "\n").toUtf8());
        f.close();
        // Without the execute bit the script could not be started, and each script case would turn
        // into a failed start.
        f.setPermissions(f.permissions() | QFile::ExeOwner);
        return f.fileName();
    };
    // Four ways to end: exit code 0, another exit code, death by a signal, and a program that
    // never starts and so has no exit code. Only the first counts as opened. The "fine" script
    // also writes its first argument to a file named after itself with ".got" added.
    const struct {
        const char *name;
        QString program;
        bool opened;
    } cases[] = {
        {"ends well", script("fine", "printf '%s' \"$1\" > \"$0.got\"; exit 0"), true},
        {"no method available", script("none", "echo 'no method available' >&2; exit 3"), false},
        {"killed", script("killed", "kill -9 $$"), false},
        {"not installed", dir.filePath("missing"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PMDesktopBrowserOpener opener(c.program);
        std::vector<bool> answers;
        opener.openURL(QUrl("http://127.0.0.1:1/_auth/new.php?state=ab&x=%20y"),
                       [&](bool opened) { answers.push_back(opened); });
        // The answer depends on another process ending, so it has to be waited for. The spin after
        // it gives a second report the chance to arrive, and comparing the whole vector would
        // catch it.
        ASSERT_TRUE(servicetest::waitFor([&] { return !answers.empty(); }));
        servicetest::spin();
        EXPECT_EQ(answers, std::vector<bool>{c.opened}) << "told once";
    }
    // The address arrives as one argument, as it stands.
    QFile got(dir.filePath("fine.got"));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    // The "&" and "%20" survive unchanged: the address was neither split by a shell nor decoded on
    // the way. Only "$1" was written, so the match also shows that it came as a single argument.
    EXPECT_EQ(got.readAll(), "http://127.0.0.1:1/_auth/new.php?state=ab&x=%20y");
}

TEST(SignInAlert, TextsByCode) {
    struct Case {
        int64_t code;
        QString body;
        QString text;
    };
    // Codes 0 and 1 share a text. For 403 the fixed wording wins over the body's own error. Code
    // 21327 has no fixed wording, so the body's error_CN is shown if there is one, and otherwise a
    // general line with the number.
    const Case cases[] = {
        {0, "", "No Internet connection."},
        {1, "", "No Internet connection."},
        {2, "", "Connection time out, please try again later."},
        {403, R"({"error":"x","error_code":403})", "Unauthorized. Invalid user name or password."},
        {21332, "", "Invalid authorize token"},
        {21327, R"({"error":"expired_token","error_CN":"令牌过期","error_code":21327})", "令牌过期"},
        {21327, "", "Signin failed, error code:21327"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        // With a body the error takes its code from error_code in the JSON, and the code column
        // then serves as the trace label. The 400 passed alongside does not decide the text: the
        // 403 body still gets the 403 wording.
        auto error = c.body.isEmpty() ? PliroRequestError::errorWithCode(c.code)
                                      : PliroRequestError::errorWithResponseString(c.body, 400);
        EXPECT_EQ(PliroForMacAppDelegate::signInFailureText(*error), c.text);
    }
}

// The scheme is compared without regard to case but as a whole, so "pliromacx" is refused although
// it begins with the right letters.
TEST_F(SignIn, OnlyTheProgramsSchemeReachesTheDispatcher) {
    for (const char *text : {"pliromac://user?name=a", "PlIrOmAc://compose?text=b", "https://example.org/x",
                             "file:///etc/passwd", "not a url at all", "pliromacx://user?name=c"})
        delegate->handleURLScheme(text);
    // The dispatcher is never activated here, so accepted URLs stay in the queue, where they can
    // be counted: two of the six, in the order they came.
    const auto &pending = PMSchemeManager::sharedManager().pendingURLs();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].host(), "user");
    EXPECT_EQ(pending[1].host(), "compose");
}

} // namespace
