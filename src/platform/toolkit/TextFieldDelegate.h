#pragma once

// What a text field asks of its owner (held weakly).

namespace toolkit {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // Asked when the clear button is pressed; true lets the field clear its text.
    virtual bool textFieldShouldClear(TextField &field) { return true; }
    // Return or Enter was pressed.
    virtual bool textFieldShouldReturn(TextField &field) { return true; }
    // The text changed (typing, pasting, undo, clearing).
    virtual void textViewDidChange(TextField &field) {}
    // Tab was pressed; true moves the keyboard on to the next view.
    virtual bool textFieldShouldTabToNext(TextField &field) { return true; }
};

} // namespace toolkit
