#pragma once

// A text field that offers suggestions while the user types: every change of
// the (trimmed, non-blank) text asks the data source for items and shows them in
// the floating pop-up under the field with the first row selected. The arrows
// move the selection, Return or a click chooses (Return with a short flash of
// the row), Escape, a blank text or a click elsewhere cancels. Main thread only.

#include "KQAutoCompleteDelegate.h"
#include "KQAutoCompleteWindow.h"
#include "PUIAutocompleteTextFieldDatasource.h"
#include "TextField.h"
#include "TextFieldDelegate.h"

#include <memory>

class PUIAutocompleteTextField : public toolkit::TextField,
                                 public toolkit::TextFieldDelegate,
                                 public KQAutoCompleteDelegate {
public:
    static constexpr double kPopUpGap = 5;

    static std::shared_ptr<PUIAutocompleteTextField> create(const foundation::Rect &frame);

    std::shared_ptr<PUIAutocompleteTextFieldDatasource> datasource() const { return datasource_.lock(); }
    void setDatasource(std::weak_ptr<PUIAutocompleteTextFieldDatasource> d) { datasource_ = std::move(d); }
    bool autocompleting() const { return autocompleting_; }
    // Made on first use, with this field as its delegate.
    const std::shared_ptr<KQAutoCompleteWindow> &autoCompleteWindow();

    // Spaces and tabs only; other white space stays.
    static QString trimmedText(const QString &text);
    void updateAutoCompleteItemsWithText(const QString &text);
    void selectCurrentAutocompleteItem();
    void completeWithItem(const PliroAutocompleteResultItemRef &item);
    void cancelAutocomplete();

    // toolkit::TextFieldDelegate
    void textViewDidChange(toolkit::TextField &field) override;
    bool textFieldShouldReturn(toolkit::TextField &field) override;
    // KQAutoCompleteDelegate
    void autoCompleteTableView(toolkit::TableView &tableView,
                               const PliroAutocompleteResultItemRef &item) override;

    bool performKeyEquivalent(const toolkit::Event &e) override;

private:
    explicit PUIAutocompleteTextField(const foundation::Rect &frame);
    void placePopUp();

    std::shared_ptr<KQAutoCompleteWindow> autoCompleteWindow_;
    bool autocompleting_ = false;
    std::weak_ptr<PUIAutocompleteTextFieldDatasource> datasource_;
};
