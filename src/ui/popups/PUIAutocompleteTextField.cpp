/*
 * Turns typing into a suggestion session. Each text change is trimmed, sent to the data source and
 * shown in the pop-up, which is resized and reset to its first row. autocompleting_ marks the
 * session: it decides whether arrows, Escape and clicks act on the pop-up and what Return does. A
 * chosen item goes to the data source first and then through cancelAutocomplete(), the same exit
 * that Escape and blank text use.
 */
#include "PUIAutocompleteTextField.h"

#include "HostView.h"

#include <algorithm>

using foundation::Rect;

std::shared_ptr<PUIAutocompleteTextField> PUIAutocompleteTextField::create(const Rect &frame) {
    std::shared_ptr<PUIAutocompleteTextField> f(new PUIAutocompleteTextField(frame));
    // The field is its own delegate. This has to wait until the shared_ptr exists, and the weak
    // reference keeps the field from owning itself.
    f->setDelegate(std::weak_ptr<toolkit::TextFieldDelegate>(f));
    return f;
}

PUIAutocompleteTextField::PUIAutocompleteTextField(const Rect &frame) : TextField(frame) {}

const std::shared_ptr<KQAutoCompleteWindow> &PUIAutocompleteTextField::autoCompleteWindow() {
    if (!autoCompleteWindow_) {
        autoCompleteWindow_ = KQAutoCompleteWindow::create();
        autoCompleteWindow_->setDelegate(std::weak_ptr<KQAutoCompleteDelegate>(
            std::static_pointer_cast<PUIAutocompleteTextField>(shared_from_this())));
    }
    return autoCompleteWindow_;
}

