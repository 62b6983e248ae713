#include "PliroAccount.h"

#include "PliroAPI.h"
#include "PliroSuperpowerAPI.h"
#include "PliroUser.h"
#include "ServiceSettings.h"

PliroAccount::~PliroAccount() = default;

QString PliroAccount::apiRoot() const {
    return apiRoot_.isEmpty() ? foundation::ServiceSettings::current()->apiRoot().toString() : apiRoot_;
}

std::shared_ptr<PliroAPI> PliroAccount::authenticatedRequest(PliroCallbackRef callback) {
    return PliroAPI::authenticatedRequestWithAPIRoot(
        apiRoot(), std::static_pointer_cast<PliroAccount>(shared_from_this()), std::move(callback));
}

std::shared_ptr<PliroAPI> PliroAccount::authenticatedRequestWithCompletion(PliroCallback::Block completion) {
    return authenticatedRequest(PliroCallbackForBlock(std::move(completion), nullptr));
}

std::shared_ptr<PliroSuperpowerAPI> PliroAccount::authenticatedSuperpowerRequest(PliroCallbackRef callback) {
    return PliroSuperpowerAPI::authenticatedRequestWithAPIRoot(
        apiRoot(), std::static_pointer_cast<PliroAccount>(shared_from_this()), std::move(callback));
}

std::shared_ptr<PliroSuperpowerAPI>
PliroAccount::authenticatedSuperpowerRequestWithCompletion(PliroCallback::Block completion) {
    return authenticatedSuperpowerRequest(PliroCallbackForBlock(std::move(completion), nullptr));
}

void PliroAccount::refreshTimelineForType(int64_t) {}
