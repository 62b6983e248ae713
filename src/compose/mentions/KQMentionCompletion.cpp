/*
 * Turns caret moves into a suggestion list and a chosen row into an edit of the text. Each move
 * looks for a mention at the caret: one found fills items_ from the local database, places the
 * list and asks the service, none found cancels. The answer comes back later and replaces the rows
 * only if its keyword is still the current word. autoCompletingText_ ties these steps together:
 * null means inactive, so cancelling also makes late answers drop.
 */
#include "KQMentionCompletion.h"

#include "KQAutoCompleteWindow.h"
#include "KQComposeTextView.h"
#include "KQComposeWindow.h"
#include "LocalAutocompleteDB.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroCallback.h"
#include "QtGeometry.h"
#include "RegularExpression.h"
#include "TextUtils.h"

#include <QJsonObject>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

using foundation::Point;
using foundation::Range;
using foundation::Rect;

namespace {
// The same rows in the same order (the items of two queries are distinct objects).
bool sameRows(const std::vector<PliroAutocompleteResultItemRef> &a,
              const std::vector<PliroAutocompleteResultItemRef> &b) {
    // Lists of different length are unequal, and a null item on either side counts as a
    // difference, which leads to a reload.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        return x && y && x->itemID() == y->itemID() && x->autocompleteText() == y->autocompleteText() &&
               x->autocompleteSubtext() == y->autocompleteSubtext();
    });
}

// The caret must be past the first character after "@". For "@bob" at location 4 with length 4,
// carets 6, 7 and 8 count; 5, right behind the "@", does not.
bool holdsCaret(const Range &r, qsizetype caret) {
    return qsizetype(r.location) + 1 < caret && caret <= qsizetype(r.location + r.length);
}
} // namespace

const std::shared_ptr<foundation::RegularExpression> &KQMentionCompletion::mentionPattern() {
    static const auto re =
        foundation::RegularExpression::create(QStringLiteral("@([\\x{4e00}-\\x{9fa5}A-Za-z0-9_\\-]+)"));
    return re;
}

std::optional<KQMentionCompletion::Mention> KQMentionCompletion::mentionAtCaret(const QString &text,
                                                                                qsizetype caret) {
    std::optional<Mention> found;
    if (caret < 0 || caret > text.size()) return found;
    // Answering false ends the enumeration, true goes on to the next match. In "hi @bob" with the
    // caret at 7, the match has location 3 and length 4; 4 < 7 <= 7 holds, so the word is the
    // three characters from 4, "bob".
    mentionPattern()->enumerateMatches(text, [&](const foundation::RegularExpression::Match &m) {
        if (qsizetype(m.range.location) >= caret) return false; // later words cannot hold it
        if (!holdsCaret(m.range, caret)) return true;
        found = Mention{m.range, text.mid(qsizetype(m.range.location) + 1, qsizetype(m.range.length) - 1)};
        return false;
    });
    return found;
}

std::optional<KQMentionCompletion::Mention> KQMentionCompletion::lastMentionAtCaret(const QString &text,
                                                                                    qsizetype caret) {
    // Matches do not overlap, so at most one holds the caret.
    return mentionAtCaret(text, caret);
}

double KQMentionCompletion::listHeight(size_t items) {
    // Three items give 120 and five give 200; six would need 240 and are held at 200.
    return std::min(kRowHeight * double(items), kMaximumHeight);
}

std::shared_ptr<KQMentionCompletion>
KQMentionCompletion::create(const std::shared_ptr<KQComposeWindow> &window, AccountProvider account) {
    std::shared_ptr<KQMentionCompletion> c(new KQMentionCompletion());
    c->window_ = window;
    c->account_ = std::move(account);
    if (window) {
        QTextEdit *edit = window->textView()->textEdit();
        KQMentionCompletion *raw = c.get();
        // The connection holds a plain pointer and does not keep the object alive, so the
        // destructor has to disconnect it before anything else.
        c->caretConnection_ = QObject::connect(edit, &QTextEdit::cursorPositionChanged, edit,
                                               [raw] { raw->textViewDidChangeSelection(); });
    }
    return c;
}

KQMentionCompletion::~KQMentionCompletion() {
    QObject::disconnect(caretConnection_);
    if (autocompleteWindow_) {
        // The delegate is cleared before the list closes, so that closing cannot call back into an
        // object being destroyed.
        autocompleteWindow_->setDelegate({});
        autocompleteWindow_->orderOut();
        autocompleteWindow_->close();
    }
}

