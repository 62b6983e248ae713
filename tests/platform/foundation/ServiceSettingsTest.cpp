/*
 * Checks how service settings are layered: built-in values at the bottom, then a JSON file named
 * by an environment variable, then an override set by a test. SettingsFile puts one file in place,
 * reloads, and undoes this when it goes out of scope. The variable and the loaded settings are
 * shared by the whole process, so a test that left them changed would affect the next. Readers
 * take a snapshot from current(), which later changes don't alter.
 */
#include "ServiceSettings.h"

#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace foundation;

namespace {

// Points PLIRO_SETTINGS at a file with the given content for one test.
class SettingsFile {
  public:
    explicit SettingsFile(const QByteArray &content) {
        path_ = testsupport::sandboxRoot() + "/settings.json";
        QFile f(path_);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        // The file is closed and the variable set before the reload, which needs both to find the
        // complete content.
        setenv("PLIRO_SETTINGS", path_.toLocal8Bit().constData(), 1);
        ServiceSettings::reloadForTests();
    }
    // Also replaces any override the test has set with an empty one, so no key of it stays on top
    // for the next test.
    ~SettingsFile() {
        unsetenv("PLIRO_SETTINGS");
        QFile::remove(path_);
        ServiceSettings::overrideForTests(QJsonObject());
    }

  private:
    QString path_;
};

} // namespace

TEST(ServiceSettings, BuiltInsHaveTheirFixedForms) {
    ServiceSettings::reloadForTests();
    const auto s = ServiceSettings::current();
    EXPECT_EQ(s->apiRoot(), QUrl("https://api.pliro.example/2/"));
    EXPECT_EQ(s->oauthTokenURL(), QUrl("https://api.pliro.example/oauth2/access_token"));
    EXPECT_EQ(s->bundleIdentifier(), QStringLiteral("example.pliro.desktop"));
    EXPECT_TRUE(QRegularExpression("^\\d{8}$").match(s->superpowerClientId()).hasMatch());
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(s->superpowerClientSecret()).hasMatch());
    EXPECT_EQ(s->defaultSalt().size(), 21);
    EXPECT_TRUE(QRegularExpression("^[a-z]+(\\.[a-z]+)+$").match(s->defaultSalt()).hasMatch());
    EXPECT_TRUE(QRegularExpression("^[A-Za-z]{21}$").match(s->fallbackIdentity()).hasMatch());
    const QString format = s->cipherFallbackKeyFormat();
    EXPECT_EQ(format.size(), 26);
    // QString::arg() fills each occurrence of its marker, so exactly one keeps the result at 24
    // fixed characters plus the argument.
    EXPECT_EQ(format.count(QStringLiteral("%1")), 1);
    for (const QString &host : {s->shortLinkHost(), s->webHost(), s->searchHost()}) {
        // These are bare host names, with neither scheme nor path.
        EXPECT_FALSE(host.contains('/')) << host.toStdString();
        EXPECT_TRUE(host.endsWith(".example")) << host.toStdString();
    }
    for (const QUrl &u : {s->remindRoot(), s->companionWebServiceURL(), s->developerSiteURL()}) {
        EXPECT_EQ(u.scheme(), "https");
        EXPECT_TRUE(u.host().endsWith(".example"));
    }

    const auto &sites = s->expandedLinkSites();
    ASSERT_EQ(sites.size(), 27u);
    size_t suffixes = 0;
    for (size_t i = 0; i < sites.size(); ++i) {
        // Site numbers start at 1 and have no gaps, so site n is found at index n - 1.
        EXPECT_EQ(sites[i].site, int(i + 1));
        // Sites 8 and 9 have two suffixes and the other 25 have one, which makes 25 + 4 = 29.
        EXPECT_EQ(sites[i].suffixes.size(), (i == 7 || i == 8) ? 2 : 1) << i;
        suffixes += size_t(sites[i].suffixes.size());
    }
    EXPECT_EQ(suffixes, 29u);
}

TEST(ServiceSettings, FileOverridesAndBadValuesAreIgnored) {
    QJsonArray rows;
    // The file has to bring all 27 rows; a shorter table is refused, as the last test shows.
    for (int i = 1; i <= 27; ++i)
        rows.append(QJsonArray{QStringLiteral("site%1.test").arg(i)});
    const QJsonObject file{
        {"apiRoot", "http://127.0.0.1:8080/2/"},
        {"remindRoot", "not a url"}, // no scheme or host: ignored
        {"webHost", "web.test"},
        {"superpowerClientId", 12345}, // not a text: ignored
        {"noSuchSetting", "x"},
        {"expandedLinkSites", rows},
    };
    SettingsFile settings(QJsonDocument(file).toJson());
    const auto s = ServiceSettings::current();
    EXPECT_EQ(s->apiRoot(), QUrl("http://127.0.0.1:8080/2/"));
    // The file doesn't set this one: it follows the scheme, host and port of apiRoot, with its own
    // path in place of /2/.
    EXPECT_EQ(s->oauthTokenURL(), QUrl("http://127.0.0.1:8080/oauth2/access_token"));
    // A bad value costs just its own setting, which keeps the built-in, while the good ones from
    // the same file apply.
    EXPECT_EQ(s->remindRoot(), QUrl("https://rm.api.pliro.example/"));
    EXPECT_EQ(s->webHost(), QStringLiteral("web.test"));
    EXPECT_EQ(s->superpowerClientId(), QStringLiteral("00000000"));
    EXPECT_EQ(s->expandedLinkSites()[26].suffixes, QStringList{"site27.test"});

    // A test override goes on top of the file.
    ServiceSettings::overrideForTests(QJsonObject{{"webHost", "override.test"}});
    EXPECT_EQ(ServiceSettings::current()->webHost(), QStringLiteral("override.test"));
    // The override names webHost alone, so the file's value still shows through for the rest.
    EXPECT_EQ(ServiceSettings::current()->apiRoot(), QUrl("http://127.0.0.1:8080/2/"));
    EXPECT_EQ(s->webHost(), QStringLiteral("web.test")); // a snapshot stays as it was
}

TEST(ServiceSettings, UnreadableFilesGiveTheBuiltIns) {
    // In turn: text that doesn't parse, an array where an object belongs, an empty file, and valid
    // JSON whose site table has one row instead of 27.
    for (const QByteArray &content : {QByteArray("{not json"), QByteArray("[1, 2]"), QByteArray(""),
                                      QByteArray(R"({"expandedLinkSites": [["only.one.row"]]})")}) {
        SettingsFile settings(content);
        const auto s = ServiceSettings::current();
        EXPECT_EQ(s->apiRoot(), QUrl("https://api.pliro.example/2/")) << content.constData();
        EXPECT_EQ(s->expandedLinkSites().size(), 27u);
        // The single row from the file must not end up merged into the built-in table either.
        EXPECT_EQ(s->expandedLinkSites()[0].suffixes, QStringList{"videoshare.example"});
    }
}
