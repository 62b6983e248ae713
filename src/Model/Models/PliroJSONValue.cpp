/*
 * Reads one node of the document's table and answers in QJsonValue's terms. Each reader checks for
 * a missing document first, then for the node's kind, because the node's number fields share
 * storage and only the kind tells which one is valid. Containers come back as handles to the same
 * document and index, with nothing copied; toJsonValue() builds a separate Qt value.
 */
#include "PliroJSONValue.h"

#include "PliroJSONArray.h"
#include "PliroJSONDocument.h"
#include "PliroJSONObject.h"

#include <cmath>

using Kind = PliroJSONDocument::Kind;

QJsonValue::Type PliroJSONValue::type() const {
    if (!document_) return QJsonValue::Undefined;
    switch (document_->node(index_).kind) {
    case Kind::Undefined:
        return QJsonValue::Undefined;
    case Kind::Null:
        return QJsonValue::Null;
    case Kind::False:
    case Kind::True:
        return QJsonValue::Bool;
    // QJsonValue has one number type, so both stored forms report Double.
    case Kind::Integer:
    case Kind::Double:
        return QJsonValue::Double;
    case Kind::String:
        return QJsonValue::String;
    case Kind::Array:
        return QJsonValue::Array;
    case Kind::Object:
        return QJsonValue::Object;
    }
    return QJsonValue::Undefined;
}

// Nothing is converted: the number 1 and the text "true" both give false.
bool PliroJSONValue::toBool() const {
    return document_ && document_->node(index_).kind == Kind::True;
}

double PliroJSONValue::toDouble() const {
    if (!document_) return 0;
    const auto &n = document_->node(index_);
    // Integers beyond 2^53 may round here: 9007199254740993 becomes 9007199254740992. toInteger()
    // keeps them exact.
    if (n.kind == Kind::Integer) return double(n.integer);
    if (n.kind == Kind::Double) return n.number;
    return 0;
}

qint64 PliroJSONValue::toInteger(qint64 defaultValue) const {
    if (!document_) return defaultValue;
    const auto &n = document_->node(index_);
    if (n.kind == Kind::Integer) return n.integer;
    if (n.kind == Kind::Double) {
        // Exactly representable whole numbers only, as QJsonValue.
        const double d = n.number;
        // The lower bound, -2^63, fits in qint64 and is allowed; 2^63 does not fit and is
        // excluded, since casting it would be undefined. So 2.0 gives 2, while 2.5 gives the
        // default.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return qint64(d);
    }
    return defaultValue;
}

QString PliroJSONValue::toString() const {
    if (!document_ || document_->node(index_).kind != Kind::String) return QString();
    return document_->string(index_);
}

PliroJSONObject PliroJSONValue::toObject() const {
    if (!document_ || document_->node(index_).kind != Kind::Object) return PliroJSONObject();
    return PliroJSONObject(document_, index_);
}

PliroJSONArray PliroJSONValue::toArray() const {
    if (!document_ || document_->node(index_).kind != Kind::Array) return PliroJSONArray();
    return PliroJSONArray(document_, index_);
}

QJsonValue PliroJSONValue::toJsonValue() const {
    if (!document_) return QJsonValue(QJsonValue::Undefined);
    return document_->toJsonValue(index_);
}
