#include "CatalogueTestSupport.h"

#include "Dispatch.h"
#include "NotificationCenter.h"
#include "PliroExpandedURL.h"
#include "PliroModel.h"
#include "PliroShortURLManager.h"
#include "ServiceSettings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <atomic>
#include <thread>

using namespace servicetest;

namespace {

// The built-in rows with some suffixes replaced.
QJsonArray siteRows(const std::map<int, QStringList> &replaced) {
    QJsonArray rows;
    for (const auto &row : foundation::ServiceSettings::current()->expandedLinkSites()) {
        const auto it = replaced.find(row.site);
        rows.append(QJsonArray::fromStringList(it == replaced.end() ? row.suffixes : it->second));
    }
    return rows;
}

class SiteSettings : public ::testing::Test {
protected:
    void TearDown() override { foundation::ServiceSettings::overrideForTests(QJsonObject()); }
    void useRows(const std::map<int, QStringList> &replaced) {
        foundation::ServiceSettings::overrideForTests(QJsonObject{{"expandedLinkSites", siteRows(replaced)}});
    }
};

std::shared_ptr<PliroExpandedURL> expanded(const QString &longURL, int type) {
    const QJsonObject json{
        {"url_short", "http://t.pliro.example/abc"}, {"url_long", longURL}, {"type", type}};
    return PliroModel::objectWithJSONObject<PliroExpandedURL>(json, {});
}

} // namespace

TEST_F(SiteSettings, SiteOfAnAddressFollowsTheSuffixTableInOrder) {
    // Row 1 is a suffix that a later row's host ends with too; row 2 is the bare
    // "example" that every other host of the table ends with.
    useRows({{1, {"videoshare.example"}}, {2, {"example"}}});
    struct Case {
        const char *address;
        int64_t site;
    } cases[] = {
        {"http://videoshare.example/x", 1},         // the host is the suffix
        {"http://www.videoshare.example/x", 1},     // a subdomain
        {"HTTPS://V.VideoShare.EXAMPLE/a", 1},      // hosts compare in lower case
        {"http://myvideoshare.example/", 0},        // glued to a letter: no later row is tried
        {"http://other.example/", 2},               // the bare suffix after a dot
        {"http://www.operator-portal.example/", 2}, // row 2 comes before row 8
        {"http://x.pliro.example/", 2},
        {"http://example.org/", 0}, // ends with no suffix
        {"", 0},
        {"/just/a/path", 0}, // no host
        {"mailto:someone", 0},
        {"http://bad host/", 0}, // does not parse
    };
    for (const auto &c : cases)
        EXPECT_EQ(PliroExpandedURL::siteForURL(QString::fromUtf8(c.address)), c.site) << c.address;
}

TEST_F(SiteSettings, BuiltInRowsWithTwoSuffixesMatchEither) {
    foundation::ServiceSettings::overrideForTests(QJsonObject());
    EXPECT_EQ(PliroExpandedURL::siteForURL("http://operator.example/"), 8);
    EXPECT_EQ(PliroExpandedURL::siteForURL("http://a.operator-portal.example/"), 8);
    EXPECT_EQ(PliroExpandedURL::siteForURL("http://pliro.example/1"), 9);
    EXPECT_EQ(PliroExpandedURL::siteForURL("http://www.pliroweb.example/1"), 9);
    EXPECT_EQ(PliroExpandedURL::siteForURL("http://musicvideo.example/"), 27);
}

