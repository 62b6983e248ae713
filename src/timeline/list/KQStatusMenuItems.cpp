/*
 * Holds the status items in one table, hands out entries by action name and turns an entry into a
 * QAction. Titles stay untranslated in the table and are localized only when an action is made.
 * The action name travels with the QAction as a property, so whoever receives the action can tell
 * which operation to run.
 */
#include "KQStatusMenuItems.h"

#include "KQStatusListViewController.h"
#include "LocalizedStrings.h"

#include <QAction>

// Built on the first call and deliberately never destroyed, so references and the pointers from
// itemForAction stay valid until the process ends.
const std::vector<KQStatusMenuItems::Item> &KQStatusMenuItems::items() {
    // Ctrl stands for Command in the shortcuts.
    static const std::vector<Item> &table = *new std::vector<Item>{
        {QStringLiteral("Reply"), QKeySequence(Qt::CTRL | Qt::Key_R), QStringLiteral("reply:")},
        {QStringLiteral("Repost"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), QStringLiteral("repost:")},
        {QStringLiteral("Like"), QKeySequence(Qt::CTRL | Qt::Key_L), QStringLiteral("like:")},
        {QStringLiteral("Favorite"), QKeySequence(Qt::CTRL | Qt::Key_D), QStringLiteral("favoritePliro:")},
        {QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), QStringLiteral("copy:")},
        {QStringLiteral("View Replies"), QKeySequence(Qt::CTRL | Qt::Key_E), QStringLiteral("viewReplies:")},
        {QStringLiteral("View Photo"), QKeySequence(Qt::CTRL | Qt::Key_P), QStringLiteral("viewPhoto:")},
        // Ctrl+U is the side bar's "Go To User"; Shift+U is the input method's.
        {QStringLiteral("View User Details"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U),
         QStringLiteral("viewUserDetails:")},
        {QStringLiteral("Direct Message"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_M),
         QStringLiteral("directMessageTo:")},
        {QStringLiteral("View on Web Page"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
         QStringLiteral("viewOnWebPage:")},
        {QStringLiteral("Delete"), QKeySequence(Qt::CTRL | Qt::Key_Backspace),
         QStringLiteral("deletePliro:")},
    };
    return table;
}

// The match is exact and includes the colon: "reply:" finds the first entry, "reply" gives null.
const KQStatusMenuItems::Item *KQStatusMenuItems::itemForAction(const QString &action) {
    for (const auto &item : items())
        if (item.action == action) return &item;
    return nullptr;
}

// The parent owns the new action; with a null parent the caller must delete it.
QAction *KQStatusMenuItems::makeAction(const Item &item, QObject *parent) {
    auto *action = new QAction(foundation::localized(item.title), parent);
    action->setShortcut(item.shortcut);
    action->setProperty(KQStatusListViewController::kStatusActionProperty, item.action);
    return action;
}
