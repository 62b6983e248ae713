/*
 * Puts a plain-text QTextEdit behind the toolkit's text view and keeps its colouring, its
 * character count and its change reports in step. The highlighter parses each line as it changes,
 * colours it and stores what its links add to the count; weightedLength() adds those stored values
 * up instead of parsing the whole text. The editor subclass hands pasted and dropped pictures and
 * the completion keys to the view, which passes them to the compose delegate. Change signals are
 * compared with lastText_, so only a real difference in the text goes further.
 */
#include "KQComposeTextView.h"

#include "KQComposeWindow.h"
#include "KQPasteboardImageReader.h"
#include "PMComposeWeightedLength.h"
#include "PUIAttributedText.h"
#include "PUIColorAdditions.h"
#include "PliroWeightedTextLength.h"

#include <QAbstractTextDocumentLayout>
#include <QDragEnterEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>

// Colours each line from the composer's parse; formats live in the layout, so
// restyling adds no undo steps.
namespace {
// What a line's links add to the count, from the parse that coloured it.
class LineLinks : public QTextBlockUserData {
public:
    explicit LineLinks(int64_t adjustment) : adjustment(adjustment) {}
    // Constant, because a line that changes gets a new LineLinks. The text block owns the object
    // and deletes it when it is replaced.
    const int64_t adjustment;
};
} // namespace

class KQComposeTextView::Highlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;
    // Off until restyle() turns it on. Until then lines carry no LineLinks, and weightedLength()
    // counts from the whole text.
    bool enabled = false;

protected:
    void highlightBlock(const QString &text) override {
        if (!enabled) return;
        // Coloured runs are shaped one by one, and a layout drops its shaped glyphs
        // after laying out unless it caches them: drawing the line and placing the
        // caret would shape every run again.
        if (QTextLayout *layout = currentBlock().layout()) layout->setCacheEnabled(true);
        // An empty line needs a record too. Without one weightedLength() would parse the whole
        // text, and a line just emptied would keep the adjustment of its former links.
        if (text.isEmpty()) {
            setCurrentBlockUserData(new LineLinks(0));
            return;
        }
        QTextCharFormat normal;
        normal.setForeground(PUIColorAdditions::pui_statusNormalTextColor());
        // The whole line gets the normal colour first and the links are painted over it, so
        // characters that have left a link lose its colour.
        setFormat(0, int(text.size()), normal);
        PUIAttributedText parsed;
        parsed.setPlainText(text);
        parsed.setParseOptions(PUIAttributedText::kComposerParseOptions);
        const auto ranges = parsed.activeRanges();
        // Stored before the early return below, so a line whose parse gives no ranges still has a
        // record, with 0.
        setCurrentBlockUserData(new LineLinks(ranges ? PMComposeLinkAdjustment(text, *ranges) : 0));
        if (!ranges) return;
        for (const auto &r : *ranges) {
            // Only this line was parsed, so the range counts from the line's start, as setFormat()
            // expects.
            const foundation::Range range = r->rangeValue();
            QTextCharFormat f;
            f.setForeground(r->rangeFlavor() == 5 ? PUIColorAdditions::pui_statusHashtagTextColor()
                                                  : PUIColorAdditions::pui_statusLinkTextColor());
            setFormat(int(range.location), int(range.length), f);
        }
    }
};

