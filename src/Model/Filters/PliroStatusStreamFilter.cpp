/*
 * Keeps every row, null included, until a subclass narrows the test.
 */
#include "PliroStatusStreamFilter.h"

PliroStatusStreamFilter::~PliroStatusStreamFilter() = default;

bool PliroStatusStreamFilter::validStatus(const std::shared_ptr<PliroBaseStatus> &) const {
    return true;
}
