#pragma once

// One action of a context menu: a title, a closure run when it is chosen, a key
// equivalent with its modifier mask, a tag and an enabled state. "title" and
// "enabled" are observable, so a menu line follows its item while shown.

#include "Object.h"
#include "Observable.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class PUIContextMenuController;
class PUIActionItem;

using PUIActionItemRef = std::shared_ptr<PUIActionItem>;
// Called with the controller and the chosen item (a null item for the closing closures).
using PUIActionItemBlock = std::function<void(PUIContextMenuController &, const PUIActionItemRef &)>;

class PUIActionItem : public foundation::Object, public foundation::Observable {
public:
    static const QString kTitleKey;   // "title"
    static const QString kEnabledKey; // "enabled"

    // A plain item: disabled, with a fresh unique identifier.
    PUIActionItem();

    // Enabled items; the first has the empty key equivalent.
    static PUIActionItemRef actionItemWithTitle(const QString &title, PUIActionItemBlock chosenBlock);
    static PUIActionItemRef actionItemWithTitle(const QString &title, PUIActionItemBlock chosenBlock,
                                                const QString &keyEquivalent);

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }
    QString title() const { return title_; }
    void setTitle(const QString &title);
    const PUIActionItemBlock &chosenBlock() const { return chosenBlock_; }
    void setChosenBlock(PUIActionItemBlock block) { chosenBlock_ = std::move(block); }
    QString keyEquivalent() const { return keyEquivalent_; }
    void setKeyEquivalent(const QString &key) { keyEquivalent_ = key; }
    // The toolkit's modifier flags (Command, Option, Shift, Control).
    uint64_t KeyEquivalentModifierMask() const { return keyEquivalentModifierMask_; }
    void setKeyEquivalentModifierMask(uint64_t mask) { keyEquivalentModifierMask_ = mask; }
    // A UUID text given at creation; the item's key in its controller.
    QString uniqueIdentifier() const { return uniqueIdentifier_; }

    QVariant valueForKey(const QString &key) const override;
    QString description() const override { return title_; }

private:
    bool enabled_ = false;
    int64_t tag_ = 0;
    QString title_;
    PUIActionItemBlock chosenBlock_;
    QString keyEquivalent_;
    uint64_t keyEquivalentModifierMask_ = 0;
    QString uniqueIdentifier_;
};
