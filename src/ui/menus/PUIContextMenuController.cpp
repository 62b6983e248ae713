/*
 * Builds a QMenu from action items and carries events both ways between them. Adding an item
 * creates a QAction, records it under the item's unique identifier and observes the item, so later
 * title and enabled changes reach the line. A triggered QAction is traced back to its item through
 * the same map, and its closure runs. Hiding the menu queues the cancel and dismiss closures,
 * which look at the chosen index when they run. The item list, the map and the observations belong
 * together, and reset() empties them along with the menu.
 */
#include "PUIContextMenuController.h"

#include "ContextMenuPresenter.h"
#include "Dispatch.h"
#include "Event.h"
#include "Log.h"
#include "TextUtils.h"
#include "View.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace {

// A key equivalent (one character, function keys as private-use characters) and
// the toolkit's modifier mask as a shortcut: Command is Ctrl, Option is Alt.
QKeySequence keySequence(const QString &key, uint64_t mask) {
    if (key.isEmpty()) return QKeySequence();
    // The first UTF-16 unit decides the key; further characters are ignored.
    const char16_t c = key.at(0).unicode();
    Qt::KeyboardModifiers modifiers;
    // The flags are tested independently, so combined masks add up: Command with Shift gives
    // Ctrl+Shift.
    if (mask & toolkit::Event::CommandKeyMask) modifiers |= Qt::ControlModifier;
    if (mask & toolkit::Event::AlternateKeyMask) modifiers |= Qt::AltModifier;
    if (mask & toolkit::Event::ShiftKeyMask) modifiers |= Qt::ShiftModifier;
    if (mask & toolkit::Event::ControlKeyMask) modifiers |= Qt::MetaModifier;
    int qtKey = 0;
    switch (c) {
    case 0xF700:
        qtKey = Qt::Key_Up;
        break;
    case 0xF701:
        qtKey = Qt::Key_Down;
        break;
    case 0xF702:
        qtKey = Qt::Key_Left;
        break;
    case 0xF703:
        qtKey = Qt::Key_Right;
        break;
    case 0xF728:
        qtKey = Qt::Key_Delete;
        break;
    case 0xF729:
        qtKey = Qt::Key_Home;
        break;
    case 0xF72B:
        qtKey = Qt::Key_End;
        break;
    case 0xF72C:
        qtKey = Qt::Key_PageUp;
        break;
    case 0xF72D:
        qtKey = Qt::Key_PageDown;
        break;
    case u'\r':
    case u'\n':
    case 0x03:
        qtKey = Qt::Key_Return;
        break;
    case 0x1B:
        qtKey = Qt::Key_Escape;
        break;
    case 0x08:
    case 0x7F:
        qtKey = Qt::Key_Backspace;
        break;
    case u'\t':
        qtKey = Qt::Key_Tab;
        break;
    case u' ':
        qtKey = Qt::Key_Space;
        break;
    default:
        // Function keys are consecutive in both numberings, so the offset carries over: 0xF704
        // gives F1, and 0xF70F is 11 further on and gives F12.
        if (c >= 0xF704 && c <= 0xF726) {
            qtKey = Qt::Key_F1 + (c - 0xF704);
        } else {
            const QChar ch(c);
            // An upper-case letter as key equivalent means Shift with that letter.
            if (ch.isUpper()) modifiers |= Qt::ShiftModifier;
            // Qt's codes for letter keys are those of the capitals, so 'k' (0x6B) becomes 0x4B,
            // which is Qt::Key_K, without Shift.
            qtKey = ch.toUpper().unicode();
        }
    }
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(qtKey)));
}

} // namespace

PUIContextMenuController::PUIContextMenuController() : menu_(std::make_shared<QMenu>()) {
    // Both closures capture a bare `this`. Naming the menu as the context object makes it the
    // receiver too, which is what lets the destructor cut these connections by passing the menu as
    // sender and receiver.
    QObject::connect(menu_.get(), &QMenu::aboutToHide, menu_.get(), [this] { menuDidClose(); });
    QObject::connect(menu_.get(), &QMenu::triggered, menu_.get(), [this](QAction *a) { chosenMenuItem(a); });
}

PUIContextMenuController::~PUIContextMenuController() {
    // Someone else may still hold the menu; it must not call back into us.
    QObject::disconnect(menu_.get(), nullptr, menu_.get(), nullptr);
    reset();
}

