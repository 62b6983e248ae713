#pragma once

// A context menu built from action items. Every line follows its item (title
// and enabled state, also while the menu is open); an optional disabled title
// line sits at the top. After the menu closes, the cancel closure (when nothing
// was chosen) and the dismiss closure run on the next main-queue turn, after
// the chosen item's closure, with the controller kept alive until then. Make it
// with std::make_shared. Main thread only.

#include "Geometry.h"
#include "Object.h"
#include "Observable.h"
#include "PUIActionItem.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>
#include <vector>

#include <QAction>
class QMenu;

namespace toolkit {
class View;
}

class PUIContextMenuController : public foundation::Object {
public:
    PUIContextMenuController();
    ~PUIContextMenuController() override;

    // A null item is ignored.
    void addActionItem(const PUIActionItemRef &item);
    PUIActionItemRef addItemWithTitle(const QString &title, PUIActionItemBlock chosenBlock);
    PUIActionItemRef addItemWithTitle(const QString &title, PUIActionItemBlock chosenBlock,
                                      const QString &keyEquivalent);
    PUIActionItemRef addItemWithTitle(const QString &title, PUIActionItemBlock chosenBlock,
                                      const QString &keyEquivalent, uint64_t keyEquivalentModifierMask);
    // Adds the elements that are action items, in order.
    void addActionItems(const std::vector<foundation::ObjectRef> &items);
    void addSeparator();
    // Replaces any earlier title line and title separator; a null title adds no line.
    void addTitleItemWithTitle(const QString &title, bool addSeparator);

    QString title() const { return title_; }
    void setTitle(const QString &title);

    // Copies tag, closure, title and enabled state of `other` into `item`.
    void replaceActionItem(const PUIActionItemRef &item, const PUIActionItemRef &withItem);

    QAction *menuItemForActionItem(const PUIActionItemRef &item) const;
    void setMenuItem(QAction *menuItem, const PUIActionItemRef &forActionItem);
    void removeMenuItemMappingForActionItem(const PUIActionItemRef &item);

    // `location` in the view's own coordinates; returns once the menu closed. A
    // view in no window opens nothing and closes at once, as after Escape.
    void showContextMenuAtLocation(foundation::Point location, const std::shared_ptr<toolkit::View> &inView);

    // Empties the menu and the item list and stops observing every item.
    void reset();
    void updateMenu();
    // The menu is hiding: schedules the closing closures.
    void menuDidClose();

    // Submenus are not offered.
    void addActionItem(const PUIActionItemRef &item, const std::shared_ptr<QMenu> &submenu);
    std::shared_ptr<QMenu> addSubmenuItemWithTitle(const QString &title);
    std::shared_ptr<QMenu> selectedItemMenu() const;

    const std::shared_ptr<QMenu> &menu() const { return menu_; }
    const PUIActionItemBlock &cancelBlock() const { return cancelBlock_; }
    void setCancelBlock(PUIActionItemBlock block) { cancelBlock_ = std::move(block); }
    const PUIActionItemBlock &dismissBlock() const { return dismissBlock_; }
    void setDismissBlock(PUIActionItemBlock block) { dismissBlock_ = std::move(block); }
    const std::vector<PUIActionItemRef> &actionItems() const { return actionItems_; }
    int64_t chosenActionItemIndex() const { return chosenActionItemIndex_; }
    QAction *titleMenuItem() const { return titleMenuItem_; }
    QAction *titleMenuSeparatorItem() const { return titleMenuSeparatorItem_; }

private:
    void chosenMenuItem(QAction *sender);
    void actionItemDidChange(const std::weak_ptr<PUIActionItem> &item);
    void removeTitleLines();

    std::shared_ptr<QMenu> menu_;
    PUIActionItemBlock cancelBlock_;
    PUIActionItemBlock dismissBlock_;
    QPointer<QAction> titleMenuSeparatorItem_;
    QPointer<QAction> titleMenuItem_;
    std::vector<PUIActionItemRef> actionItems_;
    QString title_;
    QHash<QString, QPointer<QAction>> actionItemToMenuItems_;
    // The observations of each held item, by its unique identifier.
    std::map<QString, std::vector<foundation::ObservationToken>> observations_;
    int64_t chosenActionItemIndex_ = -1;
};
