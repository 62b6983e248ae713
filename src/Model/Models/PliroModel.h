#pragma once

// The base of every object built from the service's JSON: the array and object
// factories (root keys, server metadata, skipped elements), the account an
// object belongs to, parsing off the main thread, and keyed archiving driven by
// a per-class property table.
//
// Class hooks are static members; the factories are templates on the receiving
// class, so `T::defaultJSONArrayRootKey()` and friends resolve to the most
// derived declaration.

#include "KeyedArchiver.h"
#include "Object.h"
#include "PliroCallback.h"
#include "PliroJSONArray.h"
#include "PliroJSONDocument.h"
#include "PliroJSONObject.h"
#include "PliroJSONValue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PliroAccount;
class PliroModel;

// One archived property: its name (the archive key) and how it travels.
struct PliroCodingProperty {
    QString name;
    std::function<void(const PliroModel &, foundation::KeyedArchiver &, const QString &)> encode;
    std::function<void(PliroModel &, foundation::KeyedUnarchiver &, const QString &)> decode;
};
using PliroCodingTable = std::vector<PliroCodingProperty>;

// Server metadata: the answer's other top-level members, attached to a parse
// result (array or single object).
void pliroSetServerMetaData(foundation::Object &object, const QJsonObject &metadata);
std::optional<QJsonObject> pliroServerMetaData(const foundation::Object &object);

class PliroModel : public foundation::Object, public foundation::Coding {
public:
    PliroModel() = default;
    ~PliroModel() override;

    // --- account ---------------------------------------------------------------
    // The account the object was parsed for; never archived. Main thread only:
    // off it, a held account could be the last one and die on the wrong thread.
    std::shared_ptr<PliroAccount> account() const { return account_.lock(); }
    // What parsing off the main thread hands to nested objects.
    const std::weak_ptr<PliroAccount> &weakAccount() const { return account_; }
    void setAccount(const std::weak_ptr<PliroAccount> &account) { account_ = account; }

    virtual bool isMine() const { return false; }

    // Owned attachment that the timeline's text builder keeps on any model.
    foundation::ObjectRef attributedText() const;
    void setAttributedText(const foundation::ObjectRef &text);

    // --- JSON ----------------------------------------------------------------------
    // `initWithAccount:` then `updateWithJSONDictionary:`; false means the object
    // is discarded. Overridden where an element wraps the real object.
    // The dictionary is read in place from a parsed answer (a QJsonObject converts).
    virtual bool initWithJSONDictionary(const PliroJSONObject &dictionary,
                                        const std::weak_ptr<PliroAccount> &account);
    // Every override calls its superclass first and answers false when that did.
    virtual bool updateWithJSONDictionary(const PliroJSONObject &dictionary);

    // Equality: the same object in the base.
    virtual bool isEqual(const foundation::Object *other) const { return other == this; }
    bool isEqual(const foundation::ObjectRef &other) const { return isEqual(other.get()); }

    // --- class hooks (hidden by subclasses) -----------------------------------------
    static QString defaultJSONArrayRootKey() { return {}; }
    static QString defaultJSONObjectRootKey() { return {}; }
    static QStringList ignoredCodingProperties() { return {}; }
    static void processObjects(const std::shared_ptr<foundation::ObjectArray> &,
                               const std::optional<QJsonObject> &) {}
    static void processObject(const std::shared_ptr<PliroModel> &, const std::optional<QJsonObject> &) {}
    // The declared properties of exactly this class (none for the base).
    static PliroCodingTable ownCodingProperties() { return {}; }

