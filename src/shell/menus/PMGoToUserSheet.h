#pragma once

// The go-to-user sheet: an editable list of the user names met so far that
// completes the typed text inline, and a Go button (the default) that needs a
// name. It ends with 1 for Go and 0 for Cancel.

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;

class PMGoToUserSheet : public QDialog {
public:
    explicit PMGoToUserSheet(QWidget *parent = nullptr);
    ~PMGoToUserSheet() override;

    // The first entry, in list order, that begins with the text (case ignored); "" when none does.
    static QString completedString(const QStringList &entries, const QString &typed);

    // Fills the list, clears the text, disables Go.
    void reset(const QStringList &names);
    QStringList names() const { return names_; }
    QString typedName() const;
    QComboBox *gotoUserField() const { return field_; }
    QPushButton *gotoUserButton() const { return goButton_; }

    void gotoUserActive() { done(1); }
    void cancelGoToUser() { done(0); }

private:
    void controlTextDidChange(const QString &text);
    QStringList names_;
    QComboBox *field_ = nullptr;
    QPushButton *goButton_ = nullptr;
    bool completing_ = false;
    int lastLength_ = 0;
};
