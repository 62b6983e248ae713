/*
 * Checks which links reach the desktop and in what form. Recorders take the place of the desktop's
 * handlers for web and other schemes, so nothing really opens. openedBy() runs one call and
 * returns what the web recorder received, after checking that the other recorder got nothing. The
 * cases then cover free links, the service's own pages and the background setting.
 */
#include "KQEventHandler.h"

#include "Log.h"
#include "PliroStatus.h"
#include "PliroUser.h"
#include "ServiceSettings.h"
#include "UserDefaults.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include "UrlRecorder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const QStringList kWebSchemes{"http", "https"};
// Handlers that must never fire: a link of these kinds is refused before the desktop sees it.
const QStringList kForeignSchemes{"file", "pliromac", "x-custom", "javascript", "data"};

// The handlers and settings used here belong to the whole process, so whatever SetUp() or a test
// changes has to be put back in TearDown().
class KQEventHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixed host names make the expected page addresses independent of the settings on the
        // machine.
        foundation::ServiceSettings::overrideForTests(
            QJsonObject{{"webHost", "web.test"}, {"searchHost", "search.test"}});
        for (const auto &s : kWebSchemes)
            QDesktopServices::setUrlHandler(s, &web, "open");
        for (const auto &s : kForeignSchemes)
            QDesktopServices::setUrlHandler(s, &foreign, "open");
    }
    void TearDown() override {
        // The handlers point at the recorders in this fixture and must be gone before the fixture
        // is destroyed.
        for (const auto &s : kWebSchemes + kForeignSchemes)
            QDesktopServices::unsetUrlHandler(s);
        foundation::ServiceSettings::reloadForTests();
        // One test switches this setting on; removing it keeps the next test at the default.
        foundation::UserDefaults::standard().removeObject(QStringLiteral("open-links-in-background"));
    }
    // What one call opened (at most one link), with no foreign handler touched.
    QString openedBy(const std::function<void()> &call) {
        // Only the web recorder is emptied. The foreign one must stay empty through the whole
        // test, so a single link there fails each later call too.
        web.opened.clear();
        call();
        EXPECT_TRUE(foreign.opened.isEmpty()) << foreign.opened.join(' ').toStdString();
        EXPECT_LE(web.opened.size(), 1);
        // value(0) gives an empty string when nothing was recorded, where an index access would
        // run past the end of the list.
        return web.opened.value(0);
    }
    UrlRecorder web;
    UrlRecorder foreign;
};

