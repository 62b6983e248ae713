/*
 * Loads the sent messages through the account's authenticated requests, leaving merging and
 * announcing to the base class. Without an account both hooks return false, so the loading flag is
 * released.
 */
#include "PliroSentDirectMessageStream.h"

#include "ClassRegistry.h"
#include "PliroAccount.h"
#include "PliroSuperpowerAPI.h"

static const foundation::ClassRegistration<PliroSentDirectMessageStream>
    kRegistration("PliroSentDirectMessageStream");

bool PliroSentDirectMessageStream::_loadNewer() {
    const auto a = account();
    if (!a) return false;
    a->authenticatedSuperpowerRequest(loadNewerResponseCallback())
        ->sentDirectMessagesSinceID(uint64_t(newestMessageID()), 0, kPageSize);
    return true;
}

bool PliroSentDirectMessageStream::_loadOlder() {
    const auto a = account();
    if (!a) return false;
    const int64_t oldest = oldestMessageID();
    // The bound lies one below the oldest held ID, so 500 asks for 499 and down; an empty stream
    // passes 0 and sets no bound.
    a->authenticatedSuperpowerRequest(loaderOlderResponseCallback())
        ->sentDirectMessagesSinceID(0, oldest > 0 ? uint64_t(oldest - 1) : 0, kPageSize);
    return true;
}
