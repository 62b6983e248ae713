/*
 * Holds the data behind one menu line and reports changes of its title and enabled state to
 * observers through the inherited didChange. The factory functions write the fields directly, so a
 * new item announces nothing while it is set up. Changes of tag, closure, key equivalent and mask
 * are stored silently.
 */
#include "PUIActionItem.h"

#include <QUuid>

const QString PUIActionItem::kTitleKey = QStringLiteral("title");
const QString PUIActionItem::kEnabledKey = QStringLiteral("enabled");

PUIActionItem::PUIActionItem()
    : uniqueIdentifier_(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}

PUIActionItemRef PUIActionItem::actionItemWithTitle(const QString &title, PUIActionItemBlock chosenBlock) {
    return actionItemWithTitle(title, std::move(chosenBlock), QString(QLatin1String("")));
}

PUIActionItemRef PUIActionItem::actionItemWithTitle(const QString &title, PUIActionItemBlock chosenBlock,
                                                    const QString &keyEquivalent) {
    auto item = std::make_shared<PUIActionItem>();
    item->title_ = title;
    item->chosenBlock_ = std::move(chosenBlock);
    item->keyEquivalent_ = keyEquivalent;
    item->enabled_ = true;
    return item;
}

void PUIActionItem::setEnabled(bool enabled) {
    // The old value is read before the write, because didChange needs both. Setting an equal value
    // still calls didChange.
    const bool old = enabled_;
    enabled_ = enabled;
    didChange(kEnabledKey, old, enabled);
}

void PUIActionItem::setTitle(const QString &title) {
    const QString old = title_;
    title_ = title;
    didChange(kTitleKey, old, title);
}

QVariant PUIActionItem::valueForKey(const QString &key) const {
    if (key == kTitleKey) return title_;
    if (key == kEnabledKey) return enabled_;
    return Observable::valueForKey(key);
}
