/*
 * Turns a graph of objects into one CBOR document: a flat table of encoded objects and a root that
 * points into it by index. An archiving call resets the state, then Impl::reference enters each
 * object on first sight and runs its encodeWithCoder. That calls back into the encode methods,
 * whose values put stores in the innermost open container, so they have an effect only during such
 * a call. Nested objects recurse through reference, and archive finally assembles the table and
 * clears the state.
 */
#include "KeyedArchiver.h"

#include "ArchiveFormat.h"
#include "ClassRegistry.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QtEndian>

#include <limits>
#include <unordered_map>

namespace foundation {

using namespace archive;

namespace {

// A QCborValue integer is a signed 64-bit number. Values up to 9223372036854775807 are stored as
// such; from the next one on, they become eight big-endian bytes under a tag.
QCborValue unsignedValue(uint64_t value) {
    if (value <= uint64_t(std::numeric_limits<int64_t>::max())) return QCborValue(qint64(value));
    QByteArray bytes(8, Qt::Uninitialized);
    qToBigEndian(quint64(value), bytes.data());
    return QCborValue(kTagBigUnsigned, QCborValue(bytes));
}

// A plain value as CBOR; undefined for what an archive cannot hold.
QCborValue plainValue(const QVariant &value, int depth) {
    // Bounds the recursion: the outermost value has depth 0, and each list or map adds one. Beyond
    // the limit a value is treated like an unsupported type.
    if (depth > kMaxValueDepth) return QCborValue(QCborSimpleType::Undefined);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QCborValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QCborValue(qint64(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return unsignedValue(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(value.toDouble());
    case QMetaType::QString:
        return QCborValue(value.toString());
    case QMetaType::QByteArray:
        return QCborValue(value.toByteArray());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QCborArray array;
        for (const QVariant &item : value.toList()) {
            QCborValue v = plainValue(item, depth + 1);
            // Keep positions: what cannot be written stands as null.
            array.append(v.isUndefined() ? QCborValue(nullptr) : v);
        }
        return array;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QCborMap map;
        // The conversion to a QVariantMap sorts the keys, so a hash is written in key order and
        // not in its own changing iteration order.
        const QVariantMap m = value.toMap();
        for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
            QCborValue v = plainValue(it.value(), depth + 1);
            // A map entry has a key and no position to keep, so one that is null or cannot be
            // written is simply left out.
            if (!v.isUndefined() && !v.isNull()) map.insert(it.key(), v);
        }
        return map;
    }
    default:
        return QCborValue(QCborSimpleType::Undefined);
    }
}

// The tag is what tells types with equally many numbers apart, such as a point and a size. The
// order of the values is the callers' and belongs to the stored format.
QCborValue numbers(QCborTag tag, std::initializer_list<double> values) {
    QCborArray array;
    for (double v : values)
        array.append(v);
    return QCborValue(tag, array);
}

} // namespace

struct KeyedArchiver::Impl {
    std::vector<QCborMap> objects;
    // Keyed by address, not by equality: one object met twice shares an entry, while two equal
    // objects get one each.
    std::unordered_map<const Object *, qsizetype> indexOf;
    // Held so that no address in indexOf is reused by a new object mid-archive.
    std::vector<ObjectRef> keepAlive;
    // The value containers of the objects being encoded, innermost last.
    std::vector<QCborMap> stack;

    void reset() {
        objects.clear();
        indexOf.clear();
        keepAlive.clear();
        stack.clear();
    }

    void put(const QString &key, QCborValue value) {
        if (stack.empty()) {
            qWarning("KeyedArchiver: \"%s\" is encoded outside encodeWithCoder and dropped", qPrintable(key));
            return;
        }
        // A null or undefined value leaves the key out, which lets callers pass on the result of a
        // failed reference unchecked.
        if (value.isUndefined() || value.isNull()) return;
        stack.back().insert(key, std::move(value));
    }

