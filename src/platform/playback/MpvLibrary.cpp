#include "MpvLibrary.h"

#include "Log.h"

#include <QString>

#include <dlfcn.h>

namespace playback {

namespace {

// The soname of the API major version these headers describe.
QByteArray libraryName() {
    return "libmpv.so." + QByteArray::number(MPV_CLIENT_API_VERSION >> 16);
}

template <class F> bool resolve(void *handle, const char *name, F &slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    return slot != nullptr;
}

const MpvLibrary *load() {
    void *handle = dlopen(libraryName().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        foundation::log(QStringLiteral("mpv: %1 cannot be opened").arg(QString::fromLatin1(libraryName())));
        return nullptr;
    }
    auto *lib = new MpvLibrary;
    const bool all =
        resolve(handle, "mpv_create", lib->create) && resolve(handle, "mpv_initialize", lib->initialize) &&
        resolve(handle, "mpv_terminate_destroy", lib->terminate_destroy) &&
        resolve(handle, "mpv_set_option_string", lib->set_option_string) &&
        resolve(handle, "mpv_set_property_string", lib->set_property_string) &&
        resolve(handle, "mpv_set_property_async", lib->set_property_async) &&
        resolve(handle, "mpv_command_async", lib->command_async) &&
        resolve(handle, "mpv_observe_property", lib->observe_property) &&
        resolve(handle, "mpv_set_wakeup_callback", lib->set_wakeup_callback) &&
        resolve(handle, "mpv_wait_event", lib->wait_event) &&
        resolve(handle, "mpv_error_string", lib->error_string) &&
        resolve(handle, "mpv_render_context_create", lib->render_context_create) &&
        resolve(handle, "mpv_render_context_free", lib->render_context_free) &&
        resolve(handle, "mpv_render_context_render", lib->render_context_render) &&
        resolve(handle, "mpv_render_context_set_update_callback", lib->render_context_set_update_callback) &&
        resolve(handle, "mpv_render_context_update", lib->render_context_update);
    if (!all) {
        foundation::log(QStringLiteral("mpv: the library lacks a function this program needs"));
        delete lib;
        dlclose(handle);
        return nullptr;
    }
    // Kept open until the process ends: its threads may outlive any player.
    return lib;
}

} // namespace

const MpvLibrary *MpvLibrary::shared() {
    static const MpvLibrary *lib = load();
    return lib;
}

} // namespace playback
