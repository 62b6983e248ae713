/*
 * Builds an immutable set of named settings from three layers and shares it as one snapshot. The
 * constructor starts from the built-in values, merges the JSON file named by PLIRO_SETTINGS and
 * then the overrides it was given, so a later layer wins. A member with an unknown name or the
 * wrong form is logged and skipped, which leaves the earlier value in force. current() creates the
 * snapshot on first use, the test functions replace it, and one mutex guards both.
 */
#include "ServiceSettings.h"

#include "Log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>
#include <mutex>

namespace foundation {

namespace {

// Besides giving defaults, this object is the list of names that merge() accepts, and the JSON
// type of each value decides the type an override must have. The site table is not in it, as
// merge() checks that separately.
QJsonObject builtIns() {
    return QJsonObject{
        {"apiRoot", "https://api.pliro.example/2/"},
        {"remindRoot", "https://rm.api.pliro.example/"},
        {"companionWebServiceURL", "https://desk.companion.example"},
        {"developerSiteURL", "https://open.pliro.example"},
        {"signUpPageURL", "https://pliro.example/signup"},
        {"helpPageURL", "https://help.pliro.example"},
        {"donationPageURL", "https://desk.companion.example/donate"},
        {"shortLinkHost", "t.pliro.example"},
        {"webHost", "pliro.example"},
        {"searchHost", "s.pliro.example"},
        {"superpowerClientId", "00000000"},
        {"superpowerClientSecret", "00000000000000000000000000000000"},
        {"defaultSalt", "example.pliro.keysalt"},
        {"fallbackIdentity", "pliroplaceholderident"},
        {"cipherFallbackKeyFormat", "example.pliro.token.%1.key"},
        {"bundleIdentifier", "example.pliro.desktop"},
        {"companyName", "Pliro Desktop Example"},
        {"feedbackAddress", "feedback@companion.example"},
        {"makerScreenName", "pliro_desktop"},
        {"signInPageEchoesState", false},
    };
}

// Rows 8 and 9 have two suffixes each.
QJsonArray builtInSites() {
    // A row's position gives its site number, counted from 1, so inserting or reordering rows
    // renumbers the sites. The number of rows must equal kSiteRows, or readSites() refuses the
    // table.
    return QJsonArray{
        QJsonArray{"videoshare.example"},
        QJsonArray{"clipsite.example"},
        QJsonArray{"tubeworld.example"},
        QJsonArray{"movieland.example"},
        QJsonArray{"playtv.example"},
        QJsonArray{"watchnow.example"},
        QJsonArray{"newsportal.example"},
        QJsonArray{"operator.example", "operator-portal.example"},
        QJsonArray{"pliro.example", "pliroweb.example"},
        QJsonArray{"companion.example"},
        QJsonArray{"reviews.example"},
        QJsonArray{"answers.example"},
        QJsonArray{"downloads.example"},
        QJsonArray{"portal-one.example"},
        QJsonArray{"portal-two.example"},
        QJsonArray{"portal-three.example"},
        QJsonArray{"music.example"},
        QJsonArray{"codehost.example"},
        QJsonArray{"techblog.example"},
        QJsonArray{"computers.example"},
        QJsonArray{"search-one.example"},
        QJsonArray{"videos-intl.example"},
        QJsonArray{"technews.example"},
        QJsonArray{"search-two.example"},
        QJsonArray{"phones.example"},
        QJsonArray{"shortvideo.example"},
        QJsonArray{"musicvideo.example"},
    };
}

constexpr int kSiteRows = 27;

bool isURLKey(const QString &key) {
    return key.endsWith(QLatin1String("URL")) || key.endsWith(QLatin1String("Root"));
}

// Used both as the check in merge() and as the final conversion in the constructor. One bad row or
// suffix rejects the whole table, so a dropped row can never shift the numbers of the rows after
// it.
std::optional<std::vector<ExpandedLinkSite>> readSites(const QJsonValue &value) {
    if (!value.isArray() || value.toArray().size() != kSiteRows) return std::nullopt;
    std::vector<ExpandedLinkSite> sites;
    int number = 1;
    for (const QJsonValue &row : value.toArray()) {
        if (!row.isArray() || row.toArray().isEmpty()) return std::nullopt;
        ExpandedLinkSite site{number++, {}};
        for (const QJsonValue &suffix : row.toArray()) {
            if (!suffix.isString() || suffix.toString().isEmpty()) return std::nullopt;
            site.suffixes << suffix.toString().toLower();
        }
        sites.push_back(std::move(site));
    }
    return sites;
}

// Members of `source` that name a known setting and have the right form; the
// rest are reported (by name only: values may be secrets) and ignored.
void merge(QJsonObject &values, const QJsonObject &source, const QString &origin) {
    const QJsonObject known = builtIns();
    for (auto it = source.begin(); it != source.end(); ++it) {
        const QString key = it.key();
        if (key == QLatin1String("expandedLinkSites")) {
            // Only the verdict counts here; the constructor parses the table that is left after
            // both merges. An accepted table replaces the earlier one whole, not row by row.
            if (readSites(it.value()))
                values.insert(key, it.value());
            else
                log(QStringLiteral(
                        "settings %1: \"expandedLinkSites\" needs %2 rows of host suffixes; ignored")
                        .arg(origin)
                        .arg(kSiteRows));
            continue;
        }
        if (!known.contains(key)) {
            log(QStringLiteral("settings %1: unknown setting \"%2\" ignored").arg(origin, key));
            continue;
        }
        // The built-in's type picks the branch. Nothing is converted, so the text "true" or the
        // number 1 is refused for a boolean.
        if (known.value(key).isBool()) {
            if (it.value().isBool())
                values.insert(key, it.value());
            else
                log(QStringLiteral("settings %1: \"%2\" must be true or false; ignored").arg(origin, key));
            continue;
        }
        if (!it.value().isString()) {
            log(QStringLiteral("settings %1: \"%2\" must be a text; ignored").arg(origin, key));
            continue;
        }
        // Only names ending in "URL" or "Root" get this check. A text such as "localhost:8080"
        // fails it, because "localhost" is read as the scheme and no host remains.
        if (isURLKey(key)) {
            const QUrl u(it.value().toString(), QUrl::StrictMode);
            if (!u.isValid() || u.scheme().isEmpty() || u.host().isEmpty()) {
                log(QStringLiteral("settings %1: \"%2\" must be a URL with scheme and host; ignored")
                        .arg(origin, key));
                continue;
            }
        }
        values.insert(key, it.value());
    }
}

// Each failure answers an empty object, which makes the merge() that follows do nothing, so the
// built-ins stay as they are.
QJsonObject fileOverrides() {
    const QByteArray path = qgetenv("PLIRO_SETTINGS");
    if (path.isEmpty()) return QJsonObject();
    const QString name = QString::fromLocal8Bit(path);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("settings file %1 cannot be read; built-in settings used").arg(name));
        return QJsonObject();
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        log(QStringLiteral("settings file %1 is not a JSON object; built-in settings used").arg(name));
        return QJsonObject();
    }
    return doc.object();
}

