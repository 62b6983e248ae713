#include "QuestionFocus.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QTextEdit>
#include <QVariant>

namespace toolkit {

namespace {

const char *const kMarkedProperty = "toolkitFocusMarked";
const char *const kDefaultProperty = "toolkitOpeningDefault";

// The application's style with a ring around a focused push button: the style's own
// focus look is its default button's look, so a default button with the focus would
// show nothing more.
class FocusRingStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element != CE_PushButton || !(option->state & State_HasFocus) || !(option->state & State_Enabled))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QColor ring = option->palette.color(QPalette::Highlight);
        ring.setAlpha(230);
        painter->setPen(QPen(ring, 2.5));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(option->rect).adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        painter->restore();
    }
};

FocusRingStyle *focusRingStyle() {
    // Made once and kept: buttons of every question use it until the program ends.
    static auto *style = new FocusRingStyle;
    return style;
}

bool usable(const QWidget *w, const QWidget *window) {
    return w && w->window() == window && w->isVisible() && w->isEnabled();
}

bool isField(const QWidget *w) {
    if (auto *line = qobject_cast<const QLineEdit *>(w)) return !line->isReadOnly();
    if (auto *combo = qobject_cast<const QComboBox *>(w)) return combo->isEditable();
    if (auto *text = qobject_cast<const QTextEdit *>(w)) return !text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(w)) return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox *>(w) != nullptr;
}

} // namespace

QuestionFocus::KeysPlace QuestionFocus::keysOf(QWidget *widget) {
    QWidget *top = widget ? widget->window() : nullptr;
    return KeysPlace{top, top ? top->focusWidget() : nullptr};
}

QuestionFocus::KeysPlace QuestionFocus::activeKeys() {
    return keysOf(QApplication::activeWindow());
}

bool QuestionFocus::holdsKeys(const QWidget *question, const QWidget *over) {
    const QWidget *active = QApplication::activeWindow();
    if (!active || !question) return true;
    return active == question || question->isAncestorOf(active) || (over && active == over);
}

void QuestionFocus::giveBack(const KeysPlace &place) {
    QWidget *window = place.window;
    if (!window || !window->isVisible() || window->isMinimized()) return;
    window->activateWindow();
    if (QWidget *focus = place.focus; usable(focus, window)) focus->setFocus(Qt::OtherFocusReason);
}

QWidget *QuestionFocus::openingControl(QWidget &question) {
    for (QWidget *w = question.nextInFocusChain(); w && w != &question; w = w->nextInFocusChain())
        if (usable(w, &question) && (w->focusPolicy() & Qt::TabFocus) && isField(w)) {
            // An editable combo box types into its line.
            auto *combo = qobject_cast<QComboBox *>(w);
            return combo && combo->lineEdit() ? combo->lineEdit() : w;
        }
    // The default as it was before the question showed: a dialog makes whichever button
    // the focus comes back to its default for the while.
    if (auto *noted = qobject_cast<QPushButton *>(question.property(kDefaultProperty).value<QObject *>());
        noted && usable(noted, &question))
        return noted;
    for (auto *b : question.findChildren<QPushButton *>())
        if (b->isDefault() && usable(b, &question)) return b;
    return nullptr;
}

void QuestionFocus::prepare(QWidget &question) {
    QPushButton *def = nullptr;
    for (auto *b : question.findChildren<QPushButton *>())
        if (b->isDefault() && b->window() == &question) def = b;
    question.setProperty(kDefaultProperty, QVariant::fromValue<QObject *>(def));
}

void QuestionFocus::open(QWidget &question) {
    // In a dialog every push button takes Return while it has the focus, and the default
    // button is the one the question gave, not one a focus left there last time lent it.
    const bool dialog = qobject_cast<QDialog *>(&question) != nullptr;
    QPushButton *given = qobject_cast<QPushButton *>(question.property(kDefaultProperty).value<QObject *>());
    for (auto *b : question.findChildren<QPushButton *>())
        if (b->window() == &question) {
            markFocus(*b);
            if (!dialog) continue;
            b->setAutoDefault(true);
            if (given && b != given) b->setDefault(false);
        }
    if (dialog && given) given->setDefault(true);
    if (QWidget *w = openingControl(question)) w->setFocus(Qt::OtherFocusReason);
    question.setProperty(kDefaultProperty, QVariant());
}

QPushButton *QuestionFocus::focusedButton(QWidget &window) {
    QWidget *top = window.window();
    auto *b = qobject_cast<QPushButton *>(top->focusWidget());
    return b && usable(b, top) ? b : nullptr;
}

void QuestionFocus::markFocus(QAbstractButton &button) {
    if (isMarked(button)) return;
    button.setProperty(kMarkedProperty, true);
    button.setStyle(focusRingStyle());
}

bool QuestionFocus::isMarked(const QAbstractButton &button) {
    return button.property(kMarkedProperty).toBool();
}

} // namespace toolkit
