/*
 * Keeps a plain-text value that can exist before its editor widget does. The first call to
 * textEdit builds the QTextEdit from the stored text, font and colours. From then on typed changes
 * run from textChanged through editorTextDidChange to the delegate, while one event filter passes
 * key presses and focus to the view.
 */
#include "TextView.h"

#include <QKeyEvent>
#include <QTextEdit>

namespace toolkit {

class TextView::Filter : public QObject {
public:
    Filter(TextView &view, QObject *parent) : QObject(parent), view_(view) {}
    // Returning true swallows the key press, so QTextEdit sees only the keys that
    // routeKeyToToolkit declines.
    bool eventFilter(QObject *, QEvent *ev) override {
        if (ev->type() == QEvent::FocusIn) view_.editorDidTakeFocus();
        if (ev->type() == QEvent::KeyPress) return view_.routeKeyToToolkit(static_cast<QKeyEvent *>(ev));
        return false;
    }

private:
    TextView &view_;
};

TextView::TextView(const foundation::Rect &frame) : EmbeddedEditorView(frame) {}

TextView::~TextView() {
    // The QPointer is null if Qt already destroyed the widget, say with its parent, which prevents
    // a second delete.
    if (edit_) delete edit_.data();
}

QTextEdit *TextView::textEdit() {
    if (!edit_) {
        edit_ = makeTextEdit();
        edit_->setAcceptRichText(false);
        edit_->setFrameShape(QFrame::NoFrame);
        edit_->setUndoRedoEnabled(true);
        // Filled before textChanged is connected, so the initial text raises no delegate call.
        edit_->setPlainText(text_);
        auto *filter = new Filter(*this, edit_);
        edit_->installEventFilter(filter);
        edit_->viewport()->installEventFilter(filter);
        std::weak_ptr<View> weak = sharedView();
        // The weak pointer keeps the connection from extending the view's life.
        QObject::connect(edit_, &QTextEdit::textChanged, edit_, [weak] {
            if (auto self = std::static_pointer_cast<TextView>(weak.lock())) self->editorTextDidChange();
        });
        updateEditorStyle();
        registerEditor();
    }
    return edit_;
}

QTextEdit *TextView::makeTextEdit() {
    return new QTextEdit();
}

void TextView::editorTextDidChange() {
    // setPlainText emits textChanged synchronously, so the flag raised in setText stops a
    // program's change here.
    if (settingText_ || !edit_) return;
    text_ = edit_->toPlainText();
    if (auto d = delegate()) d->textViewDidChange(*this);
}

QWidget *TextView::editorWidget() {
    return textEdit();
}

QString TextView::text() const {
    return edit_ ? edit_->toPlainText() : text_;
}

void TextView::setText(const QString &text) {
    text_ = text;
    settingText_ = true;
    if (edit_) edit_->setPlainText(text);
    settingText_ = false;
}

void TextView::setFont(const Font &font) {
    font_ = font;
    updateEditorStyle();
}

void TextView::setTextColor(const QColor &color) {
    textColor_ = color;
    updateEditorStyle();
}

void TextView::setContentInsets(const foundation::EdgeInsets &insets) {
    insets_ = insets;
    setNeedsComposite();
}

void TextView::updateEditorStyle() {
    if (!edit_) return;
    edit_->setFont(font_.qfont());
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Text, textColor_);
    pal.setColor(QPalette::Base, Qt::transparent);
    edit_->setPalette(pal);
    edit_->viewport()->setAutoFillBackground(false);
    edit_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
}

} // namespace toolkit