TEST_F(SiteSettings, DerivedTypeAndTitleByTheSiteAndItsVideoMarker) {
    foundation::ServiceSettings::overrideForTests(QJsonObject());
    struct Case {
        const char *longURL;
        int type;
        int64_t site, derived;
        const char *title;
    } cases[] = {
        {"http://v.videoshare.example/v_show/id_XYZ.html", 0, 1, 1, "优酷视频"},
        {"http://v.videoshare.example/u/123", 2, 1, 2, "优酷网"},
        {"http://clipsite.example/v_12", 0, 2, 1, "我乐视频"},
        {"http://www.playtv.example/ptv/vplay/9.html", 4, 5, 1, "乐视视频"},
        {"http://www.playtv.example/news", 0, 5, 0, "乐视网"},
        {"http://shortvideo.example/show/abc", 0, 26, 1, "秒拍视频"},
        {"http://shortvideo.example/user/abc", 0, 26, 0, "一下科技"},
        {"http://v.musicvideo.example/video/1", 0, 27, 1, "音悦台"},
        // Only the listed sites have markers: a video path elsewhere keeps the type.
        {"http://tubeworld.example/v_show/id_1", 0, 3, 0, "土豆网"},
        {"http://pliro.example/p/1", 5, 9, 5, "投票"},
        {"http://pliro.example/p/1", 3, 9, 3, "活动"},
        {"http://pliro.example/p/1", 1, 9, 1, "Pliro"},
        {"http://phones.example/x", 4, 25, 4, "网页链接"},
        {"http://phones.example/x", 2, 25, 2, "音乐"},
        {"http://nowhere.test/x", 1, 0, 1, "视频"},
        {"http://nowhere.test/x", 4, 0, 4, "网页链接"},
    };
    for (const auto &c : cases) {
        const auto url = expanded(QString::fromUtf8(c.longURL), c.type);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->site(), c.site) << c.longURL;
        EXPECT_EQ(url->derivedType(), c.derived) << c.longURL;
        EXPECT_EQ(url->isVideo(), c.derived == 1) << c.longURL;
        EXPECT_EQ(url->canPlay(), url->isVideo());
        EXPECT_EQ(url->attachmentTitle(), QString::fromUtf8(c.title)) << c.longURL;
    }
}

TEST(ExpandedURLModel, MembersDefaultsAndArchiveKeys) {
    const auto bare = PliroModel::objectWithJSONObject<PliroExpandedURL>(QJsonObject{{"other", 1}}, {});
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->shortURL().isNull());
    EXPECT_TRUE(bare->originalURL().isNull());
    EXPECT_EQ(bare->type(), 0);
    EXPECT_TRUE(bare->result());
    EXPECT_EQ(bare->site(), 0);
    EXPECT_EQ(bare->derivedType(), 0);

    const auto urls = PliroModel::objectsWithJSONObject<PliroExpandedURL>(
        QJsonObject{{"urls", QJsonArray{QJsonObject{
                                 {"url_short", "s"}, {"url_long", "l"}, {"result", false}, {"type", 2}}}}},
        {});
    ASSERT_TRUE(urls);
    ASSERT_EQ(urls->size(), 1u);
    const auto url = urls->as<PliroExpandedURL>().front();
    EXPECT_EQ(url->shortURL(), "s");
    EXPECT_EQ(url->originalURL(), "l");
    EXPECT_FALSE(url->result());
    EXPECT_EQ(url->type(), 2);

    EXPECT_EQ(PliroModel::codingProperties<PliroExpandedURL>(),
              QStringList({"shortURL", "originalURL", "type", "derivedType", "site", "result"}));
}

namespace {

// A manager that chooses among the test's accounts instead of the root object's.
class TestShortURLManager : public PliroShortURLManager {
public:
    std::vector<std::shared_ptr<PliroAccount>> accounts;

protected:
    std::vector<std::shared_ptr<PliroAccount>> signedInAccounts() const override { return accounts; }
};

class ShortURLManagerTest : public CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        if (HasFatalFailure()) return;
        manager = std::make_shared<TestShortURLManager>();
        manager->accounts = {account};
        token = foundation::NotificationCenter::defaultCenter().addObserver(
            PliroShortURLManagerBatchRequestDidSuccessNotification, manager,
            [this](const foundation::Notification &n) {
                batches.push_back(
                    n.userInfo.value(PliroShortURLManagerNotificationShortURLSetKey).value<QSet<QString>>());
            });
        server.inspect([&](const sandbox::Store &st) {
            for (const auto &[shortURL, entry] : st.shortUrls)
                if (!entry.longUrl.empty()) seeded.append(q(shortURL));
        });
        std::sort(seeded.begin(), seeded.end());
    }

    // The "url_short" values of each expand request, in arrival order.
    std::vector<QStringList> expandRequests() const {
        std::vector<QStringList> out;
        for (const auto &r : server.requestsTo("short_url/expand.json")) {
            QStringList links;
            for (const auto &v : r.queryValues("url_short"))
                links << q(v);
            out.push_back(links);
        }
        return out;
    }

    // Lets the batch run, its requests and their answers go by.
    void settle(size_t expectedBatches) {
        EXPECT_TRUE(waitFor([&] { return batches.size() >= expectedBatches; }));
        spin();
        foundation::dispatch::drainForTests();
        spin();
    }

    std::shared_ptr<TestShortURLManager> manager;
    foundation::ObserverToken token;
    std::vector<QSet<QString>> batches;
    QStringList seeded;
};

} // namespace