TEST_F(KQEventHandlerTest, OpensOnlyWebLinksEscapingWhatMayNotStandInAURL) {
    struct Case {
        const char *text;
        const char *opened; // "" for nothing
    };
    // A lone percent sign becomes %25, while a finished escape such as %20 stays as it is. Scheme
    // and host come out in lower case. Links without a host or with a leading blank are refused.
    // The literal with \x01 is split because the b after it would otherwise be read as another hex
    // digit.
    const Case cases[] = {
        {"http://a.example/x?q=1", "http://a.example/x?q=1"},
        {"HTTPS://A.example/x", "https://a.example/x"},
        {"http://a.example/a b", "http://a.example/a%20b"},
        {"http://a.example/中文", "http://a.example/%E4%B8%AD%E6%96%87"},
        {"http://a.example/x%20y", "http://a.example/x%20y"},
        {"http://a.example/p#frag ment", "http://a.example/p#frag%20ment"},
        {"http://a.example/100%", "http://a.example/100%25"},
        {"http://a.example/a\x01"
         "b\tc",
         "http://a.example/a%01b%09c"},
        {"file:///etc/passwd", ""},
        {"FILE:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"data:text/html,<b>x</b>", ""},
        {"pliromac://done?access_token=SECRET&uid=1", ""},
        {"x-custom://anything", ""},
        {"", ""},
        {"://", ""},
        {"http://[::1", ""},
        {"http://", ""},
        {"http:no-host", ""},
        {" http://a.example/", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // A new capture for each link, so a line written for an earlier refusal cannot stand in
        // for a missing one.
        foundation::LogCapture log;
        EXPECT_EQ(openedBy([&] { KQEventHandler::openURL(QString::fromUtf8(c.text)); }),
                  QString::fromUtf8(c.opened));
        if (*c.opened == 0) {
            EXPECT_FALSE(log.lines().empty()); // a refusal says so
        }
        EXPECT_FALSE(log.joined().contains("SECRET")); // and names the scheme only
    }
    // Length alone is no reason to refuse: 200000 characters arrive unshortened and unchanged.
    const QString huge = QStringLiteral("http://a.example/") + QString(200000, QLatin1Char('a'));
    EXPECT_EQ(openedBy([&] { KQEventHandler::openURL(huge); }), huge);
}

// Status addresses need the author's number, so a status without a user opens nothing, just like a
// null one. The number 62 is written 10 in base 62. For 10000000 the expected 10000 has five
// digits, though plain base 62 would need four, as 62^4 is 14776336; it fits seven decimal digits
// at a time becoming four, with 1 and 0000000 giving 1 and 0000.
TEST_F(KQEventHandlerTest, ServicePagesAndTopics) {
    auto status = std::make_shared<PliroStatus>();
    auto user = std::make_shared<PliroUser>();
    user->setUserID(123);
    status->setUser(user);
    status->setSid(62);
    auto bigStatus = std::make_shared<PliroStatus>();
    bigStatus->setUser(user);
    bigStatus->setSid(10000000);
    auto userless = std::make_shared<PliroStatus>();
    userless->setSid(62);

    struct Case {
        const char *name;
        // A std::function takes both the plain lambdas and those that capture the statuses by
        // reference; the statuses above live until the loop is done.
        std::function<void()> call;
        const char *opened;
    };
    // A topic is escaped as one piece of the path. A slash becomes %2F, so ".." cannot change the
    // path, and a percent sign is escaped even before digits: d%20 turns into d%2520, whereas
    // openURL() leaves such an escape alone.
    const Case cases[] = {
        {"home", [] { KQEventHandler::openHomePage(); }, "http://web.test/"},
        {"search", [] { KQEventHandler::openSearchPage(); }, "http://search.test/"},
        {"messages", [] { KQEventHandler::openMessagePage(); }, "http://web.test/messages"},
        {"user", [] { KQEventHandler::openUserPageForUserID(123); }, "http://web.test/123"},
        {"followers", [] { KQEventHandler::openFollowserPageForUserID(123); }, "http://web.test/123/fans"},
        {"following", [] { KQEventHandler::openFollowingPageForUserID(123); }, "http://web.test/123/follow"},
        {"status", [&] { KQEventHandler::openStatusPageForStatus(status); }, "http://web.test/123/10"},
        {"status 10000000", [&] { KQEventHandler::openStatusPageForStatus(bigStatus); },
         "http://web.test/123/10000"},
        {"null status", [] { KQEventHandler::openStatusPageForStatus(nullptr); }, ""},
        {"status without author", [&] { KQEventHandler::openStatusPageForStatus(userless); }, ""},
        {"topic with blank", [] { KQEventHandler::openHashTag("a b"); }, "http://search.test/pliro/a%20b"},
        {"Chinese topic", [] { KQEventHandler::openHashTag(QStringLiteral("话题")); },
         "http://search.test/pliro/%E8%AF%9D%E9%A2%98"},
        {"topic with path, query, fragment and escape characters",
         [] { KQEventHandler::openHashTag("a/../b?c=1#d%20"); },
         "http://search.test/pliro/a%2F..%2Fb%3Fc%3D1%23d%2520"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openedBy(c.call), QString::fromUtf8(c.opened));
    }
}

// The setting is off until it is stored, and switching it on leaves the opened address the same,
// with or without the second argument. A background request does not get round the scheme check
// either.
TEST_F(KQEventHandlerTest, BackgroundSettingIsReadButLinksOpenAlike) {
    EXPECT_FALSE(KQEventHandler::openLinkInBackground());
    foundation::UserDefaults::standard().setBool(true, QStringLiteral("open-links-in-background"));
    EXPECT_TRUE(KQEventHandler::openLinkInBackground());
    EXPECT_EQ(openedBy([] { KQEventHandler::openURL("http://a.example/"); }), "http://a.example/");
    EXPECT_EQ(openedBy([] { KQEventHandler::openURL("http://a.example/", false); }), "http://a.example/");
    EXPECT_EQ(openedBy([] { KQEventHandler::openURL("file:///tmp/x", true); }), "");
}

} // namespace
