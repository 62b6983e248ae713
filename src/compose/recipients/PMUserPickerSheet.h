#pragma once

// The sheet that asks a direct message for its recipient: a prompt, an
// editable combo box of the screen names the local user database knows (with
// completion as the person types) and "Continue" and "Cancel". "Continue" looks
// the typed name up on the service for the sheet's account; the owner's
// continue closure decides whether the user is taken. Main thread only.

#include "Object.h"
#include "Window.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class PMEmbeddedWidgetView;
class PliroAccount;
class PliroUser;
class QComboBox;
class QPushButton;

namespace toolkit {
class Alert;
class Label;
class Spinner;
} // namespace toolkit

class PMUserPickerSheet : public toolkit::Window {
public:
    using ContinueBlock = std::function<bool(const std::shared_ptr<PliroUser> &, PMUserPickerSheet &)>;
    using CancelBlock = std::function<void()>;

    static std::shared_ptr<PMUserPickerSheet> create();
    ~PMUserPickerSheet() override;
    QString className() const override { return QStringLiteral("PMUserPickerSheet"); }

    std::shared_ptr<PliroAccount> account() const { return account_; }
    void setAccount(const std::shared_ptr<PliroAccount> &a) { account_ = a; }
    void setContinueBlock(ContinueBlock b) { continueBlock_ = std::move(b); }
    void setCancelBlock(CancelBlock b) { cancelBlock_ = std::move(b); }
    QString labelText() const;
    void setLabelText(const QString &text);

    QComboBox *comboBox() const;
    QPushButton *continueButton() const;
    QPushButton *cancelButton() const;
    const std::shared_ptr<toolkit::Label> &label() const { return label_; }
    const std::shared_ptr<toolkit::Spinner> &spinner() const { return spinner_; }
    const QStringList &usernames() const { return usernames_; }
    std::shared_ptr<toolkit::Window> shownInWindow() const { return showInWindow_.lock(); }
    // The alert now shown on the sheet (tests answer it).
    const std::shared_ptr<toolkit::Alert> &alert() const { return alert_; }

    void showInWindow(const std::shared_ptr<toolkit::Window> &window);
    void preparePresent();
    void prepareDatasource();

    // The combo box's data source.
    qsizetype numberOfItems() const { return usernames_.size(); }
    QString objectValueForItemAtIndex(qsizetype index) const;
    qsizetype indexOfItemWithStringValue(const QString &value) const;
    QString completedString(const QString &typed) const;
    // The combo box's delegate.
    void controlTextDidChange();
    void comboBoxWillDismiss();
    QString selectedUsername() const;

    void continueButtonPressed();
    void loadUser();
    void userResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void cancelButtonPressed();
    void enableControls();
    void disableControls();
    // Ends the sheet on its window and orders it out.
    void endSheet();

private:
    PMUserPickerSheet() = default;
    void build();

    std::shared_ptr<PliroAccount> account_;
    ContinueBlock continueBlock_;
    CancelBlock cancelBlock_;
    std::shared_ptr<toolkit::Label> label_;
    std::shared_ptr<PMEmbeddedWidgetView> comboView_, continueView_, cancelView_;
    std::shared_ptr<toolkit::Spinner> spinner_;
    QStringList usernames_;
    std::weak_ptr<toolkit::Window> showInWindow_;
    std::shared_ptr<toolkit::Alert> alert_;
};
