/*
 * Builds API calls that carry an account's privileged token where there is one, and passes the
 * expiry of that token on to the account and to notification observers.
 */
#include "PliroSuperpowerAPI.h"

#include "NotificationCenter.h"
#include "PliroAccount.h"

std::shared_ptr<PliroSuperpowerAPI> PliroSuperpowerAPI::authenticatedRequestWithAPIRoot(
    const QString &apiRoot, std::shared_ptr<PliroAccount> account, PliroCallbackRef callback) {
    return std::make_shared<PliroSuperpowerAPI>(std::move(account), apiRoot, std::move(callback));
}

QString PliroSuperpowerAPI::oauth2Token() const {
    const auto account = authenticateWithAccount();
    if (!account) return QString();
    // Tests for null, not empty: an empty but non-null privileged token is returned as it is,
    // without the fallback.
    const QString privileged = account->superpowerToken();
    return privileged.isNull() ? account->oAuth2Token() : privileged;
}

void PliroSuperpowerAPI::tokenDidExpire() {
    // Only the privileged token: the ordinary one is left alone even when it was the one sent.
    const auto account = authenticateWithAccount();
    if (account) account->setSuperpowerTokenExpired(true);
    // The expired flag is set before either post, so observers that ask the account already see
    // the new state.
    auto &center = foundation::NotificationCenter::defaultCenter();
    center.post(PliroAccountSuperpowerTokenExpiredNotification, account);
    center.post(PliroAccountSuperpowerAuthorizeStateChangedNotification, account);
}
