/*
 * Opens a shared library on the first load call, passes its symbols to the owner's bind function
 * and remembers whether both steps succeeded.
 */
#include "LazyLibrary.h"

#include "Log.h"

#include <dlfcn.h>

namespace foundation {

void *LazyLibrary::Symbols::find(const char *name) const {
    return dlsym(handle_, name);
}

LazyLibrary::LazyLibrary(QByteArray fileName, QString logName, Bind bind)
    : fileName_(std::move(fileName)), logName_(std::move(logName)), bind_(std::move(bind)) {}

bool LazyLibrary::load() {
    // Threads that arrive during the first attempt wait here until it ends, so loaded_ is settled
    // when they read it.
    std::call_once(once_, [this] {
        // An empty name would open the program itself.
        void *handle = fileName_.isEmpty() ? nullptr : dlopen(fileName_.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            log(QStringLiteral("%1: %2 cannot be opened").arg(logName_, QString::fromLocal8Bit(fileName_)));
            return;
        }
        Symbols symbols(handle);
        if (!bind_(symbols)) {
            const QString what = symbols.missing().isEmpty() ? QStringLiteral("a function this program needs")
                                                             : QString::fromLatin1(symbols.missing());
            log(QStringLiteral("%1: %2 lacks %3").arg(logName_, QString::fromLocal8Bit(fileName_), what));
            // Slots filled before the failure now point into a closed library, so callers may use
            // them only after load returns true.
            dlclose(handle);
            return;
        }
        loaded_ = true;
    });
    return loaded_;
}

} // namespace foundation