void KQMentionCompletion::textViewDidChangeSelection() {
    auto window = window_.lock();
    if (!window) return;
    const auto &textView = window->textView();
    QTextEdit *edit = textView->textEdit();
    bool found = false;
    // While the view has marked text, found stays false and an open list is cancelled.
    if (!textView->hasMarkedText()) {
        const QString text = textView->rawText();
        const qsizetype caret = qsizetype(textView->selectedRange().location);
        if (auto mention = mentionAtCaret(text, caret)) {
            found = true;
            QTextCursor at(edit->document());
            // Measured at the "@", not at the caret, so the list keeps its left edge while the
            // word grows.
            at.setPosition(int(mention->range.location));
            const QRect line = edit->cursorRect(at);
            // QRect's bottom is the last row inside it: top 10 and height 16 give 25. The added
            // pixel reaches the line's lower edge, 26.
            const QPoint bottomLeft = edit->viewport()->mapToGlobal(line.bottomLeft() + QPoint(0, 1));
            const Point origin = toolkit::QtGeometry::screenPointFromQt(QPointF(bottomLeft));
            autocompletingText(mention->word, Rect(origin.x, origin.y, line.width(), line.height()));
        }
    }
    textView->setAutoCompleting(found);
    if (!found) cancelAutocomplete();
}

namespace {
// A name past the one-line bound names nobody one could mention, and would put
// a text of any length into the composer.
bool isOfferable(const PliroAutocompleteResultItem &item) {
    return item.autocompleteText().size() <= foundation::kMaximumLineLength;
}

LocalAutocompleteDB::Results offerable(LocalAutocompleteDB::Results items) {
    std::erase_if(items, [](const auto &item) { return !item || !isOfferable(*item); });
    return items;
}
} // namespace

void KQMentionCompletion::autocompletingText(const QString &word, const Rect &rect) {
    auto db = LocalAutocompleteDB::sharedAutocompleteDB();
    items_ = offerable(db->resultsForPartialText(word, 1).value_or(LocalAutocompleteDB::Results()));
    updateAutoCompleteItems();
    sizeAndPositionAutocompleteWindowWithTextOrigin(rect.origin);
    // Set only after placing the list: with no local rows the placing step cancels, which nulls
    // this text. Set here, the word stays active and the service's answer can still open a list.
    autoCompletingText_ = word;
    // An empty word must not be null, since null stands for inactive.
    if (autoCompletingText_.isNull()) autoCompletingText_ = QStringLiteral("");
    auto account = account_ ? account_() : nullptr;
    if (!account) return;
    // The answer may come after the compose window is gone, so the callback must not hold this
    // object.
    std::weak_ptr<KQMentionCompletion> weak =
        std::static_pointer_cast<KQMentionCompletion>(shared_from_this());
    // The word's rectangle travels with the request as its info, for an answer that has to open a
    // list not yet shown.
    auto callback = PliroCallback::callbackWithBlock(
        [weak](const foundation::ObjectRef &result, const foundation::ObjectRef &info) {
            if (auto self = weak.lock()) self->autocompleteSuggestionsResponse(result, info);
        },
        foundation::Box<Rect>::make(rect));
    if (auto api = account->authenticatedRequest(callback)) api->userMentionSuggestionsWithKeyword(word);
}

void KQMentionCompletion::autocompleteSuggestionsResponse(const foundation::ObjectRef &result,
                                                          const foundation::ObjectRef &info) {
    // Counted before the checks below, so that dropped answers count too.
    ++answersReceived_;
    if (!isActive()) return;
    const QJsonValue json = PliroAPI::jsonValue(result);
    if (!json.isObject()) return;
    const QJsonObject answer = json.toObject();
    const QString word = answer.value(QStringLiteral("keyword")).toString();
    // Answers can arrive late: after typing on from "bo" to "bob", the answer for "bo" no longer
    // matches and is dropped.
    if (word != autoCompletingText_) return;
    auto db = LocalAutocompleteDB::sharedAutocompleteDB();
    items_ = offerable(db->resultsForPartialTextServerMentionSuggestionJSONArray(
                             word, answer.value(QStringLiteral("response")))
                           .value_or(LocalAutocompleteDB::Results()));
    updateAutoCompleteItems();
    Point origin;
    if (!listShown_) {
        autoCompletingText_ = word;
        if (auto rect = std::dynamic_pointer_cast<foundation::Box<Rect>>(info)) origin = rect->value().origin;
    } else {
        // Undoes the frame sum of the placing step to find the text origin again. An origin y of
        // 500 with three rows gave 500 - 120 - 5 = 375, and 375 + 120 + 5 is 500. The upper edge
        // thus stays put when the number of rows changes.
        origin = Point(listFrame_.x(), listFrame_.y() + listFrame_.height() + kGap);
    }
    sizeAndPositionAutocompleteWindowWithTextOrigin(origin);
}

