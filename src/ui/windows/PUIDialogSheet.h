#pragma once

// Qt-widget sheets: a dialog hung frameless and window-modal from the top edge
// of its parent window, centred, ended with a code (QDialog::done). It opens at its
// first field or its default button (toolkit::QuestionFocus), and its end hands the
// keys back to the window, at the control that had them.

#include <functional>

class QDialog;
class QWidget;

class PUIDialogSheet {
public:
    // Shows `sheet` on `parent`'s window; `didEnd` hears the code once. A null parent shows it on its own.
    static void begin(QDialog &sheet, QWidget *parent, std::function<void(int returnCode)> didEnd = {});
    // Ends the sheet with a code and orders it out.
    static void end(QDialog &sheet, int returnCode);
};
