#pragma once

// Keyed archives in CBOR. Each archived object is a keyed container tagged
// with its registered class name; an object referenced twice is written once.

#include "Geometry.h"
#include "Object.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace foundation {

class KeyedArchiver;
class KeyedUnarchiver;

// Implemented by every archivable class; the class registers its name and a
// factory in ClassRegistry (see ClassRegistry.h).
class Coding {
public:
    virtual ~Coding() = default;
    virtual void encodeWithCoder(KeyedArchiver &coder) const = 0;
    // Called on a fresh object made by the registry's factory. Answers the object
    // to use: usually `self`, or another object in its place, or null.
    virtual ObjectRef initWithCoder(KeyedUnarchiver &coder, ObjectRef self) = 0;
};

class KeyedArchiver {
public:
    KeyedArchiver();
    ~KeyedArchiver();

    // An archive whose root is `root` (an object implementing Coding).
    static QByteArray archivedData(const ObjectRef &root);
    // An archive whose root is an array of objects.
    static QByteArray archivedDataWithArray(const std::vector<ObjectRef> &roots);

    void encodeObject(const ObjectRef &object, const QString &key); // null: not written
    void encodeObjects(const std::vector<ObjectRef> &objects, const QString &key);
    void encodeString(const QString &value, const QString &key); // null string: not written
    void encodeBool(bool value, const QString &key);
    void encodeInt32(int32_t value, const QString &key);
    void encodeInt64(int64_t value, const QString &key);
    void encodeUInt64(uint64_t value, const QString &key);
    void encodeDouble(double value, const QString &key);
    void encodeBytes(const QByteArray &value, const QString &key); // null array: not written
    // Plain values: QString, bool, integers, double, QByteArray, QVariantList, QVariantMap.
    void encodeVariant(const QVariant &value, const QString &key);
    void encodeRect(const Rect &value, const QString &key);
    void encodePoint(const Point &value, const QString &key);
    void encodeSize(const Size &value, const QString &key);
    void encodeRange(const Range &value, const QString &key);
    void encodeEdgeInsets(const EdgeInsets &value, const QString &key);

    QByteArray finish(const ObjectRef &root);
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

class KeyedUnarchiver {
public:
    ~KeyedUnarchiver();
    // Null on unknown classes, truncated or corrupt input; never crashes.
    static ObjectRef unarchiveObject(const QByteArray &data);
    // `elements` (optional) counts the array's elements, those that decoded to nothing too.
    static std::vector<ObjectRef> unarchiveArray(const QByteArray &data, bool *ok = nullptr,
                                                 qsizetype *elements = nullptr);
    template <class T> static std::shared_ptr<T> unarchive(const QByteArray &data) {
        return std::dynamic_pointer_cast<T>(unarchiveObject(data));
    }

    bool containsKey(const QString &key) const;
    ObjectRef decodeObject(const QString &key);
    template <class T> std::shared_ptr<T> decodeObjectOf(const QString &key) {
        return std::dynamic_pointer_cast<T>(decodeObject(key));
    }
    std::vector<ObjectRef> decodeObjects(const QString &key);
    QString decodeString(const QString &key);
    bool decodeBool(const QString &key);
    int32_t decodeInt32(const QString &key); // an int64 is narrowed, saturating
    int64_t decodeInt64(const QString &key); // an int32 is widened
    uint64_t decodeUInt64(const QString &key);
    double decodeDouble(const QString &key);
    QByteArray decodeBytes(const QString &key);
    QVariant decodeVariant(const QString &key);
    Rect decodeRect(const QString &key);
    Point decodePoint(const QString &key);
    Size decodeSize(const QString &key);
    Range decodeRange(const QString &key);
    EdgeInsets decodeEdgeInsets(const QString &key);

    struct Impl;
    explicit KeyedUnarchiver(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace foundation
