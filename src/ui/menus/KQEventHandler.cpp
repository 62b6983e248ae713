/*
 * Turns page requests into web addresses and passes them, like links from outside, through a
 * single check before the desktop's browser gets them. The page methods only build a path, to
 * which a helper adds the web or search host from the current service settings. All of them end in
 * the two-argument opening method, so a rule added there covers every link. A refused link is
 * logged and dropped, and the caller is not told.
 */
#include "KQEventHandler.h"

#include "Log.h"
#include "PliroBaseStatus.h"
#include "PliroStatus.h"
#include "PliroUser.h"
#include "ServiceSettings.h"
#include "UserDefaults.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// This is the stored name of the setting: under a new name an earlier choice would no longer be
// found and would read as false.
const QString kOpenLinksInBackgroundKey = QStringLiteral("open-links-in-background");

QString webPage(const QString &path) {
    // The host is read anew for each link, so a change of service settings applies to the next
    // one. The path has to begin with "/", as nothing is put between it and the host.
    return QStringLiteral("http://") + foundation::ServiceSettings::current()->webHost() + path;
}

QString searchPage(const QString &path) {
    return QStringLiteral("http://") + foundation::ServiceSettings::current()->searchHost() + path;
}

} // namespace

void KQEventHandler::openURL(const QString &text) {
    openURL(text, openLinkInBackground());
}

void KQEventHandler::openURL(const QString &text, bool inBackground) {
    Q_UNUSED(inBackground);
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.isEmpty()) {
        foundation::log(QStringLiteral("not opening a link that is no URL"));
        return;
    }
    // Status text, sources and expanded links come from anyone: a file, script,
    // data or application link (our own scheme included) must never be handed on.
    const QString scheme = url.scheme().toLower();
    // A text without a scheme, such as "example.com/a", parses as a mere path with an empty scheme
    // and is refused here too.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        // The cut to 40 characters keeps an overlong scheme from flooding the log.
        foundation::log(QStringLiteral("not opening a link with the scheme \"%1\"").arg(scheme.left(40)));
        return;
    }
    if (url.host().isEmpty()) {
        foundation::log(QStringLiteral("not opening an %1 link without a host").arg(scheme));
        return;
    }
    QDesktopServices::openUrl(url);
}

bool KQEventHandler::openLinkInBackground() {
    return foundation::UserDefaults::standard().boolForKey(kOpenLinksInBackgroundKey);
}

void KQEventHandler::openHomePage() {
    openURL(webPage(QStringLiteral("/")));
}

void KQEventHandler::openSearchPage() {
    openURL(searchPage(QStringLiteral("/")));
}

void KQEventHandler::openMessagePage() {
    openURL(webPage(QStringLiteral("/messages")));
}

void KQEventHandler::openUserPageForUserID(uint64_t userID) {
    openURL(webPage(QLatin1Char('/') + QString::number(userID)));
}

void KQEventHandler::openFollowserPageForUserID(uint64_t userID) {
    openURL(webPage(QLatin1Char('/') + QString::number(userID) + QStringLiteral("/fans")));
}

void KQEventHandler::openFollowingPageForUserID(uint64_t userID) {
    openURL(webPage(QLatin1Char('/') + QString::number(userID) + QStringLiteral("/follow")));
}

void KQEventHandler::openStatusPageForStatus(const std::shared_ptr<PliroBaseStatus> &status) {
    // The author is needed as well as the status, because the author's number is the first part of
    // the path.
    if (!status || !status->user()) return;
    openURL(webPage(QLatin1Char('/') + QString::number(status->user()->userID()) + QLatin1Char('/') +
                    midFromId(status->sid())));
}

void KQEventHandler::openHashTag(const QString &topic) {
    // One segment: "/", "?", "#" and "%" in a topic must not reshape the address.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(topic));
    openURL(searchPage(QStringLiteral("/pliro/") + segment));
}

QString KQEventHandler::midFromId(uint64_t statusID) {
    return PliroStatus::midFromId(statusID);
}

QString KQEventHandler::base62FromDouble(double value) {
    // A double holds whole numbers exactly only up to 2^53; larger ones may arrive here already
    // rounded.
    return PliroStatus::base62FromDouble(value);
}