class KQComposeTextView::Editor : public QTextEdit {
public:
    explicit Editor(KQComposeTextView &view) : view_(view) {}

protected:
    void keyPressEvent(QKeyEvent *e) override {
        // Asked first: while completion runs, Return would otherwise break the line and the arrows
        // would move the caret.
        if (view_.routeCompletionKey(e->key())) return;
        // Escape cancels nothing here, and never reaches the window.
        if (e->key() == Qt::Key_Escape) {
            e->accept();
            return;
        }
        QTextEdit::keyPressEvent(e);
    }
    void inputMethodEvent(QInputMethodEvent *e) override {
        // Set before the base class handles the event, so code that runs because of the text it
        // commits already sees the new state. A commit without further preedit clears the flag.
        view_.setHasMarkedText(!e->preeditString().isEmpty());
        QTextEdit::inputMethodEvent(e);
    }
    // QTextEdit offers Paste only when this says yes, so pictures have to be admitted here as well
    // as text.
    bool canInsertFromMimeData(const QMimeData *source) const override {
        return QTextEdit::canInsertFromMimeData(source) ||
               (view_.canReceivePictures() && KQPasteboardImageReader::canReadImages(source));
    }
    void insertFromMimeData(const QMimeData *source) override {
        // Pictures win when the data holds both pictures and text. If no picture can be read from
        // it, deliverPictures() answers false and the text is inserted instead.
        if (view_.canReceivePictures() && view_.deliverPictures(source)) return;
        // Only text: never an image or rich text.
        if (source && source->hasText()) textCursor().insertText(source->text());
    }
    void dragEnterEvent(QDragEnterEvent *e) override {
        if (acceptsPictureDrag(e)) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
    }
    void dragMoveEvent(QDragMoveEvent *e) override {
        if (acceptsPictureDrag(e)) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
    }
    void dropEvent(QDropEvent *e) override {
        // QTextEdit's own drop would insert text; a drop only brings pictures.
        if (acceptsPictureDrag(e) && view_.deliverPictures(e->mimeData())) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
    }

private:
    // Enter and move events derive from QDropEvent, so one test serves all three handlers. The
    // source must offer a copy, since that is the action they set.
    bool acceptsPictureDrag(QDropEvent *e) const {
        return view_.canReceivePictures() && (e->possibleActions() & Qt::CopyAction) &&
               KQPasteboardImageReader::canReadImages(e->mimeData());
    }
    KQComposeTextView &view_;
};

KQComposeTextView::KQComposeTextView(const foundation::Rect &frame) : toolkit::TextView(frame) {
    setFont(toolkit::Font::systemFont(13));
    setTextColor(QColor::fromRgbF(0.4f, 0.4f, 0.4f));
}

KQComposeTextView::~KQComposeTextView() = default;

// The highlighter has to be created here, with the document it colours, and starts switched off.
// The zero margin makes the document's height that of the text alone, which fittingHeight() relies
// on.
QTextEdit *KQComposeTextView::makeTextEdit() {
    auto *edit = new Editor(*this);
    edit->document()->setDocumentMargin(0);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    highlighter_ = new Highlighter(edit->document());
    return edit;
}

// Each separator is replaced by exactly one character, so an index into this string is also a
// cursor position in the document. setText() depends on that when it limits the selection.
QString KQComposeTextView::rawText() {
    QString raw = textEdit()->document()->toRawText();
    raw.replace(QChar(0x2029), QLatin1Char('\n'));
    raw.replace(QChar(0x2028), QLatin1Char('\n'));
    return raw;
}

void KQComposeTextView::editorTextDidChange() {
    const QString raw = rawText();
    // Restyling and the program's own texts are no change of the person's.
    if (isSettingText() || raw == lastText_) {
        lastText_ = raw;
        return;
    }
    // Recorded before the change is passed on, so a further signal for the same text, raised while
    // it is being handled, compares equal and stops above.
    lastText_ = raw;
    toolkit::TextView::editorTextDidChange();
}

void KQComposeTextView::setText(const QString &text, foundation::Range selection) {
    QTextEdit *edit = textEdit();
    toolkit::TextView::setText(text);
    lastText_ = rawText();
    QTextCursor c(edit->document());
    // The selection is limited to the text now in the document. With 5 characters, a range at 3 of
    // length 10 gives from = 3 and to = 5, the last two characters; a location past the end puts
    // the caret at the end.
    const int length = int(lastText_.size());
    const int from = int(std::clamp<qsizetype>(selection.location, 0, length));
    const int to = int(std::clamp<qsizetype>(selection.location + selection.length, from, length));
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
}

