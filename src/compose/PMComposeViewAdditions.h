#pragma once

// What every view offers of the composer: a direct-message composition to a
// user for an account, placed beside the view. The compose window is not here
// yet; until it is, a handler may be installed in its place, and without one
// nothing opens (a log line says so) and nothing changes. Main thread only.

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
