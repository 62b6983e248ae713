#include "PliroAccount.h"

#include "PliroUser.h"
#include "ServiceSettings.h"

PliroAccount::~PliroAccount() = default;

QString PliroAccount::apiRoot() const {
    return apiRoot_.isEmpty() ? foundation::ServiceSettings::current()->apiRoot().toString() : apiRoot_;
}
