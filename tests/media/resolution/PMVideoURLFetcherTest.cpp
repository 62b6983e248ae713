/*
 * Runs PMVideoURLFetcher on a virtual clock with fake web pages. The fixture's page factory keeps
 * each page it makes, and the fetch helper starts a fetch whose two blocks record their results in
 * the fixture. A test then alternates between advancing the clock, which makes the fetcher poll,
 * and answering the waiting script through the page. The clock has to be installed before a fetch
 * begins, because the polls and the time-out both run on it. A parameterised table at the end
 * checks which addresses a page may navigate to.
 */
#include "PMVideoURLFetcher.h"
#include "Clock.h"
#include "Dispatch.h"
#include "FakeWebPage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

class VideoURLFetcher : public ::testing::Test {
protected:
    void SetUp() override {
        clock = foundation::VirtualClock::installNew();
        webpage::WebPage::setFactory([this](const QString &agent) {
            auto p = std::make_shared<webpage::FakeWebPage>(agent);
            pages.push_back(p);
            return p;
        });
    }
    // Fetchers still live are cancelled first, because their blocks capture the fixture. The drain
    // runs while the virtual clock is still installed, so work already queued finishes before the
    // clock goes away.
    void TearDown() override {
        for (const auto &f : PMVideoURLFetcher::liveFetchers())
            PMVideoURLFetcher::cancelFetchWithFetcher(f);
        webpage::WebPage::setFactory(nullptr);
        foundation::dispatch::drainForTests(1);
        foundation::Clock::install(nullptr);
    }
    // Notes the start time so that failedAt holds elapsed virtual seconds rather than an absolute
    // reading. Several tests discard the returned pointer and still see the fetch end, so a
    // running fetch does not depend on the caller holding it.
    std::shared_ptr<PMVideoURLFetcher>
    fetch(const QString &url = QStringLiteral("http://video.example/v/1.html")) {
        start = clock->now();
        return PMVideoURLFetcher::fetchVideoURLWithURL(
            url, [this](const QString &media) { successes.push_back(media); },
            [this] {
                ++failures;
                failedAt = clock->now() - start;
            });
    }
    // Null until a fetch has made a page; with several fetches, only the newest page is reachable
    // here.
    std::shared_ptr<webpage::FakeWebPage> page() const { return pages.empty() ? nullptr : pages.back(); }

    std::shared_ptr<foundation::VirtualClock> clock;
    std::vector<std::shared_ptr<webpage::FakeWebPage>> pages;
    std::vector<QString> successes;
    int failures = 0;
    double start = 0;
    // Stays at -1 until the failure block runs, so a missing failure cannot pass for one at time
    // zero.
    double failedAt = -1;
};

TEST_F(VideoURLFetcher, FirstMediaAddressSucceedsOnceAndBlanksThePage) {
    auto f = fetch();
    ASSERT_TRUE(page());
    EXPECT_EQ(page()->userAgent(), PMVideoURLFetcher::kUserAgent);
    EXPECT_EQ(page()->loads(), QStringList{QStringLiteral("http://video.example/v/1.html")});
    EXPECT_TRUE(page()->lastScript().isEmpty()); // nothing evaluated before the first poll
    clock->advance(0.5);
    EXPECT_TRUE(page()->lastScript().contains(QStringLiteral("querySelector('video')")));
    // An empty answer is neither success nor failure: it ends this evaluation, and the poll half a
    // second later asks again.
    ASSERT_TRUE(page()->answer(QString())); // not there yet
    clock->advance(0.5);
    ASSERT_TRUE(page()->answer(QStringLiteral("http://media.example/a.mp4")));
    ASSERT_EQ(successes.size(), 1u);
    EXPECT_EQ(successes[0], QStringLiteral("http://media.example/a.mp4"));
    EXPECT_EQ(page()->loads().back(), QStringLiteral("about:blank"));
    // Still live until the next main-queue turn, then gone; no further polls.
    EXPECT_EQ(PMVideoURLFetcher::liveFetchers().size(), 1u);
    // The test's own reference goes first; after the drain neither the test nor the live list
    // holds the fetcher.
    f.reset();
    foundation::dispatch::drainForTests(0.2);
    EXPECT_TRUE(PMVideoURLFetcher::liveFetchers().empty());
    // Twenty seconds is well past the time limit, so a poll timer left running would show up as a
    // failure or a second success.
    clock->advance(20);
    EXPECT_EQ(successes.size(), 1u);
    EXPECT_EQ(failures, 0);
}

