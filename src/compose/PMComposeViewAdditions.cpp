/*
 * Routes a message request to the installed handler, or to the compose window controller when
 * there is none.
 */
#include "PMComposeViewAdditions.h"

#include "KQComposeWindowController.h"

namespace {
PMComposeViewAdditions::MessageHandler &handler() {
    // Never deleted, so it stays usable while other statics are destroyed.
    static auto *h = new PMComposeViewAdditions::MessageHandler();
    return *h;
}
} // namespace

void PMComposeViewAdditions::sendMessageToUser(const std::shared_ptr<toolkit::View> &view,
                                               const std::shared_ptr<PliroUser> &user,
                                               const std::shared_ptr<PliroAccount> &account) {
    // Calls a copy, so the handler may replace itself while running.
    if (const MessageHandler h = handler()) {
        h(view, user, account);
        return;
    }
    KQComposeWindowController::sendMessageToUser(view, user, account);
}

void PMComposeViewAdditions::setMessageHandler(MessageHandler h) {
    handler() = std::move(h);
}
