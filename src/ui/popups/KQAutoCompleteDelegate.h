#pragma once

// Told when a row of the suggestion pop-up was clicked (held weakly).

#include "PliroAutocompleteResultItem.h"

namespace toolkit {
class TableView;
}

class KQAutoCompleteDelegate {
public:
    virtual ~KQAutoCompleteDelegate() = default;
    virtual void autoCompleteTableView(toolkit::TableView &tableView,
                                       const PliroAutocompleteResultItemRef &item) = 0;
};