// Needs a shared owner for shared_from_this(), which create() provides. Callers that go on to use
// autocompleteWindow_ directly rely on this call having made it.
const std::shared_ptr<KQAutoCompleteWindow> &KQMentionCompletion::autocompleteWindow() {
    if (!autocompleteWindow_) {
        autocompleteWindow_ = KQAutoCompleteWindow::create();
        autocompleteWindow_->setDelegate(std::static_pointer_cast<KQAutoCompleteDelegate>(
            std::static_pointer_cast<KQMentionCompletion>(shared_from_this())));
        autocompleteWindow_->setAutocompleteType(1);
    }
    return autocompleteWindow_;
}

void KQMentionCompletion::updateAutoCompleteItems() {
    // No rows and no list yet: nothing to show, and no list to make.
    if (!autocompleteWindow_ && items_.empty()) return;
    autocompleteWindow()->setAutocompleteType(1);
    if (sameRows(autocompleteWindow_->autocompleteItems(), items_)) return;
    autocompleteWindow_->setAutocompleteItems(items_);
    // Stays set until a list is really placed. If the rows became empty and the list was
    // cancelled, the next placing still reloads the table.
    tableNeedsReload_ = true;
}

void KQMentionCompletion::sizeAndPositionAutocompleteWindowWithTextOrigin(Point origin) {
    const double h = listHeight(items_.size());
    if (items_.empty()) {
        cancelAutocomplete();
        return;
    }
    const auto &list = autocompleteWindow();
    // With y pointing up, the frame's origin is its lower edge, so the list hangs kGap below the
    // text.
    const Rect frame(origin.x, origin.y - h - kGap, kListWidth, h);
    // Every keystroke places the list: move and raise it only when needed.
    if (!listShown_ || frame != listFrame_) list->setFrame(frame, true);
    if (!listShown_ || !list->isVisible()) list->orderFront();
    listFrame_ = frame;
    listShown_ = true;
    // Typing on often keeps the same rows: the table reloads only when they changed.
    if (tableNeedsReload_) list->tableView()->reloadData();
    tableNeedsReload_ = false;
    // Each placing puts the highlight back on the first row, even when the rows are unchanged.
    list->selectFirstItem();
}

void KQMentionCompletion::cancelAutocomplete() {
    autoCompletingText_ = QString();
    // listShown_ becomes true only after the list was made, so the pointer needs no check here.
    if (listShown_) {
        autocompleteWindow_->orderOut();
        listShown_ = false;
    }
    listFrame_ = Rect();
    if (auto window = window_.lock()) window->textView()->setAutoCompleting(false);
}

void KQMentionCompletion::completeWithItem(const PliroAutocompleteResultItemRef &item) {
    auto window = window_.lock();
    if (window && item && isOfferable(*item)) {
        const auto &textView = window->textView();
        const QString text = textView->rawText();
        const qsizetype caret = qsizetype(textView->selectedRange().location);
        // The mention is looked up again because text and caret may have changed since the list
        // opened, for instance during the flash of confirm(). If no word holds the caret now,
        // nothing is inserted.
        if (auto mention = lastMentionAtCaret(text, caret)) {
            QTextEdit *edit = textView->textEdit();
            QTextCursor cursor(edit->document());
            // Selects the whole word, even with the caret inside it. In "hi @bo" the selection
            // runs from 3 to 6, and choosing "bobby" gives "hi @bobby ".
            cursor.setPosition(int(mention->range.location));
            cursor.setPosition(int(mention->range.location + mention->range.length), QTextCursor::KeepAnchor);
            // The edit is the person's: it refits, recounts and dirties as typing does.
            cursor.insertText(QStringLiteral("@%1 ").arg(item->autocompleteText()));
            // The caret lands behind the inserted space, past the end of the mention, so the next
            // caret check does not reopen the list for it.
            edit->setTextCursor(cursor);
        }
    }
    cancelAutocomplete();
}

void KQMentionCompletion::confirm() {
    std::weak_ptr<KQMentionCompletion> weak =
        std::static_pointer_cast<KQMentionCompletion>(shared_from_this());
    // The item is taken before the flash, so rows replaced meanwhile do not change the choice.
    // With no selected item, completeWithItem() merely cancels.
    auto item = autocompleteWindow()->selectedItem();
    autocompleteWindow_->flashSelectedItemWithCompletion([weak, item](bool) {
        if (auto self = weak.lock()) self->completeWithItem(item);
    });
}

void KQMentionCompletion::highlightNext() {
    autocompleteWindow()->nextItem();
}

void KQMentionCompletion::highlightPrevious() {
    autocompleteWindow()->previousItem();
}

void KQMentionCompletion::autoCompleteTableView(toolkit::TableView &,
                                                const PliroAutocompleteResultItemRef &item) {
    // A row reported by the list completes at once, without the flash.
    completeWithItem(item);
}
