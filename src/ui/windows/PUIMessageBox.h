#pragma once

// The Qt message boxes of the panes and the sign-in: plain text, the message also as
// the window's title, and never narrower than a question needs (a short text would
// leave a box whose title bar shows nothing of its title). Return presses the default
// button, Escape the Cancel one (or the only one), as in every Qt dialog.

class QMessageBox;
class QString;
class QWidget;

class PUIMessageBox {
public:
    // A box that deletes itself when closed; the caller adds its buttons and shows it.
    static QMessageBox *make(QWidget *parent, const QString &message, const QString &informativeText);
    static constexpr int kMinimumWidth = 380;
};
