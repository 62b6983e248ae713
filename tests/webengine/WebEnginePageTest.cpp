#include "WebEngineTestSupport.h"

#include "Server.h"
#include "WebEnginePage.h"

#include <gtest/gtest.h>

#include <optional>

using webenginetest::waitUntil;

namespace {

// The program does not link the engine: the default page comes from the engine's
// library beside the web page layer, found and opened at the first page.
TEST(WebEnginePage, TheDefaultPageIsTheEnginesFromItsOwnLibrary) {
    webenginetest::allowRootBeforeFirstPage();
    webpage::WebPage::setFactory(nullptr);
    auto page = webpage::WebPage::create(QStringLiteral("PliroPageTest/1.0"));
    ASSERT_TRUE(std::dynamic_pointer_cast<webpage::WebEnginePage>(page));
    page->setNavigationDecider([](const QString &, bool) { return true; });
    page->blank();
    // Asked again until the blank page runs scripts.
    QString answer;
    bool waiting = false;
    EXPECT_TRUE(waitUntil([&] {
        if (!waiting && answer.isEmpty()) {
            waiting = true;
            page->evaluate(QStringLiteral("'sum ' + (1 + 2)"), [&](const QString &r) {
                answer = r;
                waiting = false;
            });
        }
        return !answer.isEmpty();
    }));
    EXPECT_EQ(answer, QStringLiteral("sum 3"));
}

// The back end's own promises, on a real page of the stand-in.
TEST(WebEnginePage, EvaluatesInThePageAndAsksBeforeEveryNavigation) {
    webenginetest::allowRootBeforeFirstPage();
    sandbox::Server server;
    ASSERT_TRUE(server.start()) << server.lastError();
    auto page = webpage::WebEnginePage::create(QStringLiteral("PliroPageTest/1.0"));
    std::vector<std::pair<QString, bool>> asked;
    page->setNavigationDecider([&](const QString &url, bool mainFrame) {
        asked.emplace_back(url, mainFrame);
        return url.startsWith(QLatin1String("http"));
    });
    page->load(QString::fromStdString(server.baseUrl() + "/_video/hostile.html"));
    // The hostile page's <video> points at a local file; its src is still readable.
    std::optional<QString> answer;
    bool waiting = false;
    ASSERT_TRUE(waitUntil([&] {
        if (!answer && !waiting) {
            waiting = true;
            page->evaluate(QStringLiteral("document.title"), [&](const QString &r) {
                waiting = false;
                if (!r.isEmpty()) answer = r;
            });
        }
        return answer.has_value();
    }));
    EXPECT_EQ(*answer, QStringLiteral("Hostile"));
    // A number is no text: "".
    std::optional<QString> number;
    page->evaluate(QStringLiteral("1 + 1"), [&](const QString &r) { number = r; });
    ASSERT_TRUE(waitUntil([&] { return number.has_value(); }));
    EXPECT_EQ(*number, QString());
    // The download was cancelled; the custom scheme (refused as unknown before it
    // reaches the decider, or by the decider) never took the page away.
    ASSERT_TRUE(waitUntil([&] { return webpage::WebEnginePage::cancelledDownloads() > 0; }, 10));
    waitUntil([] { return false; }, 1);
    EXPECT_TRUE(page->qtPage()->url().toString().endsWith(QLatin1String("/_video/hostile.html")));
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked.front().second);
    for (const auto &a : asked)
        EXPECT_FALSE(a.first.startsWith(QLatin1String("file:"))) << a.first.toStdString();
    const auto pages = server.requestsTo("/_video/hostile.html");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].header("User-Agent").value_or(""), "PliroPageTest/1.0");
    page.reset();
    foundation::dispatch::drainForTests(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
