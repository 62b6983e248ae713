/*
 * Hides a status exactly when it exists and reports itself as an advertisement; null passes.
 */
#include "PliroStatusAdvertisementFilter.h"

#include "PliroBaseStatus.h"

PliroStatusAdvertisementFilter::~PliroStatusAdvertisementFilter() = default;

bool PliroStatusAdvertisementFilter::validateStatus(const std::shared_ptr<PliroBaseStatus> &status) const {
    return status && status->isAdvertisement();
}
