/*
 * Checks global hot keys on a real but virtual X server, and the pure key rules without any X. The
 * fixture starts a server per test and learns its display; key presses come from a separate
 * program, so they travel through X to the grabs as a user's would. Callbacks only raise counters,
 * and since delivery is asynchronous the tests wait for a counter before comparing others. The
 * remaining tests need no server: they cover the switched-off state, the key translation and the
 * rule for allowed chords.
 */
#include "GlobalHotKeys.h"
#include "WaitFor.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

namespace {

using desktop::GlobalHotKeys;

using testsupport::waitFor;

// A virtual X server of the test's own; it names its display once it listens.
class VirtualXServer : public ::testing::Test {
protected:
    // A missing tool or a server that will not start skips the test instead of failing it.
    void SetUp() override {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "Xvfb and xdotool are needed to start an X server and press keys on it";
        // "-displayfd 1" lets the server choose a free display and write its number to standard
        // output, so parallel runs do not collide.
        server.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        QByteArray number;
        const bool named = server.waitForStarted() && waitFor([&] {
                               // Output may come in pieces, so it is gathered until the newline
                               // shows that the number is complete: "9" could still become "99".
                               number += server.readAllStandardOutput();
                               // A server that has died will write nothing more, so waiting ends
                               // early; the newline is then checked once more to tell the two
                               // outcomes apart.
                               return number.contains('\n') || server.state() == QProcess::NotRunning;
                           }) &&
                           number.contains('\n');
        if (!named) GTEST_SKIP() << "no X server could be started";
        // The number "99\n" becomes the display name ":99".
        display = ":" + QString::fromLatin1(number.trimmed());
    }
    // This runs after a skipped SetUp too, when the server may never have been started, hence the
    // check of its state.
    void TearDown() override {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished();
        }
    }
    // Presses keys on the server as a person would (xdotool's names).
    void press(const QString &keys) {
        QProcess xdotool;
        auto env = QProcessEnvironment::systemEnvironment();
        // Just the child gets this display; the test's own environment stays as it is.
        env.insert("DISPLAY", display);
        xdotool.setProcessEnvironment(env);
        xdotool.start("xdotool", {"key", keys});
        ASSERT_TRUE(xdotool.waitForStarted());
        ASSERT_TRUE(waitFor([&] { return xdotool.state() == QProcess::NotRunning; }));
        // The exit code tells a key that was never pressed from one that was pressed and not
        // delivered.
        ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    }

    QProcess server;
    QString display;
};

TEST_F(VirtualXServer, GrabbedKeysArriveWhateverTheLocksAndMoveWithAChange) {
    // The display is passed explicitly, because Qt itself is not running on this server.
    auto keys = std::make_shared<GlobalHotKeys>(true, display);
    ASSERT_TRUE(keys->isAvailable());
    int shown = 0, composed = 0;
    ASSERT_TRUE(keys->registerHotKey(
        "show", QKeySequence::fromString("Ctrl+Alt+H", QKeySequence::PortableText), [&] { ++shown; }));
    ASSERT_TRUE(keys->registerHotKey(
        "compose", QKeySequence::fromString("Shift+F5", QKeySequence::PortableText), [&] { ++composed; }));
    EXPECT_TRUE(keys->isRegistered("show"));

    press("ctrl+alt+h");
    ASSERT_TRUE(waitFor([&] { return shown == 1; }));
    // Caps Lock and Num Lock on: the same key still arrives.
    press("Caps_Lock");
    press("Num_Lock");
    // X compares a grab with the whole modifier state, locks included. The chord now carries two
    // extra bits, so a grab for Ctrl+Alt alone would miss it.
    press("ctrl+alt+h");
    ASSERT_TRUE(waitFor([&] { return shown == 2; }));
    // A second press switches each lock off again, so the presses below start from a clean state.
    press("Caps_Lock");
    press("Num_Lock");
    // Without its modifiers the key is not ours.
    press("alt+h");
    press("shift+F5");
    ASSERT_TRUE(waitFor([&] { return composed == 1; }));
    EXPECT_EQ(shown, 2); // X keeps the order: "alt+h" came before and did nothing

    // A change lets go of the old key.
    int moved = 0;
    // Registering under a name already in use replaces both key and callback.
    ASSERT_TRUE(keys->registerHotKey(
        "show", QKeySequence::fromString("Ctrl+Alt+J", QKeySequence::PortableText), [&] { ++moved; }));
    // The old key is pressed first, so once the new one has arrived the old one has had its
    // chance, and "shown" can be compared without a further wait.
    press("ctrl+alt+h");
    press("ctrl+alt+j");
    ASSERT_TRUE(waitFor([&] { return moved == 1; }));
    EXPECT_EQ(shown, 2);

    // Another program holding a key: refused and not kept; once let go it can be had.
    auto other = std::make_shared<GlobalHotKeys>(true, display);
    // A chord can be grabbed by one client at a time; "keys" still holds this one under "show".
    EXPECT_FALSE(other->registerHotKey(
        "x", QKeySequence::fromString("Ctrl+Alt+J", QKeySequence::PortableText), [] {}));
    EXPECT_FALSE(other->isRegistered("x"));
    keys->unregisterHotKey("show");
    EXPECT_FALSE(keys->isRegistered("show"));
    int taken = 0;
    EXPECT_TRUE(other->registerHotKey("x", QKeySequence::fromString("Ctrl+Alt+J", QKeySequence::PortableText),
                                      [&] { ++taken; }));
    press("ctrl+alt+j");
    ASSERT_TRUE(waitFor([&] { return taken == 1; }));
    // The former owner's callback stays at 1: its grab is gone, not merely shared.
    EXPECT_EQ(moved, 1);
    // A bare letter or a Shifted one would take typing from every program: refused.
    for (const char *bare : {"Q", "Shift+Q"})
        EXPECT_FALSE(
            other->registerHotKey("y", QKeySequence::fromString(bare, QKeySequence::PortableText), [] {}))
            << bare;
    EXPECT_FALSE(other->isRegistered("y"));
    // An empty sequence only lets go.
    EXPECT_FALSE(other->registerHotKey("x", QKeySequence(), [] {}));
    EXPECT_FALSE(other->isRegistered("x"));
}

