#pragma once

// A multi-line plain-text editor: a QTextEdit placed over the view. Keys typed
// into it go to performKeyEquivalent first; the rest is QTextEdit's (input
// methods, clipboard, undo).

#include "EmbeddedEditorView.h"
#include "Font.h"
#include "TextViewDelegate.h"

#include <QColor>

class QTextEdit;

namespace toolkit {

class TextView : public EmbeddedEditorView {
public:
    explicit TextView(const foundation::Rect &frame = foundation::Rect());
    ~TextView() override;

    QString text() const;
    // Sets the text without telling the delegate.
    void setText(const QString &text);
    Font font() const { return font_; }
    void setFont(const Font &font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor &color);
    foundation::EdgeInsets contentInsets() const { return insets_; }
    void setContentInsets(const foundation::EdgeInsets &insets);
    std::shared_ptr<TextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<TextViewDelegate> d) { delegate_ = std::move(d); }

    QTextEdit *textEdit();
    QWidget *editorWidget() override;
    foundation::Rect editorRect() const override { return insets_.inset(bounds()); }

protected:
    // The editor widget; subclasses supply their own QTextEdit and keep the
    // placement, key routing and focus of this view.
    virtual QTextEdit *makeTextEdit();
    // The editor's text changed (by typing, pasting or a program's setText).
    virtual void editorTextDidChange();
    bool isSettingText() const { return settingText_; }

private:
    class Filter;
    void updateEditorStyle();

    QPointer<QTextEdit> edit_;
    QString text_;
    Font font_ = Font::systemFont(13);
    QColor textColor_ = Qt::black;
    foundation::EdgeInsets insets_;
    bool settingText_ = false;
    std::weak_ptr<TextViewDelegate> delegate_;
};

} // namespace toolkit