// Guards the object behind shared(). It is held while a ServiceSettings is constructed and is not
// recursive, so nothing the constructor reaches may call current(), or the thread would deadlock.
std::mutex gMutex;

// Never destroyed: workers read the settings until the program ends.
struct Shared {
    // Null until first needed. A reload puts a new object here instead of changing the old one, so
    // callers still holding the old pointer keep reading consistent values.
    std::shared_ptr<const ServiceSettings> current;
    // Kept beside the snapshot so that reloadForTests() can apply the same overrides again over a
    // changed file.
    QJsonObject testOverrides;
};

Shared &shared() {
    static Shared &s = *new Shared;
    return s;
}

} // namespace

ServiceSettings::ServiceSettings(const QJsonObject &overrides) : values_(builtIns()) {
    values_.insert(QStringLiteral("expandedLinkSites"), builtInSites());
    merge(values_, fileOverrides(), QString::fromLocal8Bit(qgetenv("PLIRO_SETTINGS")));
    merge(values_, overrides, QStringLiteral("override"));
    // Parsed only after both merges, so that sites_ matches the winning table. merge() stores only
    // tables that readSites() accepts, so the empty fallback could apply only if the built-in
    // table failed the check.
    sites_ = readSites(values_.value(QStringLiteral("expandedLinkSites")))
                 .value_or(std::vector<ExpandedLinkSite>());
}