    // --- factories -----------------------------------------------------------------
    // A null root key means the class's default. Answers null for a null JSON value
    // or one of the wrong kind; elements that do not initialise are skipped.
    // The answer's own path reads a PliroJSONDocument; a QJsonValue is converted
    // to one first, so both read through the same factories.
    template <class T>
    static std::shared_ptr<foundation::ObjectArray>
    objectsWithJSONObject(const PliroJSONValue &json, const std::weak_ptr<PliroAccount> &account,
                          const QString &rootKey = QString());
    template <class T>
    static std::shared_ptr<T> objectWithJSONObject(const PliroJSONValue &json,
                                                   const std::weak_ptr<PliroAccount> &account,
                                                   const QString &rootKey = QString());
    template <class T>
    static std::shared_ptr<foundation::ObjectArray>
    objectsWithJSONObject(const QJsonValue &json, const std::weak_ptr<PliroAccount> &account,
                          const QString &rootKey = QString()) {
        const auto document = PliroJSONDocument::fromJsonValue(json);
        return objectsWithJSONObject<T>(document->root(), account, rootKey);
    }
    template <class T>
    static std::shared_ptr<T> objectWithJSONObject(const QJsonValue &json,
                                                   const std::weak_ptr<PliroAccount> &account,
                                                   const QString &rootKey = QString()) {
        const auto document = PliroJSONDocument::fromJsonValue(json);
        return objectWithJSONObject<T>(document->root(), account, rootKey);
    }
    // The same from an answer's bytes: null when they are not a JSON object or array.
    template <class T>
    static std::shared_ptr<foundation::ObjectArray>
    objectsWithJSONData(const QByteArray &bytes, const std::weak_ptr<PliroAccount> &account,
                        const QString &rootKey = QString()) {
        const auto document = PliroJSONDocument::fromJson(bytes);
        return document ? objectsWithJSONObject<T>(document->root(), account, rootKey) : nullptr;
    }

    // The same conversions on a global queue; the callback is invoked once on the
    // main thread with the result (array, object or null).
    template <class T>
    static void parseObjectsWithJSONObject(const QJsonValue &json, const std::weak_ptr<PliroAccount> &account,
                                           const QString &rootKey, PliroCallbackRef callback);
    template <class T>
    static void parseObjectsWithJSONObject(const QJsonValue &json, const std::weak_ptr<PliroAccount> &account,
                                           PliroCallbackRef callback) {
        parseObjectsWithJSONObject<T>(json, account, QString(), std::move(callback));
    }
    template <class T>
    static void parseObjectWithJSONObject(const QJsonValue &json, const std::weak_ptr<PliroAccount> &account,
                                          const QString &rootKey, PliroCallbackRef callback);
    template <class T>
    static void parseObjectWithJSONObject(const QJsonValue &json, const std::weak_ptr<PliroAccount> &account,
                                          PliroCallbackRef callback) {
        parseObjectWithJSONObject<T>(json, account, QString(), std::move(callback));
    }
    // The same over a parsed answer, which the queued work keeps alive.
    template <class T>
    static void parseObjectsWithJSONDocument(std::shared_ptr<const PliroJSONDocument> document,
                                             const std::weak_ptr<PliroAccount> &account,
                                             const QString &rootKey, PliroCallbackRef callback);
    template <class T>
    static void parseObjectWithJSONDocument(std::shared_ptr<const PliroJSONDocument> document,
                                            const std::weak_ptr<PliroAccount> &account,
                                            const QString &rootKey, PliroCallbackRef callback);

    // --- archiving -----------------------------------------------------------------
    // The receiving class's archived property names: its own and its superclasses'
    // declared properties (up to, not including, PliroModel) minus the ignored ones.
    // Built once per class and kept in the process-wide registry.
    template <class T> static const PliroCodingTable &codingTable();
    template <class T> static QStringList codingProperties();
    // The registry entry recorded under a class name (empty when never built).
    static QStringList registeredCodingProperties(const QString &className);

    // Writes every listed property that is not null; reads every listed key the
    // archive holds and leaves the others at their defaults.
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

    // The table of the object's own class (see PLIRO_MODEL_CLASS).
    virtual const PliroCodingTable &instanceCodingTable() const;

