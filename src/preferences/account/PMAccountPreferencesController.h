#pragma once

// The Account pane: the signed-in accounts in their order (dragged to reorder),
// removing one after a confirmation, adding one through the browser sign-in,
// and granting or withdrawing the selected account's privileged ("superpower")
// authorization with its user name and password. The password lives only in
// its field while the sheet is up: it is emptied on Cancel and after success
// and never stored or logged.

#include "Alert.h"
#include "NotificationCenter.h"
#include "PMOAuthResponder.h"
#include "PMPreferencePane.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class PliroAccount;
class PMAccountTableModel;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QToolButton;

class PMAccountPreferencesController : public PMPreferencePane,
                                       public PMOAuthResponder,
                                       public std::enable_shared_from_this<PMAccountPreferencesController> {
public:
    static std::shared_ptr<PMAccountPreferencesController> create();
    PMAccountPreferencesController();
    ~PMAccountPreferencesController() override;

    // PMPreferencePane
    QString identifier() const override { return QStringLiteral("AccountPreferences"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;
    QWidget *view() override { return view_.get(); }
    void viewWillAppear() override;

    // Selects the account's row; false (and nothing changes) when it is not in the list.
    bool selectAccount(const std::shared_ptr<PliroAccount> &account);
    std::shared_ptr<PliroAccount> selectedAccount() const;
    void superpowerButtonPressed();
    void superpowerUpdateButtonWithAccount(const std::shared_ptr<PliroAccount> &account);

    void addAccount();
    void removeAccount();
    void cancelAddAccount();
    void loginButtonPressed();
    void superpowerHelpPressed();
    void superpowerAuthorize();
    void superpowerCancel();
    void superpowerTextDidChange();

    // PMOAuthResponder
    bool shouldAddAccountWithAccessToken(const QString &token, uint64_t userID) override;
    void willVerifyAccessToken(const QString &token, uint64_t userID) override;
    void finishedVerifingAccessToken(const QString &token, uint64_t userID,
                                     const std::shared_ptr<PliroRequestError> &error) override;
    QWidget *windowForOAuthModalAlert() override;

    // Outlets.
    QTableView *accountsTableView() const { return accountsTableView_; }
    PMAccountTableModel *model() const { return model_; }
    QPushButton *superpowerButton() const { return superpowerButton_; }
    QToolButton *superpowerHelp() const { return superpowerHelp_; }
    QToolButton *addButton() const { return addButton_; }
    QToolButton *removeButton() const { return removeButton_; }
    QDialog *addAccountPanel() const;
    QPushButton *addAccountButton() const { return addAccountButton_; }
    QPushButton *cancelAccountAddButton() const { return cancelAccountAddButton_; }
    QProgressBar *progressIndicator() const { return progressIndicator_; }
    QDialog *superpowerPanel() const;
    QPushButton *superpowerAuthorizeButton() const { return superpowerAuthorizeButton_; }
    QPushButton *superpowerCancelButton() const { return superpowerCancelButton_; }
    QProgressBar *superpowerIndicator() const { return superpowerIndicator_; }
    QLabel *superpowerAccountName() const { return superpowerAccountName_; }
    QLineEdit *superpowerUsername() const { return superpowerUsername_; }
    QLineEdit *superpowerPassword() const { return superpowerPassword_; }
    QFrame *superpowerHelpPopover() const;
    std::shared_ptr<PliroAccount> superpowerSelectedAccount() const { return superpowerSelectedAccount_; }
    // The alert or confirmation shown last while it is open (null otherwise): the
    // program's own alert, a sheet on the window or sheet it answers.
    std::shared_ptr<toolkit::Alert> shownAlert() const;

    // The texts of the "Authorize Failed" alert for an error code and Chinese text.
    static QString authorizeFailedText(int64_t code, const QString &chineseText);

private:
    void setUp();
    void buildAddAccountPanel();
    void buildSuperpowerPanel();
    void reloadTable();
    void setSuperpowerControlsEnabled(bool enabled);
    void authorizeFailed(const foundation::Notification &n);
    void authorizeFinished();
    // Shows `alert` as a sheet on `over` (a sheet of the pane, else the pane's window).
    void showAlert(const std::shared_ptr<toolkit::Alert> &alert, QWidget *over,
                   std::function<void(int returnCode)> completion = {});

    std::unique_ptr<QWidget> view_;
    QTableView *accountsTableView_ = nullptr;
    PMAccountTableModel *model_ = nullptr;
    QPushButton *superpowerButton_ = nullptr;
    QToolButton *superpowerHelp_ = nullptr;
    QToolButton *addButton_ = nullptr;
    QToolButton *removeButton_ = nullptr;
    // Top-level dialogs; whoever tears the widgets down first, we never delete twice.
    QPointer<QObject> addAccountPanel_;
    QPushButton *addAccountButton_ = nullptr;
    QPushButton *cancelAccountAddButton_ = nullptr;
    QProgressBar *progressIndicator_ = nullptr;
    QPointer<QObject> superpowerPanel_;
    QPushButton *superpowerAuthorizeButton_ = nullptr;
    QPushButton *superpowerCancelButton_ = nullptr;
    QProgressBar *superpowerIndicator_ = nullptr;
    QLabel *superpowerAccountName_ = nullptr;
    QLineEdit *superpowerUsername_ = nullptr;
    QLineEdit *superpowerPassword_ = nullptr;
    QPointer<QObject> helpPopover_;
    std::shared_ptr<PliroAccount> superpowerSelectedAccount_;
    std::weak_ptr<toolkit::Alert> alert_;
    // The control of the authorization sheet that had the keys before its controls were
    // turned off for the request: it takes them again once they are back on.
    QPointer<QWidget> superpowerFocus_;
    bool reloading_ = false;
    std::vector<foundation::ObserverToken> observers_;
};