// The lock spans both the test and the creation, so threads arriving together share one object.
// Returning the pointer by value keeps that snapshot alive for the caller after a replacement.
std::shared_ptr<const ServiceSettings> ServiceSettings::current() {
    std::lock_guard lock(gMutex);
    Shared &s = shared();
    if (!s.current) s.current = std::make_shared<const ServiceSettings>(s.testOverrides);
    return s.current;
}

void ServiceSettings::reloadForTests() {
    std::lock_guard lock(gMutex);
    Shared &s = shared();
    s.current = std::make_shared<const ServiceSettings>(s.testOverrides);
}

// Replaces the earlier overrides as a whole: after a call with webHost and another with only
// searchHost, webHost is back to its file or built-in value.
void ServiceSettings::overrideForTests(const QJsonObject &values) {
    std::lock_guard lock(gMutex);
    Shared &s = shared();
    s.testOverrides = values;
    s.current = std::make_shared<const ServiceSettings>(s.testOverrides);
}

// A key missing from values_ gives an empty text with no report, so the accessors' literals must
// match the names in builtIns() exactly.
QString ServiceSettings::text(const char *key) const {
    return values_.value(QLatin1String(key)).toString();
}

QUrl ServiceSettings::url(const char *key) const {
    return QUrl(text(key));
}

QUrl ServiceSettings::apiRoot() const {
    return url("apiRoot");
}
// The leading slash makes resolved() replace the whole base path while scheme, host and port stay:
// "/2/" becomes "/oauth2/access_token", not "/2/oauth2/access_token".
QUrl ServiceSettings::oauthTokenURL() const {
    return apiRoot().resolved(QUrl(QStringLiteral("/oauth2/access_token")));
}
QUrl ServiceSettings::remindRoot() const {
    return url("remindRoot");
}
QUrl ServiceSettings::companionWebServiceURL() const {
    return url("companionWebServiceURL");
}
QUrl ServiceSettings::developerSiteURL() const {
    return url("developerSiteURL");
}
QUrl ServiceSettings::signUpPageURL() const {
    return url("signUpPageURL");
}
QUrl ServiceSettings::helpPageURL() const {
    return url("helpPageURL");
}
QUrl ServiceSettings::donationPageURL() const {
    return url("donationPageURL");
}
QString ServiceSettings::shortLinkHost() const {
    return text("shortLinkHost");
}
QString ServiceSettings::webHost() const {
    return text("webHost");
}
QString ServiceSettings::searchHost() const {
    return text("searchHost");
}
QString ServiceSettings::superpowerClientId() const {
    return text("superpowerClientId");
}
QString ServiceSettings::superpowerClientSecret() const {
    return text("superpowerClientSecret");
}
QString ServiceSettings::defaultSalt() const {
    return text("defaultSalt");
}
QString ServiceSettings::fallbackIdentity() const {
    return text("fallbackIdentity");
}
QString ServiceSettings::cipherFallbackKeyFormat() const {
    return text("cipherFallbackKeyFormat");
}
QString ServiceSettings::bundleIdentifier() const {
    return text("bundleIdentifier");
}
bool ServiceSettings::signInPageEchoesState() const {
    return values_.value(QStringLiteral("signInPageEchoesState")).toBool();
}

QString ServiceSettings::companyName() const {
    return text("companyName");
}
QString ServiceSettings::feedbackAddress() const {
    return text("feedbackAddress");
}
QString ServiceSettings::makerScreenName() const {
    return text("makerScreenName");
}

} // namespace foundation
