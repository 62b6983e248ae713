#pragma once

// Keys that reach the program whichever program is in front. On X11 each key
// is grabbed on the root window through a connection of our own, once for
// every state of Caps Lock and Num Lock, and its presses are read under a
// QSocketNotifier. Wayland offers programs no such grab: there (and on any
// platform other than xcb) nothing is registered. Main thread only.

#include "Object.h"

#include <QKeySequence>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
struct xcb_connection_t;
struct _XCBKeySymbols;

namespace desktop {

class GlobalHotKeys : public foundation::Object {
public:
    // The program's hot keys: on the X server Qt uses when Qt runs on xcb, else none.
    static std::shared_ptr<GlobalHotKeys> shared();
    // Whether Qt runs on X11.
    static bool qtRunsOnXcb();

    // Connects to `display` (empty: $DISPLAY) when `connect` is set.
    explicit GlobalHotKeys(bool connect, const QString &display = QString());
    ~GlobalHotKeys() override;

    QString className() const override { return QStringLiteral("desktop::GlobalHotKeys"); }

    bool isAvailable() const { return connection_ != nullptr; }

    // Grabs the first key combination of `sequence` for `identifier`, letting go
    // of what the identifier held before. An empty sequence only lets go. Answers
    // false (and keeps nothing for the identifier) when there are no hot keys
    // here, the key is not on the keyboard, or another program holds it (logged).
    bool registerHotKey(const QString &identifier, const QKeySequence &sequence,
                        std::function<void()> action);
    void unregisterHotKey(const QString &identifier);
    bool isRegistered(const QString &identifier) const;
    // While suspended (a shortcut recorder waits for a chord) every key is let go of, so
    // that it reaches the focused window and runs nothing; resuming grabs them again.
    void setSuspended(bool suspended);
    bool isSuspended() const { return suspended_; }

    // The X keysym and modifier mask of a key combination (nothing for keys X cannot name).
    // A chord that may be taken from every program: one with Ctrl, Alt or Super
    // (Shift alone would take a capital letter), or a function key alone.
    static bool isAllowedChord(QKeyCombination combination);
    static std::optional<uint32_t> keysymForKey(Qt::Key key);
    static uint16_t modifierMaskFor(Qt::KeyboardModifiers modifiers);

private:
    struct Grab {
        QString identifier;
        uint8_t keycode = 0;
        uint16_t modifiers = 0;
        std::shared_ptr<std::function<void()>> action;
    };
    bool grab(uint8_t keycode, uint16_t modifiers);
    void ungrab(uint8_t keycode, uint16_t modifiers);
    std::vector<uint16_t> lockVariants() const;
    void readEvents();

    xcb_connection_t *connection_ = nullptr;
    _XCBKeySymbols *symbols_ = nullptr;
    uint32_t root_ = 0;
    uint16_t numLockMask_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<Grab> grabs_;
    bool suspended_ = false;
};

} // namespace desktop