TEST_F(ShortURLManagerTest, LinksOfOnePassGoOutInRequestsOfTwenty) {
    ASSERT_GE(seeded.size(), 5);
    QStringList links = seeded.mid(0, 5);
    for (int i = links.size(); i < 45; ++i)
        links << QStringLiteral("http://t.pliro.example/unknown%1").arg(i);
    for (const QString &link : links)
        manager->enqueueShortURL(link);
    // Queued twice in the same pass, still sent once.
    manager->enqueueShortURL(links.front());
    settle(3);

    const auto requests = expandRequests();
    ASSERT_EQ(requests.size(), 3u);
    std::vector<qsizetype> sizes;
    QStringList sent;
    for (const auto &r : requests) {
        sizes.push_back(r.size());
        sent << r;
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<qsizetype>{5, 20, 20}));
    sent.sort();
    links.sort();
    EXPECT_EQ(sent, links);
    ASSERT_EQ(batches.size(), 3u);

    // The seeded links are cached with their long address; unknown ones (an empty
    // long address in the answer) are not.
    for (const QString &link : seeded.mid(0, 5)) {
        const auto url = manager->expandedURLWithShortURL(link);
        ASSERT_TRUE(url) << s(link);
        EXPECT_FALSE(url->originalURL().isEmpty());
    }
    EXPECT_FALSE(manager->expandedURLWithShortURL("http://t.pliro.example/unknown10"));
    EXPECT_FALSE(manager->expandedURLWithShortURL(QString()));

    // Cached links cost nothing again; a link the service did not expand is asked for again.
    server.clearRequests();
    for (const QString &link : seeded.mid(0, 5))
        manager->enqueueShortURL(link);
    manager->enqueueShortURL("http://t.pliro.example/unknown10");
    settle(4);
    ASSERT_EQ(expandRequests().size(), 1u);
    EXPECT_EQ(expandRequests().front(), QStringList{"http://t.pliro.example/unknown10"});
}

TEST_F(ShortURLManagerTest, OnlyShortLinksOfTheServiceAreQueued) {
    for (const char *text : {"", "http://example.org/t.pliro.example/x", "t.pliro.example/abc",
                             "http://t.pliro.example", "http://other.example/abc"})
        manager->enqueueShortURL(QString::fromUtf8(text));
    spin();
    foundation::dispatch::drainForTests();
    spin();
    EXPECT_TRUE(expandRequests().empty());
    EXPECT_TRUE(batches.empty());
}

// A status text queues its links in one call: a link that is left out (not a
// short link, empty) stops none after it, and the order holds.
TEST_F(ShortURLManagerTest, LinksQueuedTogetherGoOutOnceEachInTheirOrder) {
    const QString links[] = {"http://t.pliro.example/unknown2", "http://other.example/abc", "",
                             "http://t.pliro.example/unknown1", "http://t.pliro.example/unknown2"};
    manager->enqueueShortURLs(links);
    settle(1);
    ASSERT_EQ(expandRequests().size(), 1u);
    EXPECT_EQ(expandRequests().front(),
              (QStringList{"http://t.pliro.example/unknown2", "http://t.pliro.example/unknown1"}));
}

TEST_F(ShortURLManagerTest, AnAnswerWithMissingMembersCachesNothingForThoseLinks) {
    ASSERT_GE(seeded.size(), 3);
    sandbox::Answer answer;
    answer.path = "short_url/expand.json";
    const nlohmann::json body = {
        {"urls",
         {{{"url_short", s(seeded[0])}, {"url_long", "http://nowhere.test/a"}, {"type", 0}},
          {{"url_short", s(seeded[1])}, {"type", 1}},
          {{"url_long", "http://nowhere.test/c"}}}}};
    answer.body = body.dump();
    answer.contentType = "application/json";
    server.setNextAnswers(answer);
    for (int i = 0; i < 3; ++i)
        manager->enqueueShortURL(seeded[i]);
    settle(1);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0], (QSet<QString>{seeded[0], seeded[1], seeded[2]}));
    EXPECT_TRUE(manager->expandedURLWithShortURL(seeded[0]));
    EXPECT_FALSE(manager->expandedURLWithShortURL(seeded[1]));
    EXPECT_FALSE(manager->expandedURLWithShortURL(seeded[2]));

    // Those two are neither pending nor under way: they may be queued again.
    server.clearRequests();
    for (int i = 0; i < 3; ++i)
        manager->enqueueShortURL(seeded[i]);
    settle(2);
    ASSERT_EQ(expandRequests().size(), 1u);
    QStringList again = expandRequests().front();
    again.sort();
    EXPECT_EQ(again, (QStringList{seeded[1], seeded[2]}));
    EXPECT_TRUE(manager->expandedURLWithShortURL(seeded[1]));
}

