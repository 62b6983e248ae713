#pragma once

// The eleven status items, in menu order: the application's status menu and
// every row's context menu are built from this one table. Each item names the
// list operation it runs (as "reply:"); the row's menu stores that name in the
// action's "statusAction" property.

#include <QKeySequence>
#include <QString>

#include <vector>

class QAction;
class QObject;

class KQStatusMenuItems {
public:
    struct Item {
        QString title;
        QKeySequence shortcut;
        QString action;
    };

    static const std::vector<Item> &items();
    // The item's entry of the table, or null for an unknown action.
    static const Item *itemForAction(const QString &action);
    // A fresh action for an item: its title, shortcut and "statusAction".
    static QAction *makeAction(const Item &item, QObject *parent);
};