    // --- property table helpers for subclasses -------------------------------------
    // One table row from a getter and a setter of class C; the value type picks
    // the archive form (numbers and flags as numbers, texts, nested objects, arrays).
    template <class C, class Getter, class Setter>
    static PliroCodingProperty property(const char *name, Getter getter, Setter setter);

private:
    static void recordCodingProperties(const QString &className, const QStringList &names);
    static void deliverOnMain(std::function<foundation::ObjectRef()> work, PliroCallbackRef callback);

    std::weak_ptr<PliroAccount> account_;
};

// Declares the class's archive name, its table accessor and its superclass link.
// Pair with PLIRO_MODEL_CLASS_IMPL(Name) in the .cpp.
#define PLIRO_MODEL_CLASS(Name, Base)                                                                        \
public:                                                                                                      \
    using Super = Base;                                                                                      \
    using Base::isEqual;                                                                                     \
    QString className() const override {                                                                     \
        return QStringLiteral(#Name);                                                                        \
    }                                                                                                        \
    const PliroCodingTable &instanceCodingTable() const override {                                           \
        return PliroModel::codingTable<Name>();                                                              \
    }                                                                                                        \
                                                                                                             \
private:

#define PLIRO_MODEL_CLASS_IMPL(Name)                                                                         \
    static const foundation::ClassRegistration<Name> kRegistration##Name(#Name)

// ---------------------------------------------------------------------------
// Archive forms of the property value types.

template <class V> struct PliroCodec;

template <> struct PliroCodec<bool> {
    static void encode(foundation::KeyedArchiver &c, const QString &k, bool v) { c.encodeBool(v, k); }
    static bool decode(foundation::KeyedUnarchiver &c, const QString &k) { return c.decodeBool(k); }
};
template <> struct PliroCodec<int8_t> {
    static void encode(foundation::KeyedArchiver &c, const QString &k, int8_t v) { c.encodeInt32(v, k); }
    static int8_t decode(foundation::KeyedUnarchiver &c, const QString &k) {
        return int8_t(std::clamp<int32_t>(c.decodeInt32(k), INT8_MIN, INT8_MAX));
    }
};
template <> struct PliroCodec<int32_t> {
    static void encode(foundation::KeyedArchiver &c, const QString &k, int32_t v) { c.encodeInt32(v, k); }
    static int32_t decode(foundation::KeyedUnarchiver &c, const QString &k) { return c.decodeInt32(k); }
};
template <> struct PliroCodec<int64_t> {
    static void encode(foundation::KeyedArchiver &c, const QString &k, int64_t v) { c.encodeInt64(v, k); }
    static int64_t decode(foundation::KeyedUnarchiver &c, const QString &k) { return c.decodeInt64(k); }
};
template <> struct PliroCodec<uint64_t> {
    static void encode(foundation::KeyedArchiver &c, const QString &k, uint64_t v) { c.encodeUInt64(v, k); }
    static uint64_t decode(foundation::KeyedUnarchiver &c, const QString &k) { return c.decodeUInt64(k); }
};
template <> struct PliroCodec<double> {
    static void encode(foundation::KeyedArchiver &c, const QString &k, double v) { c.encodeDouble(v, k); }
    static double decode(foundation::KeyedUnarchiver &c, const QString &k) { return c.decodeDouble(k); }
};
template <> struct PliroCodec<QString> {
    static void encode(foundation::KeyedArchiver &c, const QString &k, const QString &v) {
        if (!v.isNull()) c.encodeString(v, k);
    }
    static QString decode(foundation::KeyedUnarchiver &c, const QString &k) { return c.decodeString(k); }
};
template <class U> struct PliroCodec<std::shared_ptr<U>> {
    static void encode(foundation::KeyedArchiver &c, const QString &k, const std::shared_ptr<U> &v) {
        if (v) c.encodeObject(v, k);
    }
    static std::shared_ptr<U> decode(foundation::KeyedUnarchiver &c, const QString &k) {
        return c.template decodeObjectOf<U>(k);
    }
};
// An empty list stands for "no list" and is not written.
template <class U> struct PliroCodec<std::vector<std::shared_ptr<U>>> {
    static void encode(foundation::KeyedArchiver &c, const QString &k,
                       const std::vector<std::shared_ptr<U>> &v) {
        if (v.empty()) return;
        c.encodeObjects(std::vector<foundation::ObjectRef>(v.begin(), v.end()), k);
    }
    static std::vector<std::shared_ptr<U>> decode(foundation::KeyedUnarchiver &c, const QString &k) {
        std::vector<std::shared_ptr<U>> out;
        for (const auto &o : c.decodeObjects(k))
            if (auto u = std::dynamic_pointer_cast<U>(o)) out.push_back(std::move(u));
        return out;
    }
};

// ---------------------------------------------------------------------------

template <class C, class Getter, class Setter>
PliroCodingProperty PliroModel::property(const char *name, Getter getter, Setter setter) {
    using V = std::decay_t<std::invoke_result_t<Getter, const C &>>;
    PliroCodingProperty p;
    p.name = QString::fromLatin1(name);
    p.encode = [getter](const PliroModel &m, foundation::KeyedArchiver &c, const QString &key) {
        PliroCodec<V>::encode(c, key, (static_cast<const C &>(m).*getter)());
    };
    p.decode = [setter](PliroModel &m, foundation::KeyedUnarchiver &c, const QString &key) {
        (static_cast<C &>(m).*setter)(PliroCodec<V>::decode(c, key));
    };
    return p;
}

template <class T> const PliroCodingTable &PliroModel::codingTable() {
    // Built once per class, thread-safely, and never destroyed (archiving may run
    // off the main thread while the program exits).
    static const PliroCodingTable &table = *new PliroCodingTable([] {
        PliroCodingTable all;
        if constexpr (!std::is_same_v<T, PliroModel>) {
            // Superclasses first, then the class's own declarations; the walk
            // stops before PliroModel, whose own properties are never archived.
            if constexpr (!std::is_same_v<typename T::Super, PliroModel>)
                all = PliroModel::codingTable<typename T::Super>();
            // A class that declares no properties of its own sees its superclass's
            // ownCodingProperties through name lookup; rows already taken are skipped.
            for (auto &p : T::ownCodingProperties())
                if (std::none_of(all.begin(), all.end(),
                                 [&](const PliroCodingProperty &q) { return q.name == p.name; }))
                    all.push_back(std::move(p));
            const QStringList ignored = T::ignoredCodingProperties();
            std::erase_if(all, [&](const PliroCodingProperty &p) { return ignored.contains(p.name); });
        }
        QStringList names;
        for (const auto &p : all)
            names << p.name;
        recordCodingProperties(T().className(), names);
        return all;
    }());
    return table;
}

template <class T> QStringList PliroModel::codingProperties() {
    QStringList names;
    for (const auto &p : codingTable<T>())
        names << p.name;
    return names;
}

template <class T>
std::shared_ptr<foundation::ObjectArray>
PliroModel::objectsWithJSONObject(const PliroJSONValue &json, const std::weak_ptr<PliroAccount> &account,
                                  const QString &rootKey) {
    if (json.isNull() || json.isUndefined()) return nullptr;
    const QString key = rootKey.isNull() ? T::defaultJSONArrayRootKey() : rootKey;

    auto result = std::make_shared<foundation::ObjectArray>();
    const auto make = [&](const PliroJSONValue &element) {
        // Only JSON objects can become models; other kinds are skipped like
        // elements that do not initialise.
        if (!element.isObject()) return;
        auto object = std::make_shared<T>();
        if (object->initWithJSONDictionary(element.toObject(), account)) result->append(std::move(object));
    };
    const auto makeAll = [&](const PliroJSONArray &elements) {
        result->items().reserve(size_t(elements.size()));
        for (const PliroJSONValue element : elements)
            make(element);
    };

    std::optional<QJsonObject> metadata;
    if (json.isArray()) {
        makeAll(json.toArray());
    } else if (json.isObject()) {
        const PliroJSONObject object = json.toObject();
        const PliroJSONValue member = key.isNull() ? PliroJSONValue() : object.value(key);
        if (!member.isUndefined()) {
            if (member.isArray())
                makeAll(member.toArray());
            else
                make(member);
            metadata = object.toJsonObjectWithout(key);
        } else {
            make(json);
        }
    } else {
        return nullptr;
    }

    T::processObjects(result, metadata);
    if (metadata) pliroSetServerMetaData(*result, *metadata);
    return result;
}

template <class T>
std::shared_ptr<T> PliroModel::objectWithJSONObject(const PliroJSONValue &json,
                                                    const std::weak_ptr<PliroAccount> &account,
                                                    const QString &rootKey) {
    if (json.isNull() || json.isUndefined()) return nullptr;
    const QString key = rootKey.isNull() ? T::defaultJSONObjectRootKey() : rootKey;

    PliroJSONValue candidate;
    std::optional<QJsonObject> metadata;
    if (json.isArray()) {
        candidate = json.toArray().first();
    } else if (json.isObject()) {
        const PliroJSONObject object = json.toObject();
        const PliroJSONValue member = key.isNull() ? PliroJSONValue() : object.value(key);
        if (!member.isUndefined()) {
            if (member.isArray())
                candidate = member.toArray().first();
            else if (member.isObject())
                candidate = member;
            metadata = object.toJsonObjectWithout(key);
        } else {
            candidate = json;
        }
    } else {
        return nullptr;
    }

    if (!candidate.isObject()) return nullptr;
    auto object = std::make_shared<T>();
    if (!object->initWithJSONDictionary(candidate.toObject(), account)) return nullptr;
    T::processObject(object, metadata);
    if (metadata) pliroSetServerMetaData(*object, *metadata);
    return object;
}

template <class T>
void PliroModel::parseObjectsWithJSONObject(const QJsonValue &json,
                                            const std::weak_ptr<PliroAccount> &account,
                                            const QString &rootKey, PliroCallbackRef callback) {
    deliverOnMain(
        [json, account, rootKey]() -> foundation::ObjectRef {
            return objectsWithJSONObject<T>(json, account, rootKey);
        },
        std::move(callback));
}

template <class T>
void PliroModel::parseObjectWithJSONObject(const QJsonValue &json, const std::weak_ptr<PliroAccount> &account,
                                           const QString &rootKey, PliroCallbackRef callback) {
    deliverOnMain(
        [json, account, rootKey]() -> foundation::ObjectRef {
            return objectWithJSONObject<T>(json, account, rootKey);
        },
        std::move(callback));
}

template <class T>
void PliroModel::parseObjectsWithJSONDocument(std::shared_ptr<const PliroJSONDocument> document,
                                              const std::weak_ptr<PliroAccount> &account,
                                              const QString &rootKey, PliroCallbackRef callback) {
    deliverOnMain(
        [document = std::move(document), account, rootKey]() -> foundation::ObjectRef {
            return document ? objectsWithJSONObject<T>(document->root(), account, rootKey) : nullptr;
        },
        std::move(callback));
}

template <class T>
void PliroModel::parseObjectWithJSONDocument(std::shared_ptr<const PliroJSONDocument> document,
                                             const std::weak_ptr<PliroAccount> &account,
                                             const QString &rootKey, PliroCallbackRef callback) {
    deliverOnMain(
        [document = std::move(document), account, rootKey]() -> foundation::ObjectRef {
            return document ? objectWithJSONObject<T>(document->root(), account, rootKey) : nullptr;
        },
        std::move(callback));
}
