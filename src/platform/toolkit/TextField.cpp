/*
 * Wraps a Qt line edit that is created on first demand; until then text, font and colour live in
 * the field's own members and are applied when the editor appears. Once it exists, its text is the
 * authority and text_ follows through textChanged, which also tells the delegate unless setText is
 * the source. Key presses reach the event filter before the line edit, so the toolkit and the
 * delegate get first say. The frame and clear button are drawn here, around the transparent
 * editor.
 */
#include "TextField.h"

#include "DrawingContext.h"
#include "HostView.h"
#include "Path.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace toolkit {

using foundation::Rect;

class TextField::Filter : public QObject {
public:
    Filter(TextField &field, QObject *parent) : QObject(parent), field_(field) {}
    bool eventFilter(QObject *watched, QEvent *ev) override {
        if (ev->type() == QEvent::FocusIn) {
            field_.editorDidTakeFocus();
            return false;
        }
        if (ev->type() != QEvent::KeyPress) return false;
        auto *qe = static_cast<QKeyEvent *>(ev);
        // Toolkit keys come first; a key taken here reaches neither the delegate nor the line
        // edit.
        if (field_.routeKeyToToolkit(qe)) return true;
        auto d = field_.delegate();
        switch (qe->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (d) d->textFieldShouldReturn(field_);
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: {
            // Shift+Tab may arrive as Backtab or as Tab with Shift, and both count as backward.
            // The delegate can hold focus only on the forward move.
            const bool forward = qe->key() == Qt::Key_Tab && !(qe->modifiers() & Qt::ShiftModifier);
            if (forward && d && !d->textFieldShouldTabToNext(field_)) return true;
            auto *host = field_.hostView();
            if (!host) return true;
            if (host->selectNextKeyView(forward, field_.sharedView())) return true;
            // With no other key view to go to, the host widget itself takes the Qt focus, so the
            // editor stops receiving keys.
            host->makeFirstResponder(nullptr);
            host->setFocus(Qt::TabFocusReason);
            return true;
        }
        default:
            return false;
        }
    }

private:
    TextField &field_;
};

TextField::TextField(const Rect &frame) : EmbeddedEditorView(frame) {}

TextField::~TextField() {
    if (edit_) delete edit_.data();
}

QLineEdit *TextField::lineEdit() {
    if (!edit_) {
        edit_ = new QLineEdit();
        edit_->setFrame(false);
        edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
        // Set before textChanged is connected, so filling a new editor is not reported to the
        // delegate as an edit.
        edit_->setText(text_);
        filter_ = new Filter(*this, edit_);
        edit_->installEventFilter(filter_);
        // A weak reference, so the connection neither keeps the field alive nor calls into one
        // that is gone.
        std::weak_ptr<View> weak = sharedView();
        QObject::connect(edit_, &QLineEdit::textChanged, edit_, [weak](const QString &) {
            if (auto self = std::static_pointer_cast<TextField>(weak.lock())) self->textChanged();
        });
        updateEditorStyle();
        registerEditor();
    }
    return edit_;
}

QWidget *TextField::editorWidget() {
    return lineEdit();
}

QString TextField::text() const {
    return edit_ ? edit_->text() : text_;
}

void TextField::setText(const QString &text) {
    text_ = text;
    // The line edit emits textChanged synchronously inside setText; the flag keeps that from
    // reaching the delegate.
    settingText_ = true;
    if (edit_) edit_->setText(text);
    settingText_ = false;
    setNeedsDisplay();
}

void TextField::textChanged() {
    // Read before text_ is overwritten. Going from "" to "a" redraws, while "a" to "ab" does not,
    // as the button stays.
    const bool hadText = !text_.isEmpty();
    text_ = edit_ ? edit_->text() : text_;
    if (hadText != !text_.isEmpty()) {
        setNeedsDisplay(); // the clear button comes or goes
        setNeedsComposite();
    }
    if (settingText_) return;
    if (auto d = delegate()) d->textViewDidChange(*this);
}

void TextField::setFont(const Font &font) {
    font_ = font;
    updateEditorStyle();
}

void TextField::setTextColor(const QColor &color) {
    textColor_ = color;
    updateEditorStyle();
}

