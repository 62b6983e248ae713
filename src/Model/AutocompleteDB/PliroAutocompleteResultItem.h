#pragma once

// One suggestion row: a user (type 1) or an action row of the search screen
// (type 99). Equal by item ID. Made for one caller and not shared between
// threads afterwards.

#include "Object.h"
#include "PliroAutoCompleteResultItem.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>

class PliroAutocompleteResultItem : public foundation::Object, public PliroAutoCompleteResultItem {
public:
    static constexpr int64_t kTypeUser = 1;
    static constexpr int64_t kTypeAction = 99;

    PliroAutocompleteResultItem() = default;

    QString className() const override { return QStringLiteral("PliroAutocompleteResultItem"); }
    // The shown text.
    QString description() const override { return autocompleteText_; }

    // The same object, or another item with the same non-null item ID.
    bool isEqual(const foundation::Object *other) const;

    QString autocompleteText() const override { return autocompleteText_; }
    void setAutocompleteText(const QString &v) { autocompleteText_ = v; }
    // The account's remark for the user, shown in brackets.
    QString autocompleteSubtext() const override { return autocompleteSubtext_; }
    void setAutocompleteSubtext(const QString &v) { autocompleteSubtext_ = v; }
    // Empty when the item has no avatar or its text is not a URL.
    QUrl autocompleteImageURL() const override;
    void setAutocompleteImageURL(const QUrl &v) {
        autocompleteImageURL_ = v;
        avatarText_.clear();
    }
    // The avatar as text, made into a URL when first read: a query answers
    // thousands of rows of which a pop-up shows a few.
    void setAutocompleteImageURLText(const QString &text) {
        autocompleteImageURL_ = QUrl();
        avatarText_ = text;
    }
    // Free for the owner.
    foundation::ObjectRef userInfo() const override { return userInfo_; }
    void setUserInfo(const foundation::ObjectRef &v) { userInfo_ = v; }
    // The user ID as decimal text.
    QString itemID() const override { return itemID_; }
    void setItemID(const QString &v) { itemID_ = v; }
    int64_t autocompleteAction() const override { return autocompleteAction_; }
    void setAutocompleteAction(int64_t v) { autocompleteAction_ = v; }
    int64_t autocompleteType() const override { return autocompleteType_; }
    void setAutocompleteType(int64_t v) { autocompleteType_ = v; }
    int64_t priority() const override { return priority_; }
    void setPriority(int64_t v) { priority_ = v; }
    int64_t tag() const override { return tag_; }
    void setTag(int64_t v) { tag_ = v; }
    QString searchableSortableText() const override { return QString(); }

private:
    QString autocompleteText_;
    QString autocompleteSubtext_;
    mutable QUrl autocompleteImageURL_;
    mutable QString avatarText_; // not yet parsed into autocompleteImageURL_
    foundation::ObjectRef userInfo_;
    QString itemID_;
    int64_t autocompleteAction_ = 0;
    int64_t autocompleteType_ = 0;
    int64_t priority_ = 0;
    int64_t tag_ = 0;
};

using PliroAutocompleteResultItemRef = std::shared_ptr<PliroAutocompleteResultItem>;
