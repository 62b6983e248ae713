#pragma once

// The keys of every question (an alert, a sheet, a Qt dialog hung as one): it opens with
// the focus on its first field or, without one, on its default button, whatever had it
// when it was last closed; Return presses the focused push button, else the default one;
// a focused push button shows a ring of its own, apart from the default button's look; and
// when it closes the keys go back to the window it was shown over, at the control that had
// them. Main thread only.

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QPushButton;

namespace toolkit {

class QuestionFocus {
public:
    // A window and the control in it that has (or last had) its keys.
    struct KeysPlace {
        QPointer<QWidget> window;
        QPointer<QWidget> focus;
    };
    // The keys of `widget`'s window as they stand.
    static KeysPlace keysOf(QWidget *widget);
    // The active window's keys.
    static KeysPlace activeKeys();
    // Whether the keys are with `question` (or nowhere yet): only then does its end hand them back.
    static bool holdsKeys(const QWidget *question, const QWidget *over = nullptr);
    // The window becomes active again and its control takes the keys (when still usable;
    // else the window's own focus widget keeps them).
    static void giveBack(const KeysPlace &place);

    // Notes a question's default button before it shows (showing a dialog lends the
    // default to the button its focus comes back to).
    static void prepare(QWidget &question);
    // Sets up a question's top-level widget as it opens: focus rings on its push buttons,
    // and the focus on its opening control.
    static void open(QWidget &question);
    // Its first field in Tab order, else its default push button (null when neither).
    static QWidget *openingControl(QWidget &question);
    // The usable push button of `window` that has the focus, if any.
    static QPushButton *focusedButton(QWidget &window);
    // A focused button shows a ring, also when it is the default button.
    static void markFocus(QAbstractButton &button);
    static bool isMarked(const QAbstractButton &button);
};

} // namespace toolkit
