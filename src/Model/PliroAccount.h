#pragma once

// One signed-in account of the service. Only the members the models need are
// here so far: the account's own user, which identifies it.

#include "Object.h"
#include "PliroCallback.h"

#include <cstdint>
#include <memory>

class PliroAPI;
class PliroSuperpowerAPI;
class PliroUser;

class PliroAccount : public foundation::Object {
public:
    PliroAccount() = default;
    ~PliroAccount() override;

    QString className() const override { return QStringLiteral("PliroAccount"); }

    // The account's own user; its userID identifies the account.
    std::shared_ptr<PliroUser> user() const { return user_; }
    void setUser(const std::shared_ptr<PliroUser> &user) { user_ = user; }

    // --- service access (read by the call objects) ---------------------------------
    // Root of every endpoint path: the service API host followed by "/2/" (a setting).
    QString apiRoot() const;
    void setApiRoot(const QString &root) { apiRoot_ = root; }
    // The access token sent in the "Authorization" header; null when none.
    QString oAuth2Token() const { return oAuth2Token_; }
    void setOAuth2Token(const QString &token) { oAuth2Token_ = token; }
    // The privileged token; null when the account has none.
    QString superpowerToken() const { return superpowerToken_; }
    void setSuperpowerToken(const QString &token) { superpowerToken_ = token; }
    // Set when the service rejected the respective token.
    bool tokenExpired() const { return tokenExpired_; }
    void setTokenExpired(bool expired) { tokenExpired_ = expired; }
    bool superpowerTokenExpired() const { return superpowerTokenExpired_; }
    void setSuperpowerTokenExpired(bool expired) { superpowerTokenExpired_ = expired; }

    // --- request factories and activity hooks the endpoint catalogue calls ---------
    // (the accounts and activity work completes these)
    // A fresh call object bound to this account and `callback` (null: nobody is told).
    std::shared_ptr<PliroAPI> authenticatedRequest(PliroCallbackRef callback);
    std::shared_ptr<PliroAPI> authenticatedRequestWithCompletion(PliroCallback::Block completion);
    // The same carrying the privileged token when the account has one.
    std::shared_ptr<PliroSuperpowerAPI> authenticatedSuperpowerRequest(PliroCallbackRef callback);
    std::shared_ptr<PliroSuperpowerAPI>
    authenticatedSuperpowerRequestWithCompletion(PliroCallback::Block completion);
    // A privileged token is held and the service has not rejected it.
    bool superpowerAuthorized() const { return !superpowerTokenExpired_ && !superpowerToken_.isNull(); }
    // Called after a successful post: 0 the home timeline, 3 the direct messages.
    // The streams are not part of the account yet, so nothing loads so far.
    virtual void refreshTimelineForType(int64_t type);

private:
    std::shared_ptr<PliroUser> user_;
    QString apiRoot_;
    QString oAuth2Token_;
    QString superpowerToken_;
    bool tokenExpired_ = false;
    bool superpowerTokenExpired_ = false;
};