    // A reference to the object, encoding it on first sight; undefined when the
    // object cannot be archived.
    QCborValue reference(KeyedArchiver &coder, const ObjectRef &object) {
        if (!object) return QCborValue(QCborSimpleType::Undefined);
        // Looked up before the depth check, so an object already in the table can be referred to
        // at any depth. With A holding B and B holding A, the second meeting with A yields index 0
        // and ends the recursion.
        if (auto it = indexOf.find(object.get()); it != indexOf.end())
            return QCborValue(kTagObject, QCborValue(qint64(it->second)));
        const auto *coding = dynamic_cast<const Coding *>(object.get());
        if (!coding) {
            qWarning("KeyedArchiver: %s does not archive itself; not written",
                     qPrintable(object->className()));
            return QCborValue(QCborSimpleType::Undefined);
        }
        // The stack holds one container per object being encoded, so its size is the nesting
        // depth. A refused object is not entered in the table and can still be written if it turns
        // up again at a shallower level.
        if (stack.size() >= size_t(kMaxObjectDepth)) {
            qWarning("KeyedArchiver: objects nested too deep; %s not written",
                     qPrintable(object->className()));
            return QCborValue(QCborSimpleType::Undefined);
        }
        const QString className = object->className();
        // This only warns; the object is written all the same.
        if (!ClassRegistry::isRegistered(className))
            qWarning("KeyedArchiver: class %s is not registered and will not decode", qPrintable(className));

        // Reserves the slot before nested objects claim theirs: if A holds B, A gets index 0 and B
        // index 1, although B's entry is completed first.
        const qsizetype index = qsizetype(objects.size());
        objects.emplace_back();
        indexOf.emplace(object.get(), index);
        keepAlive.push_back(object);
        // Registered before encoding, so a cycle back to this object becomes a reference.
        stack.emplace_back();
        coding->encodeWithCoder(coder);
        QCborMap entry;
        entry.insert(kClassKey, className);
        entry.insert(kValuesKey, std::move(stack.back()));
        stack.pop_back();
        // Addressed by index, because nested objects may have grown the vector and moved its
        // elements since the slot was reserved.
        objects[size_t(index)] = std::move(entry);
        return QCborValue(kTagObject, QCborValue(qint64(index)));
    }

