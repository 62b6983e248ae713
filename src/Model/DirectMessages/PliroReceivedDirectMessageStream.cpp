/*
 * Loads the received messages through the account's authenticated requests and passes new arrivals
 * on to the user notification center. Both load hooks return false without an account, which makes
 * the base class clear its loading flag.
 */
#include "PliroReceivedDirectMessageStream.h"

#include "ClassRegistry.h"
#include "PliroAccount.h"
#include "PliroSuperpowerAPI.h"
#include "PliroUserNotificationCenter.h"

static const foundation::ClassRegistration<PliroReceivedDirectMessageStream>
    kRegistration("PliroReceivedDirectMessageStream");

bool PliroReceivedDirectMessageStream::_loadNewer() {
    const auto a = account();
    if (!a) return false;
    // An empty stream passes 0 as its newest ID, so the first load has no lower bound.
    a->authenticatedSuperpowerRequest(loadNewerResponseCallback())
        ->directMessagesSinceID(uint64_t(newestMessageID()), 0, kPageSize);
    return true;
}

bool PliroReceivedDirectMessageStream::_loadOlder() {
    const auto a = account();
    if (!a) return false;
    // An empty stream has no lower bound: ask for the newest page, not ID -1.
    const int64_t oldest = oldestMessageID();
    a->authenticatedSuperpowerRequest(loaderOlderResponseCallback())
        ->directMessagesSinceID(0, oldest > 0 ? uint64_t(oldest - 1) : 0, kPageSize);
    return true;
}

void PliroReceivedDirectMessageStream::addMessages(const PliroDirectMessageList &messages) {
    const bool wasLoaded = messagesLoaded();
    // Only what is new raises a notification.
    const PliroDirectMessageList fresh = messagesNotHeld(messages);
    PliroDirectMessageStream::addMessages(messages);
    // messagesLoaded() is still false during the first successful answer, so the backlog raises no
    // notifications.
    if (!wasLoaded || fresh.empty()) return;
    if (auto center = PliroUserNotificationCenter::defaultUserNotificationCenter())
        center->scheduleNotificationForDirectMessages(fresh, account());
}
