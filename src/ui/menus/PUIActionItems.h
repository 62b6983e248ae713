#pragma once

// A list of action items with look-ups by title and by tag.

#include "PUIActionItem.h"

#include <vector>

class PUIActionItems : public foundation::Object {
public:
    explicit PUIActionItems(std::vector<PUIActionItemRef> items = {});
    static std::shared_ptr<PUIActionItems> actionItemsWithItems(std::vector<PUIActionItemRef> items);

    const std::vector<PUIActionItemRef> &items() const { return items_; }
    // The first item with that title or tag, else null.
    PUIActionItemRef actionItemWithTitle(const QString &title) const;
    PUIActionItemRef actionItemWithTag(int64_t tag) const;

private:
    std::vector<PUIActionItemRef> items_;
};
