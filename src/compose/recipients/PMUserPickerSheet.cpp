/*
 * Runs a sheet that asks for a user name and resolves it to a PliroUser. Presenting it fills the
 * combo box from the local database; typing completes names, and Continue looks the name up
 * through account_. The controls are off during the lookup, and the answer shows an alert or
 * passes the user to continueBlock_, which decides whether the sheet closes. usernames_ and the
 * combo box rows share one order, since a chosen row is turned back into its name by index.
 */
#include "PMUserPickerSheet.h"

#include "Alert.h"
#include "Dispatch.h"
#include "HostView.h"
#include "Label.h"
#include "LocalAutocompleteDB.h"
#include "LocalizedStrings.h"
#include "PMEmbeddedWidgetView.h"
#include "PliroAccount.h"
#include "PliroCallback.h"
#include "PliroRequestError.h"
#include "PliroUser.h"
#include "Spinner.h"
#include "TextUtils.h"
#include "WindowButtons.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

using foundation::Rect;

namespace {

// Tells when its list closes, chosen or not.
class PickerComboBox : public QComboBox {
public:
    std::function<void()> willDismiss;
    void hidePopup() override {
        QComboBox::hidePopup();
        if (willDismiss) willDismiss();
    }
};

// The button is returned without a parent; the PMEmbeddedWidgetView it is put into takes it over.
QPushButton *pushButton(const QString &title) {
    auto *b = new QPushButton(title);
    b->setCheckable(false);
    QFont f = b->font();
    f.setPointSizeF(13);
    b->setFont(f);
    // Tab reaches it; a click leaves the focus in the field.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

std::shared_ptr<PMUserPickerSheet> PMUserPickerSheet::create() {
    std::shared_ptr<PMUserPickerSheet> sheet(new PMUserPickerSheet());
    // Building needs shared_from_this(), which does not work inside the constructor, hence the
    // separate step.
    sheet->build();
    return sheet;
}

PMUserPickerSheet::~PMUserPickerSheet() = default;

void PMUserPickerSheet::build() {
    setUp(Rect(0, 0, 283, 116), Titled | Closable);
    auto root = rootView();
    root->setBackgroundColor(QColor(236, 236, 236));
    // The sheet owns the widgets whose handlers are set below, so a strong pointer in them would
    // keep the sheet alive for good.
    std::weak_ptr<PMUserPickerSheet> weak = std::static_pointer_cast<PMUserPickerSheet>(shared_from_this());

    label_ = std::make_shared<toolkit::Label>(Rect(18, 86, 247, 17));
    label_->setFont(toolkit::Font::systemFont(13));
    root->addSubview(label_);

    auto *combo = new PickerComboBox();
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Qt's own completion is switched off because the textEdited handler below does that work.
    combo->setCompleter(nullptr);
    // A chosen row lands right after the list closes: look on the next turn.
    combo->willDismiss = [weak] {
        foundation::dispatch::mainAsync([weak] {
            if (auto self = weak.lock()) self->comboBoxWillDismiss();
        });
    };
    // Completion as the person types: the first name that starts with the text.
    auto typed = std::make_shared<QString>();
    // Qt sends textEdited only for edits by the person, so the setText() inside does not call the
    // handler again. typed keeps the text as typed, without the completed tail. With "Jane"
    // listed, "ja" becomes "Jane" with the last two characters selected. Deleting them gives "ja"
    // again, which is no longer than before, so it is not completed a second time.
    QObject::connect(
        combo->lineEdit(), &QLineEdit::textEdited, combo, [weak, combo, typed](const QString &text) {
            auto self = weak.lock();
            if (!self) return;
            const bool grew = text.size() > typed->size();
            *typed = text;
            // Completes only with the caret at the end; an insertion in the middle is left as
            // typed.
            if (grew && combo->lineEdit()->cursorPosition() == text.size()) {
                const QString completed = self->completedString(text);
                if (completed.size() > text.size()) {
                    combo->lineEdit()->setText(completed);
                    combo->lineEdit()->setSelection(int(text.size()), int(completed.size() - text.size()));
                }
            }
            self->controlTextDidChange();
        });
    comboView_ = std::make_shared<PMEmbeddedWidgetView>(Rect(20, 54, 246, 26), combo);
    root->addSubview(comboView_);

    // Return presses Continue and Escape Cancel, through the window.
    auto *cont = pushButton(foundation::localized("Continue"));
    cont->setDefault(true);
    QObject::connect(cont, &QPushButton::clicked, cont, [weak] {
        if (auto self = weak.lock()) self->continueButtonPressed();
    });
    continueView_ = std::make_shared<PMEmbeddedWidgetView>(Rect(170, 13, 100, 32), cont);
    root->addSubview(continueView_);

    auto *cancel = pushButton(foundation::localized("Cancel"));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [weak] {
        if (auto self = weak.lock()) self->cancelButtonPressed();
    });
    toolkit::WindowButtons::setCancelButton(*this, cancel);
    cancelView_ = std::make_shared<PMEmbeddedWidgetView>(Rect(70, 13, 100, 32), cancel);
    root->addSubview(cancelView_);

    spinner_ = std::make_shared<toolkit::Spinner>(Rect(52, 22, 16, 16));
    spinner_->setHidesWhenStopped(true);
    spinner_->setHidden(true);
    root->addSubview(spinner_);
}

QComboBox *PMUserPickerSheet::comboBox() const {
    return comboView_->widgetAs<QComboBox>();
}

QPushButton *PMUserPickerSheet::continueButton() const {
    return continueView_->widgetAs<QPushButton>();
}

QPushButton *PMUserPickerSheet::cancelButton() const {
    return cancelView_->widgetAs<QPushButton>();
}

QString PMUserPickerSheet::labelText() const {
    return label_->text();
}

void PMUserPickerSheet::setLabelText(const QString &text) {
    label_->setText(text);
}

void PMUserPickerSheet::showInWindow(const std::shared_ptr<toolkit::Window> &window) {
    if (!window) return;
    // The rows are filled and the old entry cleared before the sheet appears, so showing it again
    // starts fresh.
    preparePresent();
    showInWindow_ = window;
    std::weak_ptr<PMUserPickerSheet> weak = std::static_pointer_cast<PMUserPickerSheet>(shared_from_this());
    // Ending the sheet by any route hides it through this handler.
    window->beginSheet(std::static_pointer_cast<toolkit::Window>(shared_from_this()), [weak](int) {
        if (auto self = weak.lock()) self->orderOut();
    });
    // enableControls() also turns Continue on, so the text check has to follow to turn it off for
    // the empty field.
    enableControls();
    controlTextDidChange();
}

void PMUserPickerSheet::preparePresent() {
    prepareDatasource();
    QComboBox *combo = comboBox();
    combo->clear();
    // Shown as bounded lines (the list drops down as wide as its widest entry); chosen by index.
    for (const QString &name : usernames_)
        combo->addItem(foundation::boundedLine(name));
    // Qt selects the first row added to an empty combo box; this undoes it, and the next line
    // empties the field.
    combo->setCurrentIndex(-1);
    combo->clearEditText();
    continueButton()->setEnabled(false);
}

void PMUserPickerSheet::prepareDatasource() {
    usernames_.clear();
    const auto items = LocalAutocompleteDB::sharedAutocompleteDB()->defaultResultsForType(1);
    if (!items) return;
    // Empty names are dropped here and not while adding rows, which would shift the indexes
    // between the rows and usernames_.
    for (const auto &item : *items)
        if (item && !item->autocompleteText().isEmpty()) usernames_ << item->autocompleteText();
}

QString PMUserPickerSheet::objectValueForItemAtIndex(qsizetype index) const {
    // An index outside the list, such as -1 for no choice, gives a null string.
    return index >= 0 && index < usernames_.size() ? usernames_[index] : QString();
}

qsizetype PMUserPickerSheet::indexOfItemWithStringValue(const QString &value) const {
    return usernames_.indexOf(value);
}

// The first match in list order wins, ignoring case: "ja" with "Jane" before "Jack" gives "Jane".
// Empty input and no match both return a string of length 0, which the caller's length test
// rejects.
QString PMUserPickerSheet::completedString(const QString &typed) const {
    if (typed.isEmpty()) return QString();
    for (const QString &name : usernames_)
        if (name.startsWith(typed, Qt::CaseInsensitive)) return name;
    return QStringLiteral("");
}

void PMUserPickerSheet::controlTextDidChange() {
    continueButton()->setEnabled(!comboBox()->currentText().isEmpty());
}

void PMUserPickerSheet::comboBoxWillDismiss() {
    continueButton()->setEnabled(!selectedUsername().isEmpty());
}

QString PMUserPickerSheet::selectedUsername() const {
    QComboBox *combo = comboBox();
    // A row chosen, and not edited since.
    const int current = combo->currentIndex();
    // Editing the field does not reset the current index by itself, so the texts are compared too:
    // choosing "jane" and typing on to "janet" no longer counts as a choice.
    if (current < 0 || combo->itemText(current) != combo->currentText()) return QString();
    // The row's whole name: what it shows may be cut.
    return objectValueForItemAtIndex(current);
}

void PMUserPickerSheet::continueButtonPressed() {
    // Turned off before the request so that a second press cannot start another lookup.
    disableControls();
    loadUser();
}

void PMUserPickerSheet::loadUser() {
    // A chosen row comes before the field's text, because that text may be a shortened form of the
    // name.
    QString name = selectedUsername();
    if (name.isEmpty()) name = comboBox()->currentText();
    qsizetype from = 0, to = name.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // Trims spaces and tabs at both ends. For " bob" followed by a tab, from stops at 1 and to at
    // 4, leaving "bob". With blanks alone the two meet and the name is empty.
    while (from < to && blank(name[from]))
        ++from;
    while (to > from && blank(name[to - 1]))
        --to;
    name = name.mid(from, to - from);
    if (!account_ || name.isEmpty()) {
        // No request is sent, so no answer would turn the controls back on.
        enableControls();
        return;
    }
    spinner_->setHidden(false);
    spinner_->startAnimating();
    // The sheet may be gone before the answer comes; the callback then does nothing.
    std::weak_ptr<PMUserPickerSheet> weak = std::static_pointer_cast<PMUserPickerSheet>(shared_from_this());
    account_->userWithUsername(
        name, PliroCallback::callbackWithBlock(
                  [weak](const foundation::ObjectRef &result, const foundation::ObjectRef &info) {
                      if (auto self = weak.lock()) self->userResponse(result, info);
                  },
                  nullptr));
}

void PMUserPickerSheet::userResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &) {
    // Comes first, so that after an error the person can correct the name and try again.
    enableControls();
    spinner_->stopAnimating();
    // Keeps the sheet alive to the end of the method, even if continueBlock_ drops its owner's
    // reference.
    auto self = std::static_pointer_cast<PMUserPickerSheet>(shared_from_this());
    if (auto error = std::dynamic_pointer_cast<PliroRequestError>(result)) {
        alert_ =
            toolkit::Alert::create(foundation::localized("There was an error retrieving user information"),
                                   foundation::localized("OK"), QString(), error->message());
        alert_->beginSheetModalForWindow(self, std::nullopt, {});
        return;
    }
    auto user = std::dynamic_pointer_cast<PliroUser>(result);
    if (!user) return;
    LocalAutocompleteDB::sharedAutocompleteDB()->addUser(user);
    // Without a block the sheet simply ends; a block that answers false keeps it open.
    if (!continueBlock_ || continueBlock_(user, *this)) endSheet();
}

