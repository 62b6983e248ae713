/*
 * Finds members by walking the document's flat node table in place. A key sits at some index, its
 * value at the next one, and next() on the value leads to the following key. The Latin-1 lookup
 * remembers where it stopped, while the UTF-16 one starts at the first key each time. A
 * default-made object has no document, which each method tests before touching a node.
 */
#include "PliroJSONObject.h"

#include "PliroJSONDocument.h"

#include <QByteArray>

// document_ is read from owner_, so owner_ has to stay declared before it in the class. The
// converted object is the new document's root, at index 0.
PliroJSONObject::PliroJSONObject(const QJsonObject &object)
    : owner_(PliroJSONDocument::fromJsonValue(object)), document_(owner_.get()), index_(0) {}

PliroJSONValue PliroJSONObject::value(QLatin1StringView key) const {
    if (!document_) return PliroJSONValue();
    const auto &object = document_->node(index_);
    const uint32_t first = index_ + 1, end = object.offset;
    const char *bytes = key.data();
    const auto length = uint32_t(key.size());
    // The bytes of an ASCII key are its UTF-8; any other goes the long way.
    for (uint32_t i = 0; i < length; ++i)
        if (uchar(bytes[i]) >= 0x80) return value(QStringView(QString::fromLatin1(key)));
    if (object.slow) {
        // Escaped or repeated keys: every key is compared and the last match wins.
        uint32_t found = 0;
        // For {"a":[1,2],"b":3} at index 0, "a" is at 1, the array at 2 and its elements at 3 and
        // 4. next(2) gives 5, the key "b". A found of 0 can mean "none" because a value's index is
        // at least 2.
        for (uint32_t i = first; i < end; i = document_->next(i + 1))
            if (document_->keyEquals(i, bytes, length)) found = i + 1;
        return found ? PliroJSONValue(document_, found) : PliroJSONValue();
    }
    // Keys are distinct: the first match is the only one. Start after the last hit.
    const uint32_t start = hint_ > first && hint_ < end ? hint_ : first;
    for (uint32_t i = start; i < end; i = document_->next(i + 1)) {
        if (document_->keyEquals(i, bytes, length)) {
            // After the last member the hint equals end, so the next lookup starts at the first
            // key again.
            hint_ = document_->next(i + 1);
            return PliroJSONValue(document_, i + 1);
        }
    }
    // Wraps round to the keys before the start, so a missing key costs one comparison per member.
    for (uint32_t i = first; i < start; i = document_->next(i + 1)) {
        if (document_->keyEquals(i, bytes, length)) {
            hint_ = document_->next(i + 1);
            return PliroJSONValue(document_, i + 1);
        }
    }
    return PliroJSONValue();
}

PliroJSONValue PliroJSONObject::value(QStringView key) const {
    if (!document_) return PliroJSONValue();
    const auto &object = document_->node(index_);
    uint32_t found = 0;
    for (uint32_t i = index_ + 1; i < object.offset; i = document_->next(i + 1)) {
        if (document_->keyEquals(i, key)) {
            found = i + 1;
            // Only a slow object can repeat a key, so only there must the walk go on to the last
            // match.
            if (!object.slow) break;
        }
    }
    return found ? PliroJSONValue(document_, found) : PliroJSONValue();
}

PliroJSONValue PliroJSONObject::toValue() const {
    if (document_) return PliroJSONValue(document_, index_);
    // Never destroyed: handles to it may be read while the program exits.
    static const PliroJSONDocument &empty =
        *new PliroJSONDocument(*PliroJSONDocument::fromJsonValue(QJsonObject()));
    return PliroJSONValue(&empty, 0);
}

qsizetype PliroJSONObject::size() const {
    if (!document_) return 0;
    const auto &object = document_->node(index_);
    // A slow object may repeat a key, so it is counted through a QJsonObject, which keeps one of
    // each: {"a":1,"a":2} gives 1.
    if (!object.slow) return qsizetype(object.span.length);
    return toJsonObject().size();
}

bool PliroJSONObject::isEmpty() const {
    return !document_ || document_->node(index_).span.length == 0;
}

QJsonObject PliroJSONObject::toJsonObject() const {
    if (!document_) return QJsonObject();
    return document_->toJsonValue(index_).toObject();
}

QJsonObject PliroJSONObject::toJsonObjectWithout(QStringView key) const {
    QJsonObject out;
    if (!document_) return out;
    const auto &object = document_->node(index_);
    // insert() replaces an earlier entry, so a repeated key ends with its last value, as in
    // value().
    for (uint32_t i = index_ + 1; i < object.offset; i = document_->next(i + 1))
        if (!document_->keyEquals(i, key)) out.insert(document_->string(i), document_->toJsonValue(i + 1));
    return out;
}