void PUIContextMenuController::addActionItem(const PUIActionItemRef &item) {
    if (!item) return;
    actionItems_.push_back(item);
    // The closure holds the item weakly, so observing it does not by itself keep it alive.
    const std::weak_ptr<PUIActionItem> weakItem = item;
    auto &tokens = observations_[item->uniqueIdentifier()];
    for (const QString &key : {PUIActionItem::kTitleKey, PUIActionItem::kEnabledKey}) {
        tokens.push_back(item->observe(
            key, [this, weakItem](const QVariant &, const QVariant &) { actionItemDidChange(weakItem); }));
    }
    // The menu is the parent and so owns the line; the controller's map merely points at it.
    auto *line = new QAction(foundation::boundedLine(item->title()), menu_.get());
    line->setEnabled(item->enabled());
    line->setShortcut(keySequence(item->keyEquivalent(), item->KeyEquivalentModifierMask()));
    menu_->addAction(line);
    // The mapping must exist before the line can be chosen or updated, since chosenMenuItem and
    // actionItemDidChange both find the line through it.
    setMenuItem(line, item);
    updateMenu();
}

PUIActionItemRef PUIContextMenuController::addItemWithTitle(const QString &title,
                                                            PUIActionItemBlock chosenBlock) {
    auto item = PUIActionItem::actionItemWithTitle(title, std::move(chosenBlock));
    addActionItem(item);
    return item;
}

PUIActionItemRef PUIContextMenuController::addItemWithTitle(const QString &title,
                                                            PUIActionItemBlock chosenBlock,
                                                            const QString &keyEquivalent) {
    auto item = PUIActionItem::actionItemWithTitle(title, std::move(chosenBlock), keyEquivalent);
    addActionItem(item);
    return item;
}

PUIActionItemRef PUIContextMenuController::addItemWithTitle(const QString &title,
                                                            PUIActionItemBlock chosenBlock,
                                                            const QString &keyEquivalent,
                                                            uint64_t keyEquivalentModifierMask) {
    auto item = PUIActionItem::actionItemWithTitle(title, std::move(chosenBlock), keyEquivalent);
    // The mask has to be set before the item is added: addActionItem reads it once to make the
    // shortcut, and a later change of the mask notifies nobody.
    item->setKeyEquivalentModifierMask(keyEquivalentModifierMask);
    addActionItem(item);
    return item;
}

void PUIContextMenuController::addActionItems(const std::vector<foundation::ObjectRef> &items) {
    for (const auto &object : items)
        if (auto item = std::dynamic_pointer_cast<PUIActionItem>(object)) addActionItem(item);
}

void PUIContextMenuController::addSeparator() {
    menu_->addSeparator();
}

void PUIContextMenuController::removeTitleLines() {
    // The pointers are QPointers, so a line that was already deleted with the menu's contents
    // reads as null here and is not deleted twice.
    for (QPointer<QAction> *line : {&titleMenuItem_, &titleMenuSeparatorItem_}) {
        if (*line) {
            menu_->removeAction(*line);
            delete line->data();
        }
        *line = nullptr;
    }
}

void PUIContextMenuController::addTitleItemWithTitle(const QString &title, bool addSeparator) {
    // The old lines go first, so that `top` below is a real entry and not a title line about to be
    // deleted. With titleMenuItem_ now null, setTitle just stores the text.
    removeTitleLines();
    setTitle(title);
    const auto actions = menu_->actions();
    // With a null `top`, insertAction appends, which suits an empty menu.
    QAction *top = actions.isEmpty() ? nullptr : actions.first();
    if (addSeparator) {
        auto *separator = new QAction(menu_.get());
        separator->setSeparator(true);
        menu_->insertAction(top, separator);
        titleMenuSeparatorItem_ = separator;
        // The title goes above the separator, so the separator becomes the new insertion point: a
        // menu of A, B turns into separator, A, B and then title, separator, A, B.
        top = separator;
    }
    // Null and empty differ here: an empty title that is not null still adds a blank line.
    if (!title.isNull()) {
        auto *line = new QAction(foundation::boundedLine(title), menu_.get());
        line->setEnabled(false);
        menu_->insertAction(top, line);
        titleMenuItem_ = line;
    }
    updateMenu();
}

void PUIContextMenuController::setTitle(const QString &title) {
    // QString treats a null and an empty string as equal, so nullness is compared separately;
    // otherwise a change from null to "" would be dropped.
    if (title == title_ && title.isNull() == title_.isNull()) return;
    title_ = title;
    if (titleMenuItem_) titleMenuItem_->setText(toolkit::ContextMenuPresenter::boundedLine(*menu_, title));
}

void PUIContextMenuController::replaceActionItem(const PUIActionItemRef &item,
                                                 const PUIActionItemRef &withItem) {
    if (!item || !withItem) return;
    // The item object, its identifier and therefore its line stay in place; its key equivalent and
    // mask are not touched. Tag and closure come first because they are silent, so observers told
    // of the title already see the new ones.
    item->setTag(withItem->tag());
    item->setChosenBlock(withItem->chosenBlock());
    item->setTitle(withItem->title());
    item->setEnabled(withItem->enabled());
}

