#pragma once

// Class name -> factory, so that an archive can make the right class.

#include "Object.h"

#include <QString>

#include <functional>

namespace foundation {

class ClassRegistry {
public:
    using Factory = std::function<ObjectRef()>;
    static void registerClass(const QString &name, Factory factory);
    static ObjectRef make(const QString &name); // null for an unknown name
    static bool isRegistered(const QString &name);
};

// Registers T under `name` at static-initialisation time:
//   static const foundation::ClassRegistration<PliroStatus> reg("PliroStatus");
// Put it in the class's own .cpp; the layers are shared libraries, so the
// registration is never dropped.
template <class T> struct ClassRegistration {
    explicit ClassRegistration(const char *name) {
        ClassRegistry::registerClass(QString::fromLatin1(name), [] { return std::make_shared<T>(); });
    }
};

} // namespace foundation
