#pragma once

// Every host, key and built-in text that the program treats as a setting.
// Built-in values are placeholders under the reserved ".example" domain; a JSON
// file named by the environment variable PLIRO_SETTINGS overrides any of them
// (an object whose members carry the names of the accessors below).
//
// Settings that build request URLs are base URLs with scheme, host and port
// (so "http://127.0.0.1:8080" works); settings used as a host name inside
// texts and keys are bare host names.

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

namespace foundation {

// One row of the expanded-link site table: its site number and host suffixes.
struct ExpandedLinkSite {
    int site = 0;
    QStringList suffixes;
    friend bool operator==(const ExpandedLinkSite &, const ExpandedLinkSite &) = default;
};

class ServiceSettings {
  public:
    // The settings in force, read once (built-ins, then the PLIRO_SETTINGS file).
    static std::shared_ptr<const ServiceSettings> current();

    // Tests: read the environment's file again, or put values on top of the
    // built-ins (an empty object restores the built-ins plus the file).
    static void reloadForTests();
    static void overrideForTests(const QJsonObject &values);

    // Base URLs.
    QUrl apiRoot() const;                // "https://api.pliro.example/2/"
    QUrl oauthTokenURL() const;          // "oauth2/access_token" on the API host
    QUrl remindRoot() const;             // the remind host, e.g. "https://rm.api.pliro.example/"
    QUrl companionWebServiceURL() const; // sign-in page and crash reports
    QUrl developerSiteURL() const;
    QUrl signUpPageURL() const;
    QUrl helpPageURL() const;
    QUrl donationPageURL() const;

    // Bare host names.
    QString shortLinkHost() const; // inside short-link texts
    QString webHost() const;       // the service's web site, also inside user-defaults keys
    QString searchHost() const;    // the service's search site

    // Keys and built-in texts. None of these is ever logged.
    QString superpowerClientId() const;     // 8 decimal digits
    QString superpowerClientSecret() const; // 32 lower-case hexadecimal digits
    QString defaultSalt() const;            // 21 characters, reverse-domain form
    QString fallbackIdentity() const;       // 21 letters
    // 26 characters in reverse-domain form with one "%1" where the salt goes.
    QString cipherFallbackKeyFormat() const;

    // The 27 rows of the expanded-link site table in matching order.
    const std::vector<ExpandedLinkSite> &expandedLinkSites() const { return sites_; }

    QString bundleIdentifier() const; // "example.pliro.desktop"
    QString companyName() const;
    QString feedbackAddress() const;
    QString makerScreenName() const;
    // Whether the sign-in page hands the "state" it was given back in its
    // "pliromac://done?" URL (false by default).
    bool signInPageEchoesState() const;

    explicit ServiceSettings(const QJsonObject &overrides = QJsonObject());

  private:
    QString text(const char *key) const;
    QUrl url(const char *key) const;
    QJsonObject values_;
    std::vector<ExpandedLinkSite> sites_;
};

} // namespace foundation
