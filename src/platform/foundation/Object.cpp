/*
 * Builds printable descriptions of objects and keeps their attachments in a singly linked list,
 * searched by the address of the key. Setting and reading take one of 64 static mutexes picked
 * from the object's address, and removing is setting a null value.
 */
#include "Object.h"

#include <cstdint>
#include <mutex>
#include <typeinfo>
#include <utility>

namespace foundation {

Object::~Object() = default;

QString Object::description() const {
    return QStringLiteral("<%1: %2>").arg(className()).arg(quintptr(this), 0, 16);
}

QString Object::className() const {
    return QString::fromLatin1(typeid(*this).name());
}

namespace {

std::mutex &attachmentsLock(const Object *object) {
    // Dropping the low four bits spreads 16-byte aligned objects: 0x1000 gives 256 % 64 = 0 and
    // 0x1010 gives 257 % 64 = 1.
    static std::mutex locks[64];
    return locks[(reinterpret_cast<std::uintptr_t>(object) >> 4) % 64];
}

} // namespace

// A value let go here dies after the lock is released (`old` outlives `lock`):
// its destructor may reach the attachments of another object sharing the lock.
void Object::setAttachment(const AttachmentKey &key, ObjectRef value, bool owned) {
    std::unique_ptr<Attachment> gone;
    std::variant<ObjectRef, WeakObjectRef> old;
    std::lock_guard lock(attachmentsLock(this));
    std::unique_ptr<Attachment> *link = &attachments_;
    while (*link && (*link)->key != &key)
        link = &(*link)->next;
    if (!value) {
        if (!*link) return;
        // The node is moved out before its successor takes its place, so it too is destroyed after
        // the lock is released.
        gone = std::move(*link);
        *link = std::move(gone->next);
        return;
    }
    std::variant<ObjectRef, WeakObjectRef> next;
    if (owned)
        next = std::move(value);
    else
        next = WeakObjectRef(value);
    if (*link)
        old = std::exchange((*link)->value, std::move(next));
    else
        *link = std::make_unique<Attachment>(Attachment{&key, std::move(next), nullptr});
}

ObjectRef Object::attachment(const AttachmentKey &key) const {
    std::lock_guard lock(attachmentsLock(this));
    for (const Attachment *a = attachments_.get(); a; a = a->next.get()) {
        if (a->key != &key) continue;
        // The strong reference is made before the lock is released, so a removal on another thread
        // cannot free the value first.
        if (auto *strong = std::get_if<ObjectRef>(&a->value)) return *strong;
        return std::get<WeakObjectRef>(a->value).lock();
    }
    return nullptr;
}

void Object::removeAttachment(const AttachmentKey &key) {
    setAttachment(key, nullptr);
}

QString ObjectArray::description() const {
    QStringList parts;
    for (const auto &o : items_)
        parts << (o ? o->description() : QStringLiteral("(null)"));
    return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
}

} // namespace foundation
