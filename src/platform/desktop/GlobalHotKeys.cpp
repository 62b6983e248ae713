/*
 * Turns key sequences into grabs on the X root window and runs the matching action when a press
 * arrives. Registering resolves a key to a keysym, then to a keycode and modifier mask, asks the
 * server for the grab and records it in grabs_. Presses wake the notifier, and readEvents() looks
 * them up in that same list. Grabbing waits for server replies, so readEvents() has to follow it.
 * Suspending gives up the server's grabs but keeps the list, from which resuming asks for them
 * again.
 */
#include "GlobalHotKeys.h"

#include "Log.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>

namespace desktop {

namespace {

constexpr uint32_t kNumLockKeysym = 0xff7f;
// Only these take part in a combination; Caps Lock and Num Lock never do.
constexpr uint16_t kComboMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

// Answers 0 when no key carries the keysym; X keycodes start at 8, so 0 cannot be a real one.
// Where several keys carry it, the first is taken.
xcb_keycode_t keycodeFor(xcb_key_symbols_t *symbols, uint32_t keysym) {
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    if (!codes) return 0;
    const xcb_keycode_t first = codes[0] == XCB_NO_SYMBOL ? 0 : codes[0];
    std::free(codes);
    return first;
}

} // namespace

bool GlobalHotKeys::qtRunsOnXcb() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

std::shared_ptr<GlobalHotKeys> GlobalHotKeys::shared() {
    // The first call settles whether to connect, so it must come after QGuiApplication has chosen
    // its platform. The pointer is not deleted, so its reference lasts as long as the process and
    // is not dropped during static destruction.
    static auto &keys = *new std::shared_ptr<GlobalHotKeys>(std::make_shared<GlobalHotKeys>(qtRunsOnXcb()));
    return keys;
}

GlobalHotKeys::GlobalHotKeys(bool connect, const QString &display) {
    if (!connect) return;
    int screenNumber = 0;
    const QByteArray name = display.toLocal8Bit();
    xcb_connection_t *c = xcb_connect(display.isEmpty() ? nullptr : name.constData(), &screenNumber);
    // xcb_connect() answers an object even on failure, and that object must still be disconnected.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        foundation::log(QStringLiteral("global hot keys: the X server cannot be reached"));
        return;
    }
    // The display name picks the screen: ":0.1" gives screenNumber 1, so the iterator advances
    // once. If it runs out, the server has no such screen and connection_ stays null.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0) {
        xcb_disconnect(c);
        return;
    }
    connection_ = c;
    root_ = it.data->root;
    symbols_ = xcb_key_symbols_alloc(c);

    // Which modifier bit Num Lock sets on this server.
    numLockMask_ = XCB_MOD_MASK_2;
    const xcb_keycode_t numLock = keycodeFor(symbols_, kNumLockKeysym);
    if (auto *mapping = xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr)) {
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping);
        const int perModifier = mapping->keycodes_per_modifier;
        // The mapping is eight rows of perModifier keycodes, one row for each modifier bit. With 4
        // codes to a row, Num Lock at index 17 is row 4, so the mask becomes 1 << 4 = 16, which is
        // Mod2. If it is found nowhere, the Mod2 default stands.
        for (int m = 0; m < 8 && numLock != 0; ++m)
            for (int k = 0; k < perModifier; ++k)
                if (codes[m * perModifier + k] == numLock) numLockMask_ = uint16_t(1u << m);
        std::free(mapping);
    }

    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
}

GlobalHotKeys::~GlobalHotKeys() {
    // The notifier watches the connection's descriptor, so it has to go before xcb_disconnect()
    // closes that.
    notifier_.reset();
    if (!connection_) return;
    for (const Grab &g : grabs_)
        ungrab(g.keycode, g.modifiers);
    xcb_flush(connection_);
    xcb_key_symbols_free(symbols_);
    xcb_disconnect(connection_);
}

