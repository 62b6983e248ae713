/*
 * Compares suggestion rows by ID and turns the avatar text into a URL on first read.
 */
#include "PliroAutocompleteResultItem.h"

bool PliroAutocompleteResultItem::isEqual(const foundation::Object *other) const {
    if (other == this) return true;
    const auto *item = dynamic_cast<const PliroAutocompleteResultItem *>(other);
    // Two items without an ID are different rows.
    return item && !itemID_.isNull() && !item->itemID_.isNull() && itemID_ == item->itemID_;
}

QUrl PliroAutocompleteResultItem::autocompleteImageURL() const {
    if (!avatarText_.isEmpty()) {
        const QUrl url(avatarText_);
        autocompleteImageURL_ = url.isValid() ? url : QUrl();
        // Clearing the text marks it as parsed, even if invalid. This const getter writes members,
        // so concurrent reads need a lock.
        avatarText_.clear();
    }
    return autocompleteImageURL_;
}
