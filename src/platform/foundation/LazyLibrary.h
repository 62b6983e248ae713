#pragma once

// A shared library opened at its first use instead of at the program's start,
// for large libraries only some runs need (ciphers, video, the web engine).
// Once bound it stays open until the process ends: threads it starts may
// outlive every caller.

#include <QByteArray>
#include <QString>

#include <functional>
#include <mutex>

namespace foundation {

class LazyLibrary {
public:
    // Looks the symbols of an open library up into typed slots.
    class Symbols {
    public:
        explicit Symbols(void *handle) : handle_(handle) {}
        // Sets `slot` to the symbol, or to null when the library lacks it.
        template <class F> bool operator()(const char *name, F &slot) {
            slot = reinterpret_cast<F>(find(name));
            if (!slot && missing_.isEmpty()) missing_ = name;
            return slot != nullptr;
        }
        // The first name asked for that the library lacks.
        const QByteArray &missing() const { return missing_; }

    private:
        void *find(const char *name) const;
        void *handle_;
        QByteArray missing_;
    };
    // Fills the caller's slots; answers whether all it needs was found.
    using Bind = std::function<bool(Symbols &)>;

    // `fileName` as the dynamic loader takes it (a soname or a path); `logName`
    // begins the log line of a failure.
    LazyLibrary(QByteArray fileName, QString logName, Bind bind);
    LazyLibrary(const LazyLibrary &) = delete;
    LazyLibrary &operator=(const LazyLibrary &) = delete;

    // Opens the library and binds it at the first call, once, from any thread;
    // later calls answer the same. False for good, logged once, when it cannot
    // be opened or lacks a symbol (it is then closed again).
    bool load();

private:
    QByteArray fileName_;
    QString logName_;
    Bind bind_;
    std::once_flag once_;
    bool loaded_ = false;
};

} // namespace foundation
