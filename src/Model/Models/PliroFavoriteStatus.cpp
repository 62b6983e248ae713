#include "PliroFavoriteStatus.h"

#include "ClassRegistry.h"

PLIRO_MODEL_CLASS_IMPL(PliroFavoriteStatus);

bool PliroFavoriteStatus::initWithJSONDictionary(const QJsonObject &d,
                                                 const std::weak_ptr<PliroAccount> &account) {
    if (!PliroStatus::initWithJSONDictionary(d.value(QLatin1StringView("status")).toObject(), account))
        return false;
    setFavorited(true);
    return true;
}
