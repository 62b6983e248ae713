#include "Object.h"

#include <typeinfo>

namespace foundation {

Object::~Object() = default;

QString Object::description() const {
    return QStringLiteral("<%1: %2>").arg(className()).arg(quintptr(this), 0, 16);
}

QString Object::className() const { return QString::fromLatin1(typeid(*this).name()); }

void Object::setAttachment(const AttachmentKey &key, ObjectRef value, bool owned) {
    std::lock_guard lock(attachmentsMutex_);
    if (!value) {
        attachments_.erase(&key);
        return;
    }
    if (owned)
        attachments_[&key] = std::move(value);
    else
        attachments_[&key] = WeakObjectRef(value);
}

ObjectRef Object::attachment(const AttachmentKey &key) const {
    std::lock_guard lock(attachmentsMutex_);
    auto it = attachments_.find(&key);
    if (it == attachments_.end()) return nullptr;
    if (auto *strong = std::get_if<ObjectRef>(&it->second)) return *strong;
    return std::get<WeakObjectRef>(it->second).lock();
}

void Object::removeAttachment(const AttachmentKey &key) {
    std::lock_guard lock(attachmentsMutex_);
    attachments_.erase(&key);
}

QString ObjectArray::description() const {
    QStringList parts;
    for (const auto &o : items_) parts << (o ? o->description() : QStringLiteral("(null)"));
    return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
}

} // namespace foundation
