/*
 * Fills a table of libmpv function pointers when a caller first asks for it. shared() has
 * LazyLibrary open the library and run bind(), then hands out the one static table, or null if
 * loading failed.
 */
#include "MpvLibrary.h"

#include "LazyLibrary.h"

#include <QByteArray>

namespace playback {

namespace {

using foundation::LazyLibrary;

// The soname of the API major version these headers describe.
QByteArray libraryName() {
    // The major version sits in the upper 16 bits: 0x20003 >> 16 is 2, which gives "libmpv.so.2".
    return "libmpv.so." + QByteArray::number(MPV_CLIENT_API_VERSION >> 16);
}

// The && chain stops at the first name that can't be resolved and leaves the later pointers null,
// so the table is usable only when this returns true.
bool bind(LazyLibrary::Symbols &resolve, MpvLibrary &lib) {
    return resolve("mpv_create", lib.create) && resolve("mpv_initialize", lib.initialize) &&
           resolve("mpv_terminate_destroy", lib.terminate_destroy) &&
           resolve("mpv_set_option_string", lib.set_option_string) &&
           resolve("mpv_set_property_string", lib.set_property_string) &&
           resolve("mpv_set_property_async", lib.set_property_async) &&
           resolve("mpv_command_async", lib.command_async) &&
           resolve("mpv_observe_property", lib.observe_property) &&
           resolve("mpv_set_wakeup_callback", lib.set_wakeup_callback) &&
           resolve("mpv_wait_event", lib.wait_event) && resolve("mpv_error_string", lib.error_string) &&
           resolve("mpv_render_context_create", lib.render_context_create) &&
           resolve("mpv_render_context_free", lib.render_context_free) &&
           resolve("mpv_render_context_render", lib.render_context_render) &&
           resolve("mpv_render_context_set_update_callback", lib.render_context_set_update_callback) &&
           resolve("mpv_render_context_update", lib.render_context_update);
}

} // namespace

const MpvLibrary *MpvLibrary::shared() {
    static MpvLibrary lib;
    // Never destroyed: players may still ask while the process exits.
    static auto &library = *new LazyLibrary(libraryName(), QStringLiteral("mpv"),
                                            [](LazyLibrary::Symbols &resolve) { return bind(resolve, lib); });
    // Callers see the table only after a successful load, so they need to test this one pointer
    // and not each function.
    return library.load() ? &lib : nullptr;
}

} // namespace playback
