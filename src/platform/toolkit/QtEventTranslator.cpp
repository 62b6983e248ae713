/*
 * Turns Qt key events into the toolkit's Event, with its own modifier bits, key codes and
 * characters. keyEvent() is the entry for a whole event and fills it from the other functions,
 * which depend only on their arguments and can be called alone. Characters come from a fixed table
 * for function and editing keys first, and from Qt's key value or text only when that table has no
 * entry.
 */
#include "QtEventTranslator.h"

#include "Clock.h"

#include <unordered_map>

namespace toolkit {

uint64_t QtEventTranslator::modifierFlags(Qt::KeyboardModifiers mods) {
    uint64_t f = 0;
    if (mods & Qt::ShiftModifier) f |= Event::ShiftKeyMask;
    // Qt's Control is reported as Command, and Qt's Meta below as Control, so a shortcut that
    // tests CommandKeyMask answers to Qt's Control. Bits add up: Control with Shift sets both
    // masks.
    if (mods & Qt::ControlModifier) f |= Event::CommandKeyMask;
    if (mods & Qt::AltModifier) f |= Event::AlternateKeyMask;
    if (mods & Qt::MetaModifier) f |= Event::ControlKeyMask;
    if (mods & Qt::KeypadModifier) f |= Event::NumericPadKeyMask;
    return f;
}

uint16_t QtEventTranslator::keyCode(int key) {
    // Built on the first call and never freed, so no destructor runs at exit and late lookups
    // still find the table. Tab and Backtab share code 48, while Return (36) and the keypad's
    // Enter (76) stay apart.
    static const auto &table = *new std::unordered_map<int, uint16_t>{
        {Qt::Key_A, 0},          {Qt::Key_S, 1},          {Qt::Key_D, 2},
        {Qt::Key_F, 3},          {Qt::Key_H, 4},          {Qt::Key_G, 5},
        {Qt::Key_Z, 6},          {Qt::Key_X, 7},          {Qt::Key_C, 8},
        {Qt::Key_V, 9},          {Qt::Key_B, 11},         {Qt::Key_Q, 12},
        {Qt::Key_W, 13},         {Qt::Key_E, 14},         {Qt::Key_R, 15},
        {Qt::Key_Y, 16},         {Qt::Key_T, 17},         {Qt::Key_1, 18},
        {Qt::Key_2, 19},         {Qt::Key_3, 20},         {Qt::Key_4, 21},
        {Qt::Key_6, 22},         {Qt::Key_5, 23},         {Qt::Key_Equal, 24},
        {Qt::Key_9, 25},         {Qt::Key_7, 26},         {Qt::Key_Minus, 27},
        {Qt::Key_8, 28},         {Qt::Key_0, 29},         {Qt::Key_BracketRight, 30},
        {Qt::Key_O, 31},         {Qt::Key_U, 32},         {Qt::Key_BracketLeft, 33},
        {Qt::Key_I, 34},         {Qt::Key_P, 35},         {Qt::Key_Return, 36},
        {Qt::Key_L, 37},         {Qt::Key_J, 38},         {Qt::Key_Apostrophe, 39},
        {Qt::Key_K, 40},         {Qt::Key_Semicolon, 41}, {Qt::Key_Backslash, 42},
        {Qt::Key_Comma, 43},     {Qt::Key_Slash, 44},     {Qt::Key_N, 45},
        {Qt::Key_M, 46},         {Qt::Key_Period, 47},    {Qt::Key_Tab, 48},
        {Qt::Key_Backtab, 48},   {Qt::Key_Space, 49},     {Qt::Key_QuoteLeft, 50},
        {Qt::Key_Backspace, 51}, {Qt::Key_Escape, 53},    {Qt::Key_Enter, 76},
        {Qt::Key_F5, 96},        {Qt::Key_F6, 97},        {Qt::Key_F7, 98},
        {Qt::Key_F3, 99},        {Qt::Key_F8, 100},       {Qt::Key_F9, 101},
        {Qt::Key_F11, 103},      {Qt::Key_F10, 109},      {Qt::Key_F12, 111},
        {Qt::Key_Home, 115},     {Qt::Key_PageUp, 116},   {Qt::Key_Delete, 117},
        {Qt::Key_F4, 118},       {Qt::Key_End, 119},      {Qt::Key_F2, 120},
        {Qt::Key_PageDown, 121}, {Qt::Key_F1, 122},       {Qt::Key_Left, 123},
        {Qt::Key_Right, 124},    {Qt::Key_Down, 125},     {Qt::Key_Up, 126},
        {Qt::Key_Menu, 110},
    };
    auto it = table.find(key);
    // 0xFFFF marks a key without a code. Zero could not serve, because it is the code of the A
    // key.
    return it == table.end() ? 0xFFFF : it->second;
}

namespace {
// The fixed character of a key that has no printable one, or an empty string, which tells the
// callers to look elsewhere.
QString functionCharacter(int key) {
    switch (key) {
    case Qt::Key_Up:
        return QString(QChar(Event::UpArrowFunctionKey));
    case Qt::Key_Down:
        return QString(QChar(Event::DownArrowFunctionKey));
    case Qt::Key_Left:
        return QString(QChar(Event::LeftArrowFunctionKey));
    case Qt::Key_Right:
        return QString(QChar(Event::RightArrowFunctionKey));
    case Qt::Key_Delete:
        return QString(QChar(Event::DeleteFunctionKey));
    case Qt::Key_Home:
        return QString(QChar(Event::HomeFunctionKey));
    case Qt::Key_End:
        return QString(QChar(Event::EndFunctionKey));
    case Qt::Key_PageUp:
        return QString(QChar(Event::PageUpFunctionKey));
    case Qt::Key_PageDown:
        return QString(QChar(Event::PageDownFunctionKey));
    case Qt::Key_Escape:
        return QString(QChar(27));
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return and Enter give the same character, so only the key code tells them apart.
        return QString(QChar(13));
    case Qt::Key_Backspace:
        // Backspace gives 127 here whatever text Qt supplies, while the Delete key gives a
        // function key character.
        return QString(QChar(127));
    case Qt::Key_Tab:
        return QString(QChar(9));
    case Qt::Key_Menu:
        return QString(QChar(Event::MenuFunctionKey));
    default:
        break;
    }
    // Relies on Qt numbering F1 to F35 without gaps: F12 is 11 after F1 and gives 0xF70F.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return QString(QChar(char16_t(0xF704 + (key - Qt::Key_F1))));
    return QString();
}
} // namespace

QString QtEventTranslator::characters(int key, const QString &text) {
    const QString f = functionCharacter(key);
    // The fixed character wins over Qt's text, so an arrow key, for which Qt has no text, still
    // yields a character.
    return f.isEmpty() ? text : f;
}

QString QtEventTranslator::charactersIgnoringModifiers(int key, const QString &text) {
    const QString f = functionCharacter(key);
    if (!f.isEmpty()) return f;
    // Taken from the key rather than the text, so A gives "a" with Shift or Control held, even
    // when Qt's text is "A" or a control character.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(char16_t('a' + (key - Qt::Key_A))));
    // In this range Qt's key values equal the character codes, so Key_5 gives "5". Keys beyond it,
    // such as accented letters, fall back to Qt's text.
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return QString(QChar(char16_t(key)));
    return text;
}

std::shared_ptr<Event> QtEventTranslator::keyEvent(const QKeyEvent &e) {
    // Modifier keys alone change the flags; they are not keys of their own.
    const int k = e.key();
    const bool modifierKey = k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt ||
                             k == Qt::Key_Meta || k == Qt::Key_CapsLock || k == Qt::Key_AltGr ||
                             k == Qt::Key_Super_L || k == Qt::Key_Super_R;
    // The modifier test comes first, so both pressing and releasing Shift give FlagsChanged and
    // never KeyDown or KeyUp.
    auto ev = std::make_shared<Event>(modifierKey                      ? EventType::FlagsChanged
                                      : e.type() == QEvent::KeyRelease ? EventType::KeyUp
                                                                       : EventType::KeyDown);
    ev->setModifierFlags(modifierFlags(e.modifiers()));
    // Modifier keys are not in the table, so a FlagsChanged event carries 0xFFFF as its key code.
    ev->setKeyCode(keyCode(e.key()));
    ev->setCharacters(characters(e.key(), e.text()));
    ev->setCharactersIgnoringModifiers(charactersIgnoringModifiers(e.key(), e.text()));
    ev->setARepeat(e.isAutoRepeat());
    // The time of translation by the toolkit's clock, not the timestamp of the Qt event.
    ev->setTimestamp(foundation::Clock::current().now());
    return ev;
}

} // namespace toolkit
