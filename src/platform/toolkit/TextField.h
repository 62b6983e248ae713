#pragma once

// A one-line text field: a QLineEdit placed over the view, with the toolkit's own
// clear button (it asks the delegate before clearing, which QLineEdit's built-in
// button cannot) and, on request, the capsule-shaped search frame. Typing, input
// methods, the clipboard and undo are QLineEdit's.
//
// Keys typed into the field first go to performKeyEquivalent (subclasses take
// arrows or Escape there), then Return and Tab to the delegate.

#include "EmbeddedEditorView.h"
#include "Font.h"
#include "TextFieldDelegate.h"

#include <QColor>

class QLineEdit;

namespace toolkit {

class TextField : public EmbeddedEditorView {
public:
    static constexpr double kClearButtonSize = 14;

    explicit TextField(const foundation::Rect &frame = foundation::Rect());
    ~TextField() override;

    QString text() const;
    // Sets the text without telling the delegate.
    void setText(const QString &text);
    Font font() const { return font_; }
    void setFont(const Font &font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &color);
    foundation::EdgeInsets contentInsets() const { return insets_; }
    void setContentInsets(const foundation::EdgeInsets &insets);
    // The field's own clear button, shown at the right while there is text.
    bool showsClearButton() const { return clearButton_; }
    void setShowsClearButton(bool show);
    // A white capsule with a grey outline (corner radius half the height).
    bool drawsSearchFieldFrame() const { return searchFrame_; }
    void setDrawsSearchFieldFrame(bool draw);
    std::shared_ptr<TextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { delegate_ = std::move(d); }

    // The clear button's rectangle in bounds (empty while hidden).
    foundation::Rect clearButtonRect() const;
    // What the clear button does: asks the delegate, then clears (and reports the change).
    void clearPressed();

    QLineEdit *lineEdit();
    QWidget *editorWidget() override;
    foundation::Rect editorRect() const override;

    void drawRect(const foundation::Rect &dirty) override;
    void mouseDown(const Event &e) override;
    void mouseUp(const Event &e) override;

private:
    class Filter;
    void textChanged();
    void updateEditorStyle();

    QPointer<QLineEdit> edit_;
    Filter *filter_ = nullptr; // a child of the editor
    QString text_;
    Font font_ = Font::systemFont(13);
    QColor textColor_ = Qt::black;
    foundation::EdgeInsets insets_;
    bool clearButton_ = false;
    bool searchFrame_ = false;
    bool settingText_ = false;
    bool pressInClear_ = false;
    std::weak_ptr<TextFieldDelegate> delegate_;
};

} // namespace toolkit