void TextField::setContentInsets(const foundation::EdgeInsets &insets) {
    insets_ = insets;
    setNeedsComposite();
}

void TextField::setShowsClearButton(bool show) {
    clearButton_ = show;
    setNeedsDisplay();
}

void TextField::setDrawsSearchFieldFrame(bool draw) {
    searchFrame_ = draw;
    setNeedsDisplay();
}

void TextField::updateEditorStyle() {
    // Nothing is lost by returning early: lineEdit calls this again once it has made the editor.
    if (!edit_) return;
    edit_->setFont(font_.qfont());
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::Text, textColor_);
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Window, Qt::transparent);
    edit_->setPalette(pal);
    edit_->setAutoFillBackground(false);
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
}

Rect TextField::clearButtonRect() const {
    if (!clearButton_ || text().isEmpty()) return Rect();
    const Rect inner = insets_.inset(bounds());
    // Shrinks the button in a field lower than the button, so it stays within the height.
    const double s = std::min(kClearButtonSize, bounds().height());
    return Rect(inner.maxX() - s, bounds().midY() - s / 2, s, s);
}

Rect TextField::editorRect() const {
    Rect r = insets_.inset(bounds());
    // Room for the clear button whenever it can show, so the text does not jump.
    if (clearButton_) r.size.width -= kClearButtonSize + 2;
    return r;
}

void TextField::drawRect(const Rect &dirty) {
    auto *ctx = DrawingContext::current();
    if (!ctx) return;
    if (searchFrame_) {
        // Half a unit in, so the 1-wide stroke centred on this path stays inside the bounds.
        const Rect b = bounds().insetBy(0.5, 0.5);
        const Path capsule = Path::roundedRect(b, b.height() / 2);
        ctx->setFillColor(Qt::white);
        ctx->fillPath(capsule);
        ctx->setStrokeColor(QColor(0, 0, 0, 70));
        ctx->setLineWidth(1);
        ctx->strokePath(capsule);
    }
    const Rect c = clearButtonRect();
    if (!c.isEmpty()) {
        ctx->setFillColor(QColor(0, 0, 0, pressInClear_ ? 140 : 90));
        ctx->fillEllipse(c);
        // A button 10 wide gives arms reaching 2.8 each way from the centre, well inside the
        // circle's radius of 5.
        const double k = c.width() * 0.28;
        Path cross;
        cross.moveTo({c.midX() - k, c.midY() - k});
        cross.lineTo({c.midX() + k, c.midY() + k});
        cross.moveTo({c.midX() - k, c.midY() + k});
        cross.lineTo({c.midX() + k, c.midY() - k});
        ctx->setStrokeColor(Qt::white);
        ctx->setLineWidth(1.5);
        ctx->strokePath(cross);
    }
    View::drawRect(dirty);
}

// The delegate may refuse, even before the check for empty text. With an editor the change is
// reported by its signal, without one directly, so the delegate hears of it once.
void TextField::clearPressed() {
    auto d = delegate();
    if (d && !d->textFieldShouldClear(*this)) return;
    if (text().isEmpty()) return;
    text_.clear();
    if (edit_)
        edit_->clear(); // reported through textChanged
    else if (d)
        d->textViewDidChange(*this);
    // Needed because text_ is already empty when textChanged compares, so it sees no change and
    // does not redraw.
    setNeedsDisplay();
}

void TextField::mouseDown(const Event &e) {
    // Remembers where the press began until mouseUp. A press on the button returns early and so
    // does not move focus to the field.
    pressInClear_ = clearButtonRect().contains(localPoint(e));
    if (pressInClear_) {
        setNeedsDisplay();
        return;
    }
    if (auto *host = hostView()) host->makeFirstResponder(sharedView());
    EmbeddedEditorView::mouseDown(e);
}

void TextField::mouseUp(const Event &e) {
    if (pressInClear_) {
        pressInClear_ = false;
        setNeedsDisplay();
        // Clears only when the release is on the button too; dragging off it cancels.
        if (clearButtonRect().contains(localPoint(e))) clearPressed();
        return;
    }
    EmbeddedEditorView::mouseUp(e);
}

} // namespace toolkit
