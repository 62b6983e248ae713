/*
 * Wraps a vector of action items and searches it from front to back, skipping null entries, so the
 * earliest of several items with the same title or tag wins.
 */
#include "PUIActionItems.h"

PUIActionItems::PUIActionItems(std::vector<PUIActionItemRef> items) : items_(std::move(items)) {}

std::shared_ptr<PUIActionItems> PUIActionItems::actionItemsWithItems(std::vector<PUIActionItemRef> items) {
    return std::make_shared<PUIActionItems>(std::move(items));
}

PUIActionItemRef PUIActionItems::actionItemWithTitle(const QString &title) const {
    for (const auto &item : items_)
        if (item && item->title() == title) return item;
    return nullptr;
}

PUIActionItemRef PUIActionItems::actionItemWithTag(int64_t tag) const {
    for (const auto &item : items_)
        if (item && item->tag() == tag) return item;
    return nullptr;
}
