/*
 * Keeps a lazily created record on each account, holding the removed mark and weak references to
 * the requests started through send(). setRemoved() sets the mark before it stops polling and
 * cancels, so a send() made during that teardown is already refused. Only requests started through
 * send() with an account are recorded, so a removal cancels no others.
 */
#include "PliroAccountRemoval.h"

#include "Log.h"
#include "PliroAccount.h"
#include "PliroHTTPRequest.h"

#include <QUrl>

#include <algorithm>
#include <vector>

namespace {

const foundation::AttachmentKey kRemovalKey{"accountRemoval"};

class RemovalState : public foundation::Object {
public:
    bool removed = false;
    std::vector<std::weak_ptr<PliroHTTPRequest>> running;
};

std::shared_ptr<RemovalState> stateOf(const PliroAccount &account) {
    return account.attachmentAs<RemovalState>(kRemovalKey);
}

} // namespace

bool PliroAccountRemoval::isRemoved(const PliroAccount *account) {
    if (!account) return false;
    const auto state = stateOf(*account);
    return state && state->removed;
}

void PliroAccountRemoval::setRemoved(PliroAccount &account, bool removed) {
    auto state = stateOf(account);
    if (!state) {
        // An account without a record already reads as not removed, so clearing the mark creates
        // nothing.
        if (!removed) return;
        state = std::make_shared<RemovalState>();
        account.setAttachment(kRemovalKey, state);
    }
    state->removed = removed;
    if (!removed) return;
    account.stopDirectMessageStreaming();
    // Each cancelled answer is dropped by its call object, unseen by its caller.
    const auto running = std::move(state->running);
    state->running.clear();
    for (const auto &weak : running)
        if (auto request = weak.lock()) request->cancelRequest();
}

bool PliroAccountRemoval::send(PliroAccount *account, const std::shared_ptr<PliroHTTPRequest> &request) {
    if (!request) return false;
    if (isRemoved(account)) {
        foundation::log(QStringLiteral("Not sent for a removed account: %1").arg(request->url().path()));
        return false;
    }
    request->startRequest();
    if (!account) return true;
    auto state = stateOf(*account);
    if (!state) {
        state = std::make_shared<RemovalState>();
        account->setAttachment(kRemovalKey, state);
    }
    // Released or finished requests are dropped at each send, which keeps the list from growing
    // with the account's whole history.
    std::erase_if(state->running, [](const auto &weak) {
        const auto r = weak.lock();
        return !r || !r->isRunning();
    });
    state->running.push_back(request);
    return true;
}
