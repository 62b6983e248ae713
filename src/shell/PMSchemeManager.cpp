/*
 * Routes a URL of the scheme by its host to a registered handler: processURL() queues it before
 * activation and looks up the handler afterwards, and activate() sends the queue through that same
 * path, so early and late URLs meet the same checks.
 */
#include "PMSchemeManager.h"

const QString PMSchemeManager::kScheme = QStringLiteral("pliromac");

namespace {
PMSchemeManager *gShared = nullptr;
}

PMSchemeManager &PMSchemeManager::sharedManager() {
    if (!gShared) gShared = new PMSchemeManager(); // never destroyed: handlers may run until exit
    return *gShared;
}

void PMSchemeManager::resetSharedForTests() {
    if (!gShared) return;
    gShared->pendingURLs_.clear();
    gShared->registeredURIs_.clear();
    gShared->activated_ = false;
}

void PMSchemeManager::registerURI(const QString &host, Handler handler) {
    if (host.isEmpty()) return;
    if (handler)
        registeredURIs_.insert(host, std::move(handler));
    else
        registeredURIs_.remove(host);
}

void PMSchemeManager::activate() {
    if (activated_) return;
    // Set before the loop, because processURL() would otherwise queue the waiting URLs again.
    activated_ = true;
    const std::vector<QUrl> waiting = std::move(pendingURLs_);
    pendingURLs_.clear();
    for (const QUrl &url : waiting)
        processURL(url);
}

void PMSchemeManager::processURL(const QUrl &url) {
    if (!url.isValid() || url.scheme().compare(kScheme, Qt::CaseInsensitive) != 0) return;
    if (!activated_) {
        pendingURLs_.push_back(url);
        return;
    }
    // QUrl gives the host in lower case, so a host registered with capitals is not found here.
    const auto it = registeredURIs_.constFind(url.host());
    if (it == registeredURIs_.constEnd()) return;
    const Handler handler = it.value(); // a handler may register or remove hosts
    handler(url, queryDictionary(url.query(QUrl::FullyEncoded)));
}

PMSchemeManager::Query PMSchemeManager::queryDictionary(const QString &query) {
    Query result;
    for (const QString &part : query.split(QLatin1Char('&'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const qsizetype second = part.indexOf(QLatin1Char('='), eq + 1);
        // For "a=1=2&b&a=3" the first part gives a the value "1", b is skipped, and the last part
        // replaces the value with "3".
        result.insert(part.left(eq), part.mid(eq + 1, second < 0 ? -1 : second - eq - 1));
    }
    return result;
}
