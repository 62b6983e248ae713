#pragma once

// An object of a PliroJSONDocument. Looking a key up starts after the member
// found last, so fields read in the answer's order cost one comparison each.
// A repeated key answers its last value, as QJsonObject does.
//
// Made from a QJsonObject, it owns a copy of it in document form (for callers
// that already hold one); otherwise the document must outlive it.

#include "PliroJSONValue.h"

#include <QJsonObject>
#include <QLatin1StringView>
#include <QStringView>

#include <cstdint>
#include <memory>

class PliroJSONObject {
public:
    PliroJSONObject() = default; // empty
    PliroJSONObject(const PliroJSONDocument *document, uint32_t index) : document_(document), index_(index) {}
    PliroJSONObject(const QJsonObject &object); // NOLINT: the adapter for held QJsonObjects

    // Undefined when missing.
    PliroJSONValue value(QLatin1StringView key) const;
    PliroJSONValue value(QStringView key) const;
    PliroJSONValue value(const char *key) const { return value(QLatin1StringView(key)); }
    PliroJSONValue value(const QString &key) const { return value(QStringView(key)); }
    bool contains(QLatin1StringView key) const { return !value(key).isUndefined(); }
    // Distinct keys.
    qsizetype size() const;
    bool isEmpty() const;
    // The object as a value (an empty one when default-made).
    PliroJSONValue toValue() const;

    QJsonObject toJsonObject() const;
    // Every member but `key` (the metadata beside a root key).
    QJsonObject toJsonObjectWithout(QStringView key) const;

    const PliroJSONDocument *document() const { return document_; }
    uint32_t index() const { return index_; }

private:
    std::shared_ptr<const PliroJSONDocument> owner_;
    const PliroJSONDocument *document_ = nullptr;
    uint32_t index_ = 0;
    mutable uint32_t hint_ = 0; // the member after the last one found
};