std::optional<uint32_t> GlobalHotKeys::keysymForKey(Qt::Key key) {
    const int k = int(key);
    // Letters map to the lower-case keysym, the unshifted one; Shift travels in the modifier mask
    // instead. Function keys are consecutive in both sets: F5 is 0xffbe + 4 = 0xffc2.
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return uint32_t('a' + (k - Qt::Key_A));
    if (k >= Qt::Key_F1 && k <= Qt::Key_F35) return uint32_t(0xffbe + (k - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Escape:
        return 0xff1b;
    case Qt::Key_Tab:
        return 0xff09;
    case Qt::Key_Backspace:
        return 0xff08;
    case Qt::Key_Return:
        return 0xff0d;
    case Qt::Key_Enter:
        return 0xff8d;
    case Qt::Key_Insert:
        return 0xff63;
    case Qt::Key_Delete:
        return 0xffff;
    case Qt::Key_Pause:
        return 0xff13;
    case Qt::Key_Print:
        return 0xff61;
    case Qt::Key_Home:
        return 0xff50;
    case Qt::Key_End:
        return 0xff57;
    case Qt::Key_Left:
        return 0xff51;
    case Qt::Key_Up:
        return 0xff52;
    case Qt::Key_Right:
        return 0xff53;
    case Qt::Key_Down:
        return 0xff54;
    case Qt::Key_PageUp:
        return 0xff55;
    case Qt::Key_PageDown:
        return 0xff56;
    default:
        break;
    }
    // Printable Latin-1: Qt's key codes are the keysyms.
    if ((k >= 0x20 && k <= 0x7e) || (k >= 0xa0 && k <= 0xff)) return uint32_t(k);
    return std::nullopt;
}

bool GlobalHotKeys::isAllowedChord(QKeyCombination combination) {
    const Qt::Key key = combination.key();
    if (key == Qt::Key_unknown || key == 0) return false;
    // A modifier pressed by itself is no chord. It has to be turned away here, because Ctrl alone
    // can carry ControlModifier and would pass the next test.
    if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
        key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R)
        return false;
    if (combination.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;
    // Reached with Shift or no modifier: F5 and Shift+F5 pass, Shift+A does not.
    return key >= Qt::Key_F1 && key <= Qt::Key_F35;
}

uint16_t GlobalHotKeys::modifierMaskFor(Qt::KeyboardModifiers modifiers) {
    uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier) mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier) mask |= XCB_MOD_MASK_4;
    return mask;
}

// X matches a grab's modifiers exactly, so a key grabbed without the lock bits would go unnoticed
// while a lock is on. With Num Lock on Mod2 the variants are 0, 2, 16 and 18.
std::vector<uint16_t> GlobalHotKeys::lockVariants() const {
    return {0, XCB_MOD_MASK_LOCK, numLockMask_, uint16_t(XCB_MOD_MASK_LOCK | numLockMask_)};
}

// Sends the requests for all lock variants before waiting for the first answer, which saves a
// round trip for each. It counts as granted only if every variant is; otherwise the key would work
// or fail with the state of the locks, so a partial grant is undone.
bool GlobalHotKeys::grab(uint8_t keycode, uint16_t modifiers) {
    std::vector<xcb_void_cookie_t> cookies;
    for (uint16_t variant : lockVariants())
        cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, uint16_t(modifiers | variant), keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    for (const auto &cookie : cookies)
        if (xcb_generic_error_t *error = xcb_request_check(connection_, cookie)) {
            refused = true;
            std::free(error);
        }
    if (refused) ungrab(keycode, modifiers);
    return !refused;
}

void GlobalHotKeys::ungrab(uint8_t keycode, uint16_t modifiers) {
    for (uint16_t variant : lockVariants())
        xcb_ungrab_key(connection_, keycode, root_, uint16_t(modifiers | variant));
    xcb_flush(connection_);
}

