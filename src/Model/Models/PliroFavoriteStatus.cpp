/*
 * Unwraps a favourites element for the base reader, then sets favorited last so that reading the
 * status cannot overwrite it.
 */
#include "PliroFavoriteStatus.h"

#include "ClassRegistry.h"

PLIRO_MODEL_CLASS_IMPL(PliroFavoriteStatus);

bool PliroFavoriteStatus::initWithJSONDictionary(const PliroJSONObject &d,
                                                 const std::weak_ptr<PliroAccount> &account) {
    if (!PliroStatus::initWithJSONDictionary(d.value("status").toObject(), account)) return false;
    setFavorited(true);
    return true;
}
