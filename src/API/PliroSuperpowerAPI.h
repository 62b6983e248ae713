#pragma once

// The call object that carries the account's privileged token (falling back to
// the ordinary one when the account has none). A rejected privileged token
// marks only the privileged token expired.

#include "PliroAPI.h"

class PliroSuperpowerAPI : public PliroAPI {
public:
    using PliroAPI::PliroAPI;

    static std::shared_ptr<PliroSuperpowerAPI>
    authenticatedRequestWithAPIRoot(const QString &apiRoot, std::shared_ptr<PliroAccount> account,
                                    PliroCallbackRef callback);

    // The account's privileged token when it has one, else its ordinary token.
    QString oauth2Token() const override;
    // Marks the privileged token expired and posts
    // "PliroAccountSuperpowerTokenExpiredNotification", then
    // "PliroAccountSuperpowerAuthorizeStateChangedNotification".
    void tokenDidExpire() override;
};
