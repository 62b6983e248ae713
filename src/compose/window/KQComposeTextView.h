#pragma once

// The compose window's plain-text editor. A syntax highlighter colours links,
// mentions and topics without touching the undo stack; restyling is never
// reported as a change, and neither is text the program sets. Pictures pasted
// or dropped go to the compose delegate; while mention completion runs, Escape,
// the arrows and Return go to it too. Escape never closes the window.

#include "KQComposeTextViewDelegate.h"
#include "TextView.h"

class QMimeData;
class QSyntaxHighlighter;

class KQComposeTextView : public toolkit::TextView {
public:
    explicit KQComposeTextView(const foundation::Rect &frame = foundation::Rect());
    ~KQComposeTextView() override;

    std::shared_ptr<KQComposeTextViewDelegate> composeDelegate() const { return composeDelegate_.lock(); }
    void setComposeDelegate(std::weak_ptr<KQComposeTextViewDelegate> d) { composeDelegate_ = std::move(d); }
    bool isAutoCompleting() const { return autoCompleting_; }
    void setAutoCompleting(bool a) { autoCompleting_ = a; }
    // An input method is composing (its preedit is not part of the text yet).
    bool hasMarkedText() const { return markedText_; }
    void setHasMarkedText(bool m) { markedText_ = m; }

    // The text as typed: paragraph and line separators read as "\n", no-break
    // spaces kept (they weigh more than a space).
    QString rawText();
    // Replaces the whole text (not a change of the person's) and selects `range`.
    void setText(const QString &text, foundation::Range selection);
    foundation::Range selectedRange();
    // Turns the colouring on, styling every line the first time; after that the
    // highlighter restyles the lines each change touches.
    void restyle();
    // The height the text needs at the view's width.
    double fittingHeight();
    // The count against the limit (PMComposeWeightedLength of rawText()), from
    // the lines' parses the highlighter keeps once it is on.
    int64_t weightedLength();
    void scrollToBeginning();

    // Called by the editor.
    bool canReceivePictures();
    bool deliverPictures(const QMimeData *data);
    // A key of completion: answers whether it was taken.
    bool routeCompletionKey(int key);
    // The compose window's own keys come first.
    bool performKeyEquivalent(const toolkit::Event &e) override;

protected:
    QTextEdit *makeTextEdit() override;
    void editorTextDidChange() override;

private:
    class Editor;
    class Highlighter;
    std::weak_ptr<KQComposeTextViewDelegate> composeDelegate_;
    bool autoCompleting_ = false;
    bool markedText_ = false;
    QString lastText_;
    Highlighter *highlighter_ = nullptr; // owned by the editor's document
};