bool GlobalHotKeys::registerHotKey(const QString &identifier, const QKeySequence &sequence,
                                   std::function<void()> action) {
    // Letting go first means that each failure below leaves the identifier with nothing, not with
    // its old key.
    unregisterHotKey(identifier);
    if (!connection_ || sequence.isEmpty() || !action) return false;
    const QKeyCombination combination = sequence[0];
    // A stored bare key (an older build kept them) would take typing from every program.
    if (!isAllowedChord(combination)) {
        foundation::log(QStringLiteral("global hot key %1 refused: it needs Ctrl, Alt or Super")
                            .arg(sequence.toString(QKeySequence::PortableText)));
        return false;
    }
    // A key without a keysym and a keysym without a key both end as keycode 0.
    const auto keysym = keysymForKey(combination.key());
    const xcb_keycode_t keycode = keysym ? keycodeFor(symbols_, *keysym) : 0;
    if (keycode == 0) {
        foundation::log(QStringLiteral("global hot key %1: no such key on this keyboard")
                            .arg(sequence.toString(QKeySequence::PortableText)));
        return false;
    }
    const uint16_t modifiers = modifierMaskFor(combination.keyboardModifiers());
    // While suspended the key is recorded without asking the server; setSuspended(false) makes the
    // grab, and a refusal shows only then, in the log.
    const bool granted = suspended_ || grab(keycode, modifiers);
    // Replies may have brought key events along; the notifier sees only new bytes.
    readEvents();
    if (!granted) {
        foundation::log(QStringLiteral("global hot key %1 is held by another program")
                            .arg(sequence.toString(QKeySequence::PortableText)));
        return false;
    }
    grabs_.push_back(
        {identifier, keycode, modifiers, std::make_shared<std::function<void()>>(std::move(action))});
    return true;
}

void GlobalHotKeys::unregisterHotKey(const QString &identifier) {
    for (auto it = grabs_.begin(); it != grabs_.end(); ++it) {
        if (it->identifier != identifier) continue;
        // Copied because erasing invalidates the iterator, and the combination is still needed
        // afterwards.
        const Grab gone = *it;
        grabs_.erase(it);
        // Another identifier may hold the same combination.
        for (const Grab &g : grabs_)
            if (g.keycode == gone.keycode && g.modifiers == gone.modifiers) return;
        if (!suspended_) ungrab(gone.keycode, gone.modifiers);
        return;
    }
}

void GlobalHotKeys::setSuspended(bool suspended) {
    if (suspended == suspended_) return;
    // Set even without a connection, so isSuspended() answers the same on every platform.
    suspended_ = suspended;
    if (!connection_) return;
    std::vector<std::pair<uint8_t, uint16_t>> done;
    for (const Grab &g : grabs_) {
        const std::pair<uint8_t, uint16_t> key(g.keycode, g.modifiers);
        // Identifiers may share a combination, which the server holds as one grab, so each is
        // handled once.
        if (std::find(done.begin(), done.end(), key) != done.end()) continue;
        done.push_back(key);
        if (suspended)
            ungrab(g.keycode, g.modifiers);
        else if (!grab(g.keycode, g.modifiers))
            foundation::log(
                QStringLiteral("global hot key %1 was taken by another program meanwhile").arg(g.identifier));
    }
    if (!suspended) readEvents();
}

bool GlobalHotKeys::isRegistered(const QString &identifier) const {
    for (const Grab &g : grabs_)
        if (g.identifier == identifier) return true;
    return false;
}

// Empties xcb's event queue first and runs the actions last, because an action may register or
// unregister keys and so change grabs_ under the loop. The shared pointers in fired keep each
// action alive even if an earlier one unregisters it.
void GlobalHotKeys::readEvents() {
    if (!connection_) return;
    auto self = weak_from_this().lock(); // an action may let go of the last reference
    std::vector<std::shared_ptr<std::function<void()>>> fired;
    while (xcb_generic_event_t *event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
            const auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
            // Drops the lock bits so that the state compares with the recorded mask. Ctrl+Alt with
            // Num Lock on arrives as 4 + 8 + 16 = 28 and becomes 12, which is what
            // modifierMaskFor() gives.
            const uint16_t modifiers = press->state & kComboMask;
            for (const Grab &g : grabs_)
                if (g.keycode == press->detail && g.modifiers == modifiers) {
                    fired.push_back(g.action);
                    // One press runs one action: of identifiers sharing a combination, the one
                    // registered first.
                    break;
                }
        }
        std::free(event);
    }
    // A broken connection's descriptor stays readable, so an enabled notifier would fire without
    // end.
    if (xcb_connection_has_error(connection_) && notifier_) {
        foundation::log(QStringLiteral("global hot keys: the X server connection broke"));
        notifier_->setEnabled(false);
    }
    for (const auto &action : fired)
        (*action)();
}

} // namespace desktop
