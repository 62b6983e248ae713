#include "PMGoToUserSheet.h"

#include "LocalizedStrings.h"
#include "TextUtils.h"
#include "ui_PMGoToUserSheet.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

PMGoToUserSheet::PMGoToUserSheet(QWidget *parent) : QDialog(parent) {
    Ui::PMGoToUserSheet ui;
    ui.setupUi(this);
    ui.prompt->setText(foundation::localized("Go to user:"));
    ui.cancelButton->setText(foundation::localized("Cancel"));
    ui.gotoUserButton->setText(foundation::localized("Go"));
    field_ = ui.gotoUserField;
    goButton_ = ui.gotoUserButton;
    // Our own completion below, not the combo box's.
    field_->setCompleter(nullptr);
    // The sheet keeps its width whatever names it lists: a met user's name is the service's.
    field_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    field_->setMinimumContentsLength(32);
    connect(goButton_, &QPushButton::clicked, this, [this] { gotoUserActive(); });
    connect(ui.cancelButton, &QPushButton::clicked, this, [this] { cancelGoToUser(); });
    connect(field_->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &t) { controlTextDidChange(t); });
    // Choosing from the list closes it: Go follows the chosen entry.
    connect(field_, &QComboBox::activated, this,
            [this](int index) { goButton_->setEnabled(!field_->itemText(index).isEmpty()); });
}

PMGoToUserSheet::~PMGoToUserSheet() = default;

QString PMGoToUserSheet::completedString(const QStringList &entries, const QString &typed) {
    for (const QString &entry : entries)
        if (entry.startsWith(typed, Qt::CaseInsensitive)) return entry;
    return QString();
}

void PMGoToUserSheet::reset(const QStringList &names) {
    names_ = names;
    field_->clear();
    // Shown as bounded lines: the list drops down as wide as its widest entry.
    for (const QString &name : names_)
        field_->addItem(foundation::boundedLine(name));
    field_->setCurrentIndex(-1);
    field_->setEditText(QString());
    lastLength_ = 0;
    goButton_->setEnabled(false);
    goButton_->setDefault(true);
    field_->setFocus();
}

QString PMGoToUserSheet::typedName() const {
    return field_->currentText();
}

void PMGoToUserSheet::controlTextDidChange(const QString &text) {
    goButton_->setEnabled(!text.isEmpty());
    // Deleting (the completed part or more) completes nothing, or the text could never shrink.
    const bool grew = text.length() > lastLength_;
    lastLength_ = int(text.length());
    if (completing_ || text.isEmpty() || !grew) return;
    const QString completed = completedString(names_, text);
    if (completed.length() <= text.length()) return;
    // The entry in full, the part not typed selected so that typing on replaces it.
    completing_ = true;
    QLineEdit *edit = field_->lineEdit();
    edit->setText(completed);
    edit->setSelection(int(text.length()), int(completed.length() - text.length()));
    completing_ = false;
}