// "\t ab c " gives start 2 and end 6, so "ab c". For text that is all blank, start reaches end,
// the second loop does not run and the result is empty.
QString PUIAutocompleteTextField::trimmedText(const QString &text) {
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0, end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

void PUIAutocompleteTextField::textViewDidChange(toolkit::TextField &) {
    const QString t = trimmedText(text());
    if (t.isEmpty()) {
        cancelAutocomplete();
        return;
    }
    // The highlight is requested once per session, while the items and the placement below are
    // refreshed on every change.
    if (!autocompleting_) {
        autocompleting_ = true;
        // A highlight still held from a completion just cancelled stays (its end is
        // queued and will be skipped); beginning anew would end it and cancel this one.
        auto *host = hostView();
        if (host && host->focusHighlightView().get() != this) {
            std::weak_ptr<PUIAutocompleteTextField> weak =
                std::static_pointer_cast<PUIAutocompleteTextField>(shared_from_this());
            host->beginFocusHighlight(sharedView(), [weak] {
                if (auto f = weak.lock()) f->cancelAutocomplete();
            });
        }
    }
    updateAutoCompleteItemsWithText(t);
    placePopUp();
}

void PUIAutocompleteTextField::updateAutoCompleteItemsWithText(const QString &text) {
    std::vector<PliroAutocompleteResultItemRef> items;
    // Without a data source the list becomes empty, which also replaces the items of the previous
    // text.
    if (auto ds = datasource()) items = ds->autocompleteItemsForText(*this, text);
    // Null entries would be rows without an item.
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
    autoCompleteWindow()->setAutocompleteItems(std::move(items));
}

// Screen y grows upwards, so the pop-up hangs below the field's minY. With minY 300, a visible
// bottom of 0 and 10 items, the wanted 400 is cut to a room of 295 and y becomes 0. With minY 25
// the room is 20, but one row of 40 is kept and y becomes -20.
void PUIAutocompleteTextField::placePopUp() {
    auto &w = autoCompleteWindow();
    const Rect f = frameOnScreen();
    const double rows = double(w->autocompleteItems().size());
    double height = rows * KQAutoCompleteWindow::cellHeight();
    // Never below the screen's visible frame (a long list scrolls), but at least one row.
    const Rect visible = window() ? window()->screenVisibleFrame() : w->screenVisibleFrame();
    if (!visible.isEmpty()) {
        const double room = f.minY() - kPopUpGap - visible.minY();
        const double least = std::min(height, KQAutoCompleteWindow::cellHeight());
        height = std::min(height, std::max(room, least));
    }
    w->setFrame(Rect(f.minX(), f.minY() - height - kPopUpGap, bounds().width(), height), true);
    w->orderFront();
    // The reload must come before the selection, so that the first row belongs to the new items.
    w->tableView()->reloadData();
    w->selectFirstItem();
}

// Clears the flag first, because the queued block tests it to see whether a new session has begun.
// The items stay in the pop-up's list, where textFieldShouldReturn() can still find them.
void PUIAutocompleteTextField::cancelAutocomplete() {
    autocompleting_ = false;
    auto &w = autoCompleteWindow();
    w->orderOut();
    w->setFrame(Rect(), false);
    std::weak_ptr<PUIAutocompleteTextField> weak =
        std::static_pointer_cast<PUIAutocompleteTextField>(shared_from_this());
    foundation::dispatch::mainAsync([weak] {
        auto f = weak.lock();
        // Skipped when completion started again meanwhile: it keeps the highlight.
        if (!f || f->autocompleting_) return;
        // Another view may have taken the highlight by the time this runs; then it is left alone.
        if (auto *host = f->hostView(); host && host->focusHighlightView().get() == f.get())
            host->endFocusHighlight();
    });
}

bool PUIAutocompleteTextField::textFieldShouldReturn(toolkit::TextField &) {
    if (autocompleting_) {
        selectCurrentAutocompleteItem();
    } else {
        // Return after Escape runs the first suggestion of the last list.
        const auto &items = autoCompleteWindow()->autocompleteItems();
        if (!items.empty()) completeWithItem(items.front());
    }
    return false;
}

void PUIAutocompleteTextField::selectCurrentAutocompleteItem() {
    auto &w = autoCompleteWindow();
    // A second Return during the flash is ignored, otherwise the item would be chosen twice.
    if (w->flashingSelection()) return;
    // Taken before the flash starts, since the flash deselects the row for a moment. With no row
    // selected, Return changes nothing.
    auto item = w->selectedItem();
    if (!item) return;
    std::weak_ptr<PUIAutocompleteTextField> weak =
        std::static_pointer_cast<PUIAutocompleteTextField>(shared_from_this());
    w->flashSelectedItemWithCompletion([weak, item](bool) {
        if (auto f = weak.lock()) f->completeWithItem(item);
    });
}

void PUIAutocompleteTextField::completeWithItem(const PliroAutocompleteResultItemRef &item) {
    if (auto ds = datasource()) ds->didSelectAutocompleteItem(*this, item);
    cancelAutocomplete();
}

void PUIAutocompleteTextField::autoCompleteTableView(toolkit::TableView &,
                                                     const PliroAutocompleteResultItemRef &item) {
    // A click that arrives after the session has ended is dropped.
    if (autocompleting_) completeWithItem(item);
}

bool PUIAutocompleteTextField::performKeyEquivalent(const toolkit::Event &e) {
    // Both strings must have a character: at(0) on an empty one is out of range. Returning true
    // consumes the key; outside a session the arrows and Escape go to the base field.
    if (autocompleting_ && !e.characters().isEmpty() && !e.charactersIgnoringModifiers().isEmpty()) {
        switch (e.charactersIgnoringModifiers().at(0).unicode()) {
        case 27:
            cancelAutocomplete();
            return true;
        case toolkit::Event::DownArrowFunctionKey:
            autoCompleteWindow()->nextItem();
            return true;
        case toolkit::Event::UpArrowFunctionKey:
            autoCompleteWindow()->previousItem();
            return true;
        default:
            break;
        }
    }
    return TextField::performKeyEquivalent(e);
}