// The start is the smaller position whichever way the person selected. With no selection the
// length is 0 and the location is the caret.
foundation::Range KQComposeTextView::selectedRange() {
    const QTextCursor c = textEdit()->textCursor();
    return foundation::Range(c.selectionStart(), c.selectionEnd() - c.selectionStart());
}

void KQComposeTextView::restyle() {
    // Called for its effect: highlighter_ is set in makeTextEdit().
    textEdit();
    if (!highlighter_) return;
    // Once on, the highlighter itself restyles the lines each change touches:
    // the whole text is styled again only the first time.
    if (highlighter_->enabled) return;
    // Must come before rehighlight(), since highlightBlock() returns at once while this is false.
    highlighter_->enabled = true;
    highlighter_->rehighlight();
    lastText_ = rawText();
}

double KQComposeTextView::fittingHeight() {
    QTextDocument *doc = textEdit()->document();
    // Setting the width lays the whole text out again, even when it is unchanged.
    const double width = editorRect().width();
    if (doc->textWidth() != width) doc->setTextWidth(width);
    return std::ceil(doc->size().height());
}

// The weight of the plain text plus each line's stored adjustment. If the plain text weighs 50 and
// two lines hold 0 and -8, the answer is 42. Needs restyle() to have run; otherwise it takes the
// slower count, which parses everything.
int64_t KQComposeTextView::weightedLength() {
    const QString raw = rawText();
    if (!highlighter_ || !highlighter_->enabled) return PMComposeWeightedLength(raw);
    int64_t links = 0;
    for (QTextBlock b = textEdit()->document()->begin(); b.isValid(); b = b.next()) {
        const auto *line = dynamic_cast<const LineLinks *>(b.userData());
        // A line not styled yet: counted from the whole text.
        if (!line) return PMComposeWeightedLength(raw);
        links += line->adjustment;
    }
    return PliroWeightedTextLength(raw) + links;
}

void KQComposeTextView::scrollToBeginning() {
    if (auto *bar = textEdit()->verticalScrollBar()) bar->setValue(0);
}

// Without a delegate the answer is no, so a paste falls back to text and drags are refused.
bool KQComposeTextView::canReceivePictures() {
    auto d = composeDelegate();
    return d && d->textViewCanReceiveDrag(*this);
}

// True means that pictures were found, and the caller then inserts no text. Callers ask
// canReceivePictures() first, which also makes sure there is a delegate.
bool KQComposeTextView::deliverPictures(const QMimeData *data) {
    const QList<QByteArray> datas = KQPasteboardImageReader::imageDatas(data);
    if (datas.isEmpty()) return false;
    if (auto d = composeDelegate()) d->textViewDidReceiveDragedImageDatas(*this, datas);
    return true;
}

// False leaves the key to QTextEdit, so typing goes on as usual while the completion list is open.
bool KQComposeTextView::routeCompletionKey(int key) {
    if (!autoCompleting_) return false;
    auto d = composeDelegate();
    if (!d) return false;
    switch (key) {
    case Qt::Key_Escape:
        d->textViewDidCancelAutoComplete(*this);
        return true;
    case Qt::Key_Down:
        d->textViewDidHighlightNextAutoComplete(*this);
        return true;
    case Qt::Key_Up:
        d->textViewDidHighlightPreviousAutoComplete(*this);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        d->textViewDidConfirmAutoComplete(*this);
        return true;
    default:
        return false;
    }
}

bool KQComposeTextView::performKeyEquivalent(const toolkit::Event &e) {
    if (auto w = std::dynamic_pointer_cast<KQComposeWindow>(window()))
        if (w->performComposeKeyEquivalent(e)) return true;
    return TextView::performKeyEquivalent(e);
}
