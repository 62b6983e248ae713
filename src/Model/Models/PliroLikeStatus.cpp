/*
 * Registers the like class and gives its records one localized text.
 */
#include "PliroLikeStatus.h"

#include "ClassRegistry.h"
#include "LocalizedStrings.h"

PLIRO_MODEL_CLASS_IMPL(PliroLikeStatus);

QString PliroLikeStatus::text() const {
    return foundation::localized("Like!");
}