TEST_F(VideoURLFetcher, NoAnswerFailsAtTheFirstPollAfterTenSeconds) {
    fetch();
    page()->setAutomaticAnswer([] { return QString(); });
    clock->advance(12);
    EXPECT_EQ(failures, 1);
    // Polls come every 0.5 s and the limit must be exceeded, so the poll at 10.0 s carries on and
    // the one at 10.5 s fails. The 1e-6 absorbs rounding in the summed intervals.
    EXPECT_GT(failedAt, 10.0);
    EXPECT_LE(failedAt, 10.5 + 1e-6);
    EXPECT_TRUE(successes.empty());
    EXPECT_TRUE(PMVideoURLFetcher::liveFetchers().empty());
    EXPECT_GE(page()->stops(), 1);
}

// The failure arrives inside the call itself: the clock is not moved, and no page is made.
TEST_F(VideoURLFetcher, EmptyAddressFailsAtOnce) {
    fetch(QString());
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(pages.empty());
    EXPECT_TRUE(PMVideoURLFetcher::liveFetchers().empty());
}

// Built by hand because the helper offers no way to leave the script out. Nothing is ever
// evaluated, yet the time limit still applies, so the fetch ends instead of hanging.
TEST_F(VideoURLFetcher, MissingScriptEndsByTheTimeOut) {
    auto f = std::make_shared<PMVideoURLFetcher>(QString());
    f->setWebURL(QStringLiteral("http://video.example/v/1.html"));
    f->setFailureBlock([this] { ++failures; });
    f->startFetch();
    clock->advance(11);
    EXPECT_EQ(page()->evaluations(), 0);
    EXPECT_EQ(failures, 1);
}

TEST_F(VideoURLFetcher, OneEvaluationInFlightAndLateOrForeignAnswersIgnored) {
    fetch();
    clock->advance(2.0); // four polls, one evaluation waiting
    EXPECT_EQ(page()->evaluations(), 1);
    // Not media addresses: a local file, another scheme, a relative text.
    for (const char *answer : {"file:///etc/passwd", "javascript:alert(1)", "data:video/mp4;base64,AA",
                               "/clip.mp4", "media.example/a.mp4", "garbage"}) {
        // Each refused answer frees the single evaluation slot, and the half second after it lets
        // the next poll fill the slot again, which the next pass relies on. Six passes take the
        // clock from 2 s to 5 s, still short of the time-out.
        ASSERT_TRUE(page()->answer(QString::fromUtf8(answer)));
        clock->advance(0.5);
    }
    EXPECT_TRUE(successes.empty());
    clock->advance(10);
    EXPECT_EQ(failures, 1);
    // An answer arriving after the end changes nothing.
    while (page()->answer(QStringLiteral("http://media.example/late.mp4"))) {
    }
    EXPECT_TRUE(successes.empty());
    EXPECT_EQ(failures, 1);
}

// The name becomes the suffix of the generated test, so it must be unique and made of letters,
// digits or underscores.
struct NavigationCase {
    const char *name;
    const char *url;
    bool allowed;
};

class VideoURLFetcherNavigation : public VideoURLFetcher,
                                  public ::testing::WithParamInterface<NavigationCase> {};

TEST_P(VideoURLFetcherNavigation, FollowsTheRuleInEveryFrame) {
    fetch();
    for (bool mainFrame : {true, false})
        EXPECT_EQ(page()->tryNavigation(QString::fromUtf8(GetParam().url), mainFrame), GetParam().allowed)
            << (mainFrame ? "main frame" : "sub frame");
}

// The scheme match is case-sensitive, so "HTTP:" is refused although "http:" passes, and of the
// about addresses listed only the blank page is let through.
INSTANTIATE_TEST_SUITE_P(Navigation, VideoURLFetcherNavigation,
                         ::testing::Values(NavigationCase{"Http", "http://video.example/v", true},
                                           NavigationCase{"Https", "https://video.example/v", true},
                                           NavigationCase{"AboutBlank", "about:blank", true},
                                           NavigationCase{"UpperCaseHttp", "HTTP://video.example/v", false},
                                           NavigationCase{"AboutOther", "about:srcdoc", false},
                                           NavigationCase{"Store", "itms://app/1", false},
                                           NavigationCase{"File", "file:///etc/passwd", false},
                                           NavigationCase{"Data", "data:text/html,hi", false},
                                           NavigationCase{"Script", "javascript:alert(1)", false},
                                           NavigationCase{"NoScheme", "video.example/v", false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