TEST_F(ShortURLManagerTest, AFailedBatchCachesNothingAndLeavesItsLinksQueueable) {
    ASSERT_GE(seeded.size(), 2);
    sandbox::Answer refused;
    refused.path = "short_url/expand.json";
    refused.status = 500;
    refused.body = R"({"error":"server is busy","error_code":10003,"request":"/2/short_url/expand.json"})";
    refused.contentType = "application/json";
    server.setNextAnswers(refused);
    manager->enqueueShortURL(seeded[0]);
    manager->enqueueShortURL(seeded[1]);
    // Until the refusal arrives the links count as under way and queueing them
    // does nothing; then they are queued and sent again, once: the second
    // answer caches them.
    EXPECT_TRUE(waitFor([&] {
        manager->enqueueShortURL(seeded[0]);
        manager->enqueueShortURL(seeded[1]);
        return batches.size() == 1;
    }));
    spin();
    foundation::dispatch::drainForTests();
    spin();
    EXPECT_EQ(expandRequests().size(), 2u);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0], (QSet<QString>{seeded[0], seeded[1]}));
    EXPECT_TRUE(manager->expandedURLWithShortURL(seeded[0]));
    EXPECT_TRUE(manager->expandedURLWithShortURL(seeded[1]));
}

TEST_F(ShortURLManagerTest, WithoutASignedInAccountALinkIsNeverSent) {
    manager->accounts.clear();
    manager->enqueueShortURL(seeded.value(0));
    spin();
    foundation::dispatch::drainForTests();
    // An account signs in later; the link stays counted as under way.
    manager->accounts = {account};
    manager->enqueueShortURL(seeded.value(0));
    spin();
    foundation::dispatch::drainForTests();
    spin();
    EXPECT_TRUE(expandRequests().empty());
    EXPECT_FALSE(manager->expandedURLWithShortURL(seeded.value(0)));
}

TEST_F(ShortURLManagerTest, WorkerThreadsQueueAndReadConcurrently) {
    ASSERT_GE(seeded.size(), 10);
    // Eight threads queue the same 30 links (10 known) and read the cache while
    // the main thread runs the batches.
    QStringList links = seeded.mid(0, 10);
    for (int i = 0; i < 20; ++i)
        links << QStringLiteral("http://t.pliro.example/thread%1").arg(i);
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                for (int i = 0; i < links.size(); ++i) {
                    const QString &link = links[(i + t * 3) % links.size()];
                    manager->enqueueShortURL(link);
                    (void)manager->expandedURLWithShortURL(link);
                }
            }
            ++finished;
        });
    }
    EXPECT_TRUE(waitFor([&] { return finished == 8; }));
    for (auto &thread : threads)
        thread.join();
    spin(40);
    foundation::dispatch::drainForTests();
    // Done when every known link is cached, every link went out and every
    // request has been answered.
    EXPECT_TRUE(waitFor([&] {
        for (const QString &link : seeded.mid(0, 10))
            if (!manager->expandedURLWithShortURL(link)) return false;
        QSet<QString> sent;
        for (const auto &r : expandRequests())
            for (const QString &link : r)
                sent.insert(link);
        return sent.size() == links.size() &&
               server.requestsTo("short_url/expand.json").size() == batches.size();
    }));
    spin();

    // Every known link is cached; each link was sent at least once, and a link is
    // sent again only after its earlier answer came back without an expansion.
    for (const QString &link : seeded.mid(0, 10))
        EXPECT_TRUE(manager->expandedURLWithShortURL(link)) << s(link);
    std::map<QString, int> sentCount;
    for (const auto &r : expandRequests())
        for (const QString &link : r)
            ++sentCount[link];
    for (const QString &link : seeded.mid(0, 10))
        EXPECT_EQ(sentCount[link], 1) << s(link);
    for (const QString &link : links)
        EXPECT_GE(sentCount[link], 1) << s(link);
}
