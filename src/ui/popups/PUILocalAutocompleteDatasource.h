#pragma once

// A completion source over the local user database: the users whose ID, screen
// name or pinyin key start with the typed text, as the database answers them
// (none while it is not ready). A choice goes to the handler, when set.

#include "LocalAutocompleteDB.h"
#include "PUIAutocompleteTextFieldDatasource.h"

#include <functional>
#include <memory>

class PUILocalAutocompleteDatasource : public PUIAutocompleteTextFieldDatasource {
public:
    using SelectionHandler =
        std::function<void(PUIAutocompleteTextField &, const PliroAutocompleteResultItemRef &)>;

    explicit PUILocalAutocompleteDatasource(std::shared_ptr<LocalAutocompleteDB> database)
        : database_(std::move(database)) {}

    void setSelectionHandler(SelectionHandler h) { handler_ = std::move(h); }

    std::vector<PliroAutocompleteResultItemRef> autocompleteItemsForText(PUIAutocompleteTextField &field,
                                                                         const QString &text) override;
    void didSelectAutocompleteItem(PUIAutocompleteTextField &field,
                                   const PliroAutocompleteResultItemRef &item) override;

private:
    std::shared_ptr<LocalAutocompleteDB> database_;
    SelectionHandler handler_;
};
