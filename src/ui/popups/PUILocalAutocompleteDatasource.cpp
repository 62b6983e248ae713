/*
 * Answers the typed text with matching users from the local database and hands a chosen item to
 * the handler.
 */
#include "PUILocalAutocompleteDatasource.h"

std::vector<PliroAutocompleteResultItemRef>
PUILocalAutocompleteDatasource::autocompleteItemsForText(PUIAutocompleteTextField &, const QString &text) {
    if (!database_) return {};
    // A database that gives no result counts as no matches.
    return database_->resultsForPartialText(text, PliroAutocompleteResultItem::kTypeUser)
        .value_or(LocalAutocompleteDB::Results{});
}

void PUILocalAutocompleteDatasource::didSelectAutocompleteItem(PUIAutocompleteTextField &field,
                                                               const PliroAutocompleteResultItemRef &item) {
    if (handler_) handler_(field, item);
}
