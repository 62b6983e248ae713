#pragma once

// What every view offers of the composer: a direct-message composition to a
// user for an account, its window's top-left corner at the view's composition
// point. A handler may be installed in its place (tests). Main thread only.

#include <functional>
#include <memory>

class PliroAccount;
class PliroUser;

namespace toolkit {
class View;
}

class PMComposeViewAdditions {
public:
    PMComposeViewAdditions() = delete;

    using MessageHandler =
        std::function<void(const std::shared_ptr<toolkit::View> &view, const std::shared_ptr<PliroUser> &user,
                           const std::shared_ptr<PliroAccount> &account)>;

    static void sendMessageToUser(const std::shared_ptr<toolkit::View> &view,
                                  const std::shared_ptr<PliroUser> &user,
                                  const std::shared_ptr<PliroAccount> &account);
    // Null removes it.
    static void setMessageHandler(MessageHandler handler);
};
