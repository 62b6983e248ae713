#pragma once

// One entry of an account's favourites: the element's "status" member is the
// status, marked favourited.

#include "PliroStatus.h"

class PliroFavoriteStatus : public PliroStatus {
    PLIRO_MODEL_CLASS(PliroFavoriteStatus, PliroStatus)
public:
    // Reads the element's "status" member (an element without one gives an empty
    // status with ID 0), then sets favorited.
    bool initWithJSONDictionary(const PliroJSONObject &dictionary,
                                const std::weak_ptr<PliroAccount> &account) override;
    static QString defaultJSONArrayRootKey() { return QStringLiteral("favorites"); }
};
