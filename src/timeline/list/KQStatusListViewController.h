#pragma once

// The base of every status screen. The status actions a cell forwards (its
// buttons, its context menu, its avatar) arrive here with the cell as
// argument; the base does nothing with them and refuses the like, and the
// stream screens give them their meaning.
//
// Menu items the screen adds for a row name the action they run in the
// property "statusAction" (the operation's name, as "reply:") and carry their
// represented object (an active range) as data; the cell runs them.

#include "PMSearchableTableViewController.h"

#include <QString>

#include <memory>

class KQStatusCell;
class PliroBaseStatus;
class QAction;
class QMenu;

class KQStatusListViewController : public PMSearchableTableViewController {
public:
    // The QAction property naming the action an item runs.
    static const char *const kStatusActionProperty; // "statusAction"

    KQStatusListViewController() = default;
    KQStatusListViewController(const KQStatusListViewController &other) = default;
    ~KQStatusListViewController() override;

    // 0 for every screen of the program.
    virtual int64_t cellDisplayStyle() const { return 0; }

    // The row's context menu items.
    virtual void addMenuItemsForStatus(const std::shared_ptr<PliroBaseStatus> &status, QMenu &menu) {}
    virtual bool validateMenuItem(QAction &item, KQStatusCell &cell) { return true; }

    virtual void favoritePliro(KQStatusCell &cell) {}
    virtual void deletePliro(KQStatusCell &cell) {}
    virtual void viewReplies(KQStatusCell &cell) {}
    virtual void viewQuotedItemReplies(KQStatusCell &cell) {}
    virtual void reply(KQStatusCell &cell) {}
    virtual void repost(KQStatusCell &cell) {}
    virtual void viewUserDetails(KQStatusCell &cell) {}
    virtual void viewOnWebPage(KQStatusCell &cell) {}
    virtual void directMessageTo(KQStatusCell &cell) {}
    // The item's data holds the active range.
    virtual void viewActiveRange(QAction &item) {}
    // Whether the like went ahead (the button then toggles).
    virtual bool likeAction(KQStatusCell &cell) { return false; }
};
