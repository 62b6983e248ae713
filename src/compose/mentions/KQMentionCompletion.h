#pragma once

// Completion of "@" mentions in a compose window: a word that starts with "@"
// and holds the caret opens the suggestion pop-up under it, first with the
// users of the local database, then merged with the service's suggestions for
// the same word. Confirming replaces the whole word with "@", the screen name
// and one space. Only mentions are completed, never topics.
//
// It follows the caret of the window's text view itself; its owner (the
// window's controller) routes the completion keys to it and cancels it when the
// window resigns key or is clicked. Main thread only.

#include "Geometry.h"
#include "KQAutoCompleteDelegate.h"
#include "Object.h"
#include "PliroAutocompleteResultItem.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KQAutoCompleteWindow;
class KQComposeWindow;
class PliroAccount;

namespace foundation {
class RegularExpression;
}

class KQMentionCompletion : public foundation::Object, public KQAutoCompleteDelegate {
public:
    static constexpr double kRowHeight = 40;
    static constexpr double kMaximumHeight = 200;
    static constexpr double kListWidth = 200;
    static constexpr double kGap = 5;

    // "@" and one or more of the CJK ideographs U+4E00 to U+9FA5, ASCII letters,
    // digits, "_" and "-" (the interface layer's mention pattern).
    static const std::shared_ptr<foundation::RegularExpression> &mentionPattern();
    struct Mention {
        foundation::Range range; // "@" included
        QString word;            // without the "@"
    };
    // The first match holding the caret: loc + 1 < caret <= loc + len.
    static std::optional<Mention> mentionAtCaret(const QString &text, qsizetype caret);
    // The last such match (what a completion replaces).
    static std::optional<Mention> lastMentionAtCaret(const QString &text, qsizetype caret);
    // The list's height for a number of items.
    static double listHeight(size_t items);

    using AccountProvider = std::function<std::shared_ptr<PliroAccount>()>;
    static std::shared_ptr<KQMentionCompletion> create(const std::shared_ptr<KQComposeWindow> &window,
                                                       AccountProvider account);
    ~KQMentionCompletion() override;
    QString className() const override { return QStringLiteral("KQMentionCompletion"); }

    const QString &autoCompletingText() const { return autoCompletingText_; }
    bool isActive() const { return !autoCompletingText_.isNull(); }
    const std::vector<PliroAutocompleteResultItemRef> &autocompleteItems() const { return items_; }
    // Made the first time it is needed: most windows never show the list.
    const std::shared_ptr<KQAutoCompleteWindow> &autocompleteWindow();
    bool hasAutocompleteWindow() const { return bool(autocompleteWindow_); }
    // Whether the list is placed on screen (its frame is not the empty rectangle).
    bool isListShown() const { return listShown_; }
    foundation::Rect listFrame() const { return listFrame_; }
    // Answers of the service that came back, taken or dropped.
    uint64_t answersReceived() const { return answersReceived_; }

    // Detection, on every move of the caret.
    void textViewDidChangeSelection();
    // The word's screen rectangle (its first line, y up).
    void autocompletingText(const QString &word, const foundation::Rect &rect);
    void autocompleteSuggestionsResponse(const foundation::ObjectRef &result,
                                         const foundation::ObjectRef &info);
    void updateAutoCompleteItems();
    void sizeAndPositionAutocompleteWindowWithTextOrigin(foundation::Point origin);
    void cancelAutocomplete();
    void completeWithItem(const PliroAutocompleteResultItemRef &item);

    // The text view's completion keys.
    void confirm();
    void highlightNext();
    void highlightPrevious();

    void autoCompleteTableView(toolkit::TableView &tableView,
                               const PliroAutocompleteResultItemRef &item) override;

private:
    KQMentionCompletion() = default;

    std::weak_ptr<KQComposeWindow> window_;
    AccountProvider account_;
    QString autoCompletingText_; // null while inactive
    std::vector<PliroAutocompleteResultItemRef> items_;
    std::shared_ptr<KQAutoCompleteWindow> autocompleteWindow_;
    bool listShown_ = false;
    bool tableNeedsReload_ = false;
    uint64_t answersReceived_ = 0;
    foundation::Rect listFrame_;
    QMetaObject::Connection caretConnection_;
};
