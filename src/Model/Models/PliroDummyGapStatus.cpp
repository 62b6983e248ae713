/*
 * Supplies the gap placeholder's coding table, whose one entry ties the "loading" key to its
 * getter and setter.
 */
#include "PliroDummyGapStatus.h"

#include "ClassRegistry.h"

PLIRO_MODEL_CLASS_IMPL(PliroDummyGapStatus);

PliroCodingTable PliroDummyGapStatus::ownCodingProperties() {
    return {property<PliroDummyGapStatus>("loading", &PliroDummyGapStatus::loading,
                                          &PliroDummyGapStatus::setLoading)};
}
