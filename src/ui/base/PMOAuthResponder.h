#pragma once

// A window that starts a browser sign-in and is told how it ends.

#include <QString>

#include <cstdint>
#include <memory>

class PliroRequestError;
class QUrl;
class QWidget;

class PMOAuthResponder {
public:
    virtual ~PMOAuthResponder() = default;
    // Whether the returned token may be verified for this window.
    virtual bool shouldAddAccountWithAccessToken(const QString &token, uint64_t userID) = 0;
    virtual void willVerifyAccessToken(const QString &token, uint64_t userID) = 0;
    // A null error: the account was added or updated.
    virtual void finishedVerifingAccessToken(const QString &token, uint64_t userID,
                                             const std::shared_ptr<PliroRequestError> &error) = 0;
    // The window a failure alert shows on (null: no alert).
    virtual QWidget *windowForOAuthModalAlert() = 0;
    // No browser took the sign-in page; the sign-in still waits for it.
    virtual void signInPageCouldNotBeOpened(const QUrl &) {}
};