void PMUserPickerSheet::cancelButtonPressed() {
    // The sheet ends first: the closure may close the window and its owner with it.
    auto keep = std::static_pointer_cast<PMUserPickerSheet>(shared_from_this());
    // The closure runs from a copy, so it survives if cancelBlock_ is replaced or cleared
    // meanwhile.
    auto cancel = cancelBlock_;
    endSheet();
    if (cancel) cancel();
}

void PMUserPickerSheet::endSheet() {
    auto self = std::static_pointer_cast<toolkit::Window>(shared_from_this());
    if (auto window = showInWindow_.lock())
        if (window->attachedSheet() == self) window->endSheet(self);
    orderOut();
}

void PMUserPickerSheet::enableControls() {
    comboBox()->setEnabled(true);
    cancelButton()->setEnabled(true);
    continueButton()->setEnabled(true);
    // Focus is given after enabling, because a disabled Qt widget does not accept it. Without a
    // host view this step is skipped.
    if (auto *host = hostView()) host->makeFirstResponder(comboView_);
}

void PMUserPickerSheet::disableControls() {
    comboBox()->setEnabled(false);
    // Cancel goes off as well, so neither button works until enableControls() is called by the
    // answer or by loadUser() giving up early.
    cancelButton()->setEnabled(false);
    continueButton()->setEnabled(false);
}