QAction *PUIContextMenuController::menuItemForActionItem(const PUIActionItemRef &item) const {
    if (!item) return nullptr;
    // An unknown identifier and a line deleted in the meantime both give null.
    return actionItemToMenuItems_.value(item->uniqueIdentifier());
}

void PUIContextMenuController::setMenuItem(QAction *menuItem, const PUIActionItemRef &forActionItem) {
    if (!menuItem || !forActionItem) return;
    // There is one line per identifier: inserting again replaces the earlier entry.
    actionItemToMenuItems_.insert(forActionItem->uniqueIdentifier(), menuItem);
}

void PUIContextMenuController::removeMenuItemMappingForActionItem(const PUIActionItemRef &item) {
    if (item) actionItemToMenuItems_.remove(item->uniqueIdentifier());
}

void PUIContextMenuController::actionItemDidChange(const std::weak_ptr<PUIActionItem> &weakItem) {
    auto item = weakItem.lock();
    if (!item) return;
    if (QAction *line = menuItemForActionItem(item)) {
        // Lines change while the menu is open: each is bounded as it is set.
        line->setText(toolkit::ContextMenuPresenter::boundedLine(*menu_, item->title()));
        line->setEnabled(item->enabled());
    }
}

void PUIContextMenuController::showContextMenuAtLocation(foundation::Point location,
                                                         const std::shared_ptr<toolkit::View> &inView) {
    auto keep = weak_from_this().lock(); // an owner may let go while the menu is open
    if (!inView || !inView->hostView()) {
        // The closing path runs even though nothing opened, so a caller that relies on its dismiss
        // closure still gets it.
        menuDidClose();
        return;
    }
    toolkit::ContextMenuPresenter::popUpMenu(menu_, *inView, location);
}

void PUIContextMenuController::chosenMenuItem(QAction *sender) {
    auto keep = weak_from_this().lock();
    for (size_t i = 0; i < actionItems_.size(); ++i) {
        // This copy keeps the item alive if its closure resets the controller and empties the
        // list.
        const PUIActionItemRef item = actionItems_[i];
        // The title line and separators have no mapping, so they match no item and run nothing.
        if (menuItemForActionItem(item) != sender) continue;
        // The index is stored before the closure runs, so the closure can read it and the queued
        // closing step can tell that something was chosen.
        chosenActionItemIndex_ = int64_t(i);
        // The closure is copied because it may set a new one on its own item. Returning straight
        // afterwards also avoids going on through a list the closure may have changed.
        if (const PUIActionItemBlock block = item->chosenBlock()) block(*this, item);
        return;
    }
}

void PUIContextMenuController::menuDidClose() {
    // The queued step needs a shared owner to keep the controller alive; without one, nothing is
    // scheduled and the closing closures do not run.
    auto self = std::static_pointer_cast<PUIContextMenuController>(weak_from_this().lock());
    if (!self) {
        foundation::log(QStringLiteral("a context menu controller not held by a shared pointer closed"));
        return;
    }
    // After the current event, so after the chosen item's closure.
    foundation::dispatch::mainAsync([self] {
        // Copies: a closure may replace itself while it runs.
        if (const PUIActionItemBlock cancel = self->cancelBlock_; cancel && self->chosenActionItemIndex_ < 0)
            cancel(*self, nullptr);
        // Dismiss follows in both cases: after cancel when nothing was chosen, alone otherwise.
        if (const PUIActionItemBlock dismiss = self->dismissBlock_) dismiss(*self, nullptr);
    });
}

void PUIContextMenuController::reset() {
    // Back to -1, which menuDidClose reads as "nothing chosen".
    chosenActionItemIndex_ = -1;
    // Observations and mappings go before the lines they lead to, so no item change can reach a
    // line while the menu is being emptied.
    observations_.clear();
    actionItemToMenuItems_.clear();
    // A null title without separator removes both title lines and clears the stored title.
    addTitleItemWithTitle(QString(), false);
    actionItems_.clear();
    menu_->clear();
}

void PUIContextMenuController::updateMenu() {
    menu_->update();
}

// The arguments are ignored: the item joins neither the list nor the menu.
void PUIContextMenuController::addActionItem(const PUIActionItemRef &, const std::shared_ptr<QMenu> &) {}

std::shared_ptr<QMenu> PUIContextMenuController::addSubmenuItemWithTitle(const QString &) {
    return nullptr;
}

std::shared_ptr<QMenu> PUIContextMenuController::selectedItemMenu() const {
    return nullptr;
}
