#pragma once

// The root of every object of the program. Objects are made with
// std::make_shared and held by std::shared_ptr; weak links are std::weak_ptr.

#include <QString>
#include <QVariant>

#include <memory>
#include <variant>
#include <vector>

namespace foundation {

class Object;
using ObjectRef = std::shared_ptr<Object>;
using WeakObjectRef = std::weak_ptr<Object>;

// A key for a named attachment: compared by identity, so each key is a static
// object of its own (`static const AttachmentKey kMetaData{"serverMetaData"};`).
struct AttachmentKey {
    const char *name;
};

class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object &) : std::enable_shared_from_this<Object>() {}
    Object &operator=(const Object &) { return *this; }
    virtual ~Object();

    virtual QString description() const;
    // The class name as registered for archives ("PliroStatus"); the C++ name otherwise.
    virtual QString className() const;

    // Named attachments, safe from any thread. An owned attachment keeps its value
    // alive; an unowned one answers null once the value is gone.
    void setAttachment(const AttachmentKey &key, ObjectRef value, bool owned = true);
    ObjectRef attachment(const AttachmentKey &key) const;
    void removeAttachment(const AttachmentKey &key);

    template <class T> std::shared_ptr<T> attachmentAs(const AttachmentKey &key) const {
        return std::dynamic_pointer_cast<T>(attachment(key));
    }

private:
    struct Attachment {
        const AttachmentKey *key;
        std::variant<ObjectRef, WeakObjectRef> value;
        std::unique_ptr<Attachment> next;
    };
    // Every model, styled text and row layout is an Object and few carry more than
    // one attachment, so they are a list made on first use, guarded by one of a
    // few locks shared by address: no lock or table inline in every object.
    std::unique_ptr<Attachment> attachments_;
};

// A plain value that must travel as an object.
template <class T> class Box : public Object {
public:
    explicit Box(T value) : value_(std::move(value)) {}
    const T &value() const { return value_; }
    T &value() { return value_; }
    static std::shared_ptr<Box<T>> make(T value) { return std::make_shared<Box<T>>(std::move(value)); }

private:
    T value_;
};

// A list of objects that can carry attachments of its own (server metadata).
class ObjectArray : public Object {
public:
    ObjectArray() = default;
    explicit ObjectArray(std::vector<ObjectRef> items) : items_(std::move(items)) {}
    std::vector<ObjectRef> &items() { return items_; }
    const std::vector<ObjectRef> &items() const { return items_; }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    const ObjectRef &at(size_t i) const { return items_.at(i); }
    void append(ObjectRef o) { items_.push_back(std::move(o)); }
    template <class T> std::vector<std::shared_ptr<T>> as() const {
        std::vector<std::shared_ptr<T>> out;
        for (const auto &o : items_)
            if (auto t = std::dynamic_pointer_cast<T>(o)) out.push_back(std::move(t));
        return out;
    }
    QString description() const override;

private:
    std::vector<ObjectRef> items_;
};

// Objects inside QVariant (notification user info and the like).
inline QVariant toVariant(ObjectRef o) {
    return QVariant::fromValue(std::move(o));
}
inline ObjectRef fromVariant(const QVariant &v) {
    return v.canConvert<ObjectRef>() ? v.value<ObjectRef>() : ObjectRef();
}
template <class T> std::shared_ptr<T> fromVariantAs(const QVariant &v) {
    return std::dynamic_pointer_cast<T>(fromVariant(v));
}

} // namespace foundation

Q_DECLARE_METATYPE(foundation::ObjectRef)
