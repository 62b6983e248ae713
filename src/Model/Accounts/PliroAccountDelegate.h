#pragma once

// What an account tells whoever watches its activity. Nothing assigns one by
// default; without a delegate the account tells nobody.

#include "Object.h"

#include <QString>

#include <memory>

class PliroAccount;
class PliroComposition;
class PliroRequestError;
class PliroUnread;

class PliroAccountDelegate {
public:
    virtual ~PliroAccountDelegate() = default;

    // An unread poll was sent.
    virtual void accountDidCheckingUnreadCount(const std::shared_ptr<PliroAccount> &account) = 0;
    // An unread poll answered, after the counters were updated.
    virtual void accountFinishCheckingUnreadCount(const std::shared_ptr<PliroAccount> &account,
                                                  const std::shared_ptr<PliroUnread> &unread) = 0;
    // Sending a composition failed.
    virtual void accountDidFailToPost(const std::shared_ptr<PliroAccount> &account,
                                      const std::shared_ptr<PliroComposition> &composition,
                                      const QString &errorMessage,
                                      const std::shared_ptr<PliroRequestError> &error) = 0;
};