    QByteArray archive(const QCborValue &root) {
        QCborArray table;
        for (auto &o : objects)
            table.append(std::move(o));
        QCborMap top;
        top.insert(kFormatKey, kFormat);
        top.insert(kObjectsKey, std::move(table));
        top.insert(kRootKey, root);
        // The table has been moved into the document by now, so the state can be cleared, which
        // also releases the objects held in keepAlive.
        reset();
        return QCborValue(std::move(top)).toCbor();
    }
};

KeyedArchiver::KeyedArchiver() : impl_(std::make_unique<Impl>()) {}
KeyedArchiver::~KeyedArchiver() = default;

QByteArray KeyedArchiver::archivedData(const ObjectRef &root) {
    KeyedArchiver archiver;
    return archiver.finish(root);
}

QByteArray KeyedArchiver::archivedDataWithArray(const std::vector<ObjectRef> &roots) {
    KeyedArchiver archiver;
    archiver.impl_->reset();
    QCborArray refs;
    for (const auto &o : roots) {
        QCborValue ref = archiver.impl_->reference(archiver, o);
        // Roots that are null or cannot be archived are skipped and later ones move up: three
        // roots with a null in the middle give two references. With no usable root the result is
        // still an archive, with an empty list as its root.
        if (!ref.isUndefined()) refs.append(ref);
    }
    return archiver.impl_->archive(refs);
}

QByteArray KeyedArchiver::finish(const ObjectRef &root) {
    impl_->reset();
    QCborValue ref = impl_->reference(*this, root);
    // A null root, or one that cannot be archived, gives a null byte array instead of a document.
    if (ref.isUndefined()) {
        impl_->reset();
        return QByteArray();
    }
    return impl_->archive(ref);
}

void KeyedArchiver::encodeObject(const ObjectRef &object, const QString &key) {
    if (!object) return;
    // Outside encodeWithCoder, put is called just for its warning. Going on to reference would
    // encode the object into the table with no container to hold the reference.
    if (impl_->stack.empty()) return impl_->put(key, QCborValue());
    QCborValue ref = impl_->reference(*this, object);
    impl_->put(key, ref);
}

void KeyedArchiver::encodeObjects(const std::vector<ObjectRef> &objects, const QString &key) {
    if (impl_->stack.empty()) return impl_->put(key, QCborValue());
    QCborArray refs;
    for (const auto &o : objects) {
        QCborValue ref = impl_->reference(*this, o);
        // Objects that cannot be archived are skipped without a placeholder, so positions can
        // shift, unlike in the lists of plainValue. An empty list is still written under its key.
        if (!ref.isUndefined()) refs.append(ref);
    }
    impl_->put(key, refs);
}

void KeyedArchiver::encodeString(const QString &value, const QString &key) {
    // Only a null string is left out; an empty one that is not null is written.
    if (value.isNull()) return;
    impl_->put(key, QCborValue(value));
}

void KeyedArchiver::encodeBool(bool value, const QString &key) {
    impl_->put(key, QCborValue(value));
}
void KeyedArchiver::encodeInt32(int32_t value, const QString &key) {
    impl_->put(key, QCborValue(qint64(value)));
}
void KeyedArchiver::encodeInt64(int64_t value, const QString &key) {
    impl_->put(key, QCborValue(qint64(value)));
}
void KeyedArchiver::encodeUInt64(uint64_t value, const QString &key) {
    impl_->put(key, unsignedValue(value));
}
void KeyedArchiver::encodeDouble(double value, const QString &key) {
    impl_->put(key, QCborValue(value));
}

void KeyedArchiver::encodeBytes(const QByteArray &value, const QString &key) {
    if (value.isNull()) return;
    impl_->put(key, QCborValue(value));
}

void KeyedArchiver::encodeVariant(const QVariant &value, const QString &key) {
    // Null texts and bytes are not written, as with encodeString and encodeBytes.
    if (!value.isValid() || value.isNull()) return;
    // In Qt 6, QVariant::isNull does not ask the contained string or byte array whether it is
    // null, so both are checked here.
    if (value.typeId() == QMetaType::QString && value.toString().isNull()) return;
    if (value.typeId() == QMetaType::QByteArray && value.toByteArray().isNull()) return;
    QCborValue v = plainValue(value, 0);
    // Warns only when the value as a whole is unsupported, and put then drops it. Unsupported
    // items inside a list or map are replaced or left out silently.
    if (v.isUndefined())
        qWarning("KeyedArchiver: value of type %s for \"%s\" cannot be archived", value.typeName(),
                 qPrintable(key));
    impl_->put(key, v);
}

void KeyedArchiver::encodeRect(const Rect &v, const QString &key) {
    impl_->put(key, numbers(kTagRect, {v.origin.x, v.origin.y, v.size.width, v.size.height}));
}

void KeyedArchiver::encodePoint(const Point &v, const QString &key) {
    impl_->put(key, numbers(kTagPoint, {v.x, v.y}));
}

void KeyedArchiver::encodeSize(const Size &v, const QString &key) {
    impl_->put(key, numbers(kTagSize, {v.width, v.height}));
}

void KeyedArchiver::encodeRange(const Range &v, const QString &key) {
    // Written as integers rather than through numbers, which would turn them into doubles and lose
    // exactness above 2^53.
    QCborArray array{qint64(v.location), qint64(v.length)};
    impl_->put(key, QCborValue(kTagRange, array));
}

void KeyedArchiver::encodeEdgeInsets(const EdgeInsets &v, const QString &key) {
    impl_->put(key, numbers(kTagEdgeInsets, {v.top, v.left, v.bottom, v.right}));
}

} // namespace foundation
