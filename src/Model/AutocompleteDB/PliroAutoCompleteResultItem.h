#pragma once

// What a suggestion pop-up needs of one row: its texts, avatar, identity and kind.

#include "Object.h"

#include <QString>
#include <QUrl>

#include <cstdint>

class PliroAutoCompleteResultItem {
public:
    virtual ~PliroAutoCompleteResultItem() = default;

    virtual QString autocompleteText() const = 0;
    virtual QString autocompleteSubtext() const = 0;
    // Empty when there is no avatar.
    virtual QUrl autocompleteImageURL() const = 0;
    virtual foundation::ObjectRef userInfo() const = 0;
    virtual QString itemID() const = 0;
    virtual int64_t autocompleteAction() const = 0;
    virtual int64_t autocompleteType() const = 0;
    virtual int64_t priority() const = 0;
    virtual int64_t tag() const = 0;
    // A text to search and sort by instead of autocompleteText(); null for none.
    virtual QString searchableSortableText() const = 0;
};
