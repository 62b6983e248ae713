#pragma once

// One value of a PliroJSONDocument, read with QJsonValue's rules. A handle: the
// document must outlive it.

#include <QJsonValue>
#include <QString>

#include <cstdint>

class PliroJSONDocument;
class PliroJSONObject;
class PliroJSONArray;

class PliroJSONValue {
public:
    PliroJSONValue() = default; // Undefined
    PliroJSONValue(const PliroJSONDocument *document, uint32_t index) : document_(document), index_(index) {}

    QJsonValue::Type type() const;
    bool isUndefined() const { return type() == QJsonValue::Undefined; }
    bool isNull() const { return type() == QJsonValue::Null; }
    bool isBool() const { return type() == QJsonValue::Bool; }
    bool isDouble() const { return type() == QJsonValue::Double; }
    bool isString() const { return type() == QJsonValue::String; }
    bool isArray() const { return type() == QJsonValue::Array; }
    bool isObject() const { return type() == QJsonValue::Object; }

    // As QJsonValue: false, 0, a null text and empty containers for other kinds;
    // whole numbers in the signed 64-bit range convert exactly.
    bool toBool() const;
    double toDouble() const;
    qint64 toInteger(qint64 defaultValue = 0) const;
    QString toString() const;
    PliroJSONObject toObject() const;
    PliroJSONArray toArray() const;
    QJsonValue toJsonValue() const;

    const PliroJSONDocument *document() const { return document_; }
    uint32_t index() const { return index_; }

private:
    const PliroJSONDocument *document_ = nullptr;
    uint32_t index_ = 0;
};