TEST(GlobalHotKeysWithoutX, NothingIsRegistered) {
    // The tests run Qt offscreen: the program's hot keys stay off.
    ASSERT_FALSE(GlobalHotKeys::qtRunsOnXcb());
    // The shared object exists even when hot keys are off; callers get refusals rather than a null
    // pointer.
    auto shared = GlobalHotKeys::shared();
    EXPECT_FALSE(shared->isAvailable());
    EXPECT_FALSE(shared->registerHotKey("show", QKeySequence("Ctrl+Alt+H"), [] {}));
    EXPECT_FALSE(shared->isRegistered("show"));
}

TEST(GlobalHotKeysWithoutX, KeyNames) {
    struct Case {
        Qt::Key key;
        std::optional<uint32_t> keysym;
    };
    // Letters map to the lower-case keysym, so Key_H gives 'h' and not 'H', with Shift left to the
    // modifier mask. A key without a counterpart gives no value instead of 0.
    for (const Case &c :
         {Case{Qt::Key_H, 'h'}, Case{Qt::Key_5, '5'}, Case{Qt::Key_F5, 0xffc2}, Case{Qt::Key_Space, ' '},
          Case{Qt::Key_Left, 0xff51}, Case{Qt::Key_Launch0, std::nullopt}}) {
        SCOPED_TRACE(int(c.key));
        EXPECT_EQ(GlobalHotKeys::keysymForKey(c.key), c.keysym);
    }
    // Control is bit 2 and Alt bit 3 of the X mask: 4 + 8 = 12.
    EXPECT_EQ(GlobalHotKeys::modifierMaskFor(Qt::ControlModifier | Qt::AltModifier), (1 << 2) | (1 << 3));
}

// A chord needs Ctrl, Alt or Meta, or has to be a function key. Shift does not count, since
// Shift+1 still types a character, while Shift+F12 types none.
TEST(GlobalHotKeysWithoutX, OnlyChordsThatTakeNoTypingAreAllowed) {
    for (const auto &[text, allowed] : std::vector<std::pair<const char *, bool>>{{"Ctrl+Q", true},
                                                                                  {"Alt+Q", true},
                                                                                  {"Meta+Q", true},
                                                                                  {"Ctrl+Shift+J", true},
                                                                                  {"F1", true},
                                                                                  {"Shift+F12", true},
                                                                                  {"F35", true},
                                                                                  {"Q", false},
                                                                                  {"Shift+Q", false},
                                                                                  {"Space", false},
                                                                                  {"Return", false},
                                                                                  {"Shift+1", false}}) {
        const QKeySequence sequence =
            QKeySequence::fromString(QString::fromLatin1(text), QKeySequence::PortableText);
        // Text that did not parse would give an empty sequence, and reading its first chord below
        // would prove nothing.
        ASSERT_FALSE(sequence.isEmpty()) << text;
        EXPECT_EQ(GlobalHotKeys::isAllowedChord(sequence[0]), allowed) << text;
    }
}

} // namespace
