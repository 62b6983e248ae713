#pragma once

// What a completing text field asks of its owner, on the main thread (held weakly).

#include "PliroAutocompleteResultItem.h"

#include <vector>

class PUIAutocompleteTextField;

class PUIAutocompleteTextFieldDatasource {
public:
    virtual ~PUIAutocompleteTextFieldDatasource() = default;
    // The suggestions for the text (spaces and tabs trimmed, never empty), in
    // order. A source that has none answers an empty list.
    virtual std::vector<PliroAutocompleteResultItemRef>
    autocompleteItemsForText(PUIAutocompleteTextField &field, const QString &text) {
        return {};
    }
    // The user chose the item; called once per choice, before the pop-up closes.
    virtual void didSelectAutocompleteItem(PUIAutocompleteTextField &field,
                                           const PliroAutocompleteResultItemRef &item) {}
};
