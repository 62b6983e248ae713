#include "ClassRegistry.h"

#include <QHash>

#include <mutex>

namespace foundation {

namespace {

struct Registry {
    std::mutex mutex;
    QHash<QString, ClassRegistry::Factory> factories;
};

// Function-local, so registrations made during static initialisation of any
// library find it constructed; never destroyed, so unarchiving off the main
// thread finds it at exit too.
Registry &registry() {
    static Registry &r = *new Registry;
    return r;
}

} // namespace

void ClassRegistry::registerClass(const QString &name, Factory factory) {
    if (name.isEmpty() || !factory) return;
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    // Moved in, never copied: a copy calls the factory's manager, code that lies
    // beside its class, and every registration at start would touch those pages.
    r.factories.emplace(name, std::move(factory));
}

ObjectRef ClassRegistry::make(const QString &name) {
    Factory factory;
    {
        auto &r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.factories.constFind(name);
        if (it == r.factories.constEnd()) return nullptr;
        factory = *it;
    }
    // Called outside the lock: a factory may itself consult the registry.
    return factory();
}

bool ClassRegistry::isRegistered(const QString &name) {
    auto &r = registry();
    std::lock_guard lock(r.mutex);
    return r.factories.contains(name);
}

} // namespace foundation
