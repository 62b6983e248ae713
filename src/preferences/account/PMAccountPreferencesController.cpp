/*
 * Runs the account settings page: a table over the shared Pliro account list, and two dialogs
 * built once and reused, one for the browser sign-in and one for the superpower authorization.
 * Table rows and the account list are matched by position, so changes to the list are followed by
 * reloadTable(), which also restores the selection and the superpower button. Sign-in progress
 * arrives through the PMOAuthResponder methods, authorization results through notifications.
 * superpowerSelectedAccount_ carries the account from the opening of the authorization sheet to
 * its result, whatever row is selected meanwhile.
 */
#include "PMAccountPreferencesController.h"

#include "Image.h"
#include "LocalizedStrings.h"
#include "PMAccountTableModel.h"
#include "PMPreferencePaneIcons.h"
#include "PUIApplicationDelegate.h"
#include "PUIDialogSheet.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroRequestError.h"
#include "PliroUser.h"
#include "TextUtils.h"
#include "WebImageAdditions.h"
#include "ui_PMAccountPreferencesView.h"

#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives an empty string for a null account and for an account without a user, so callers can put
// the result straight into a label or alert text.
QString screenNameOf(const std::shared_ptr<PliroAccount> &account) {
    // Shown in labels and alerts: a bounded line.
    return account && account->user()
               ? foundation::boundedLine(account->user()->screenName(), foundation::kMaximumQuotedLength)
               : QString();
}

// The bar starts hidden; setSpinning() shows and hides it. With minimum and maximum both 0, Qt
// draws a moving busy bar instead of a percentage.
QProgressBar *makeSpinner(QWidget *parent) {
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, 0); // busy
    bar->setTextVisible(false);
    bar->setFixedWidth(60);
    // Its place is kept while it is hidden, so a sheet keeps its width when it spins.
    QSizePolicy policy = bar->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    bar->setSizePolicy(policy);
    bar->hide();
    return bar;
}

void setSpinning(QProgressBar *bar, bool on) {
    if (bar) bar->setVisible(on);
}

} // namespace

// Construction takes two steps because weak_from_this() is still empty inside the constructor.
// setUp() hands weak references to its handlers, so it has to run once the shared_ptr owns the
// pane; with an empty reference every button would silently do nothing.
std::shared_ptr<PMAccountPreferencesController> PMAccountPreferencesController::create() {
    auto pane = std::make_shared<PMAccountPreferencesController>();
    pane->setUp();
    return pane;
}

PMAccountPreferencesController::PMAccountPreferencesController() : view_(std::make_unique<QWidget>()) {}

// Both dialogs are created without a parent, so view_ does not delete them. The QPointers become
// null if something else destroyed a dialog first, and deleting null does nothing.
PMAccountPreferencesController::~PMAccountPreferencesController() {
    delete addAccountPanel_.data();
    delete superpowerPanel_.data();
}

// Null once the dialog has been destroyed, which is why callers test the result before they begin
// or end the sheet.
QDialog *PMAccountPreferencesController::addAccountPanel() const {
    return qobject_cast<QDialog *>(addAccountPanel_.data());
}

QDialog *PMAccountPreferencesController::superpowerPanel() const {
    return qobject_cast<QDialog *>(superpowerPanel_.data());
}

QIcon PMAccountPreferencesController::toolbarItemImage() const {
    return PMPreferencePaneIcons::icon(PMPreferencePaneIcons::Picture::Accounts);
}

QString PMAccountPreferencesController::toolbarItemLabel() const {
    return foundation::localized("Account");
}

// Called once, by create(). The Ui object is a local that goes away on return; the widgets it made
// belong to view_, so the raw pointers copied out of it stay valid as long as view_ does.
void PMAccountPreferencesController::setUp() {
    Ui::PMAccountPreferencesView ui;
    ui.setupUi(view_.get());
    view_->setObjectName(identifier());
    accountsTableView_ = ui.accountsTableView;
    superpowerButton_ = ui.superpowerButton;
    superpowerHelp_ = ui.superpowerHelp;
    addButton_ = ui.addButton;
    removeButton_ = ui.removeButton;

    model_ = new PMAccountTableModel(view_.get());
    accountsTableView_->setModel(model_);
    accountsTableView_->setDropIndicatorShown(true);
    // With overwrite mode off, a dragged row is dropped between rows instead of replacing the
    // contents of the one under it, which is what reordering needs.
    accountsTableView_->setDragDropOverwriteMode(false);
    accountsTableView_->horizontalHeader()->hide();
    accountsTableView_->horizontalHeader()->setSectionsMovable(false);
    accountsTableView_->horizontalHeader()->setSectionsClickable(false);
    accountsTableView_->horizontalHeader()->setStretchLastSection(true);
    accountsTableView_->verticalHeader()->hide();
    // A row of 34 holds the 28-high icon set below with 3 to spare above and under it. Change the
    // two sizes together.
    accountsTableView_->verticalHeader()->setDefaultSectionSize(34);
    accountsTableView_->setColumnWidth(PMAccountTableModel::AvatarColumn, 40);
    accountsTableView_->setColumnWidth(PMAccountTableModel::SuperpowerColumn, 28);
    accountsTableView_->setIconSize(QSize(28, 28));
    accountsTableView_->setTextElideMode(Qt::ElideRight);

    std::weak_ptr<PMAccountPreferencesController> weak = weak_from_this();
    // Turns a member function into a slot that first locks the weak reference. A strong reference
    // here would form a cycle, as the pane owns the view and the view's connections would own the
    // pane.
    const auto on = [weak](void (PMAccountPreferencesController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    // Must come after setModel(), which gives the view a new selection model; a connection made
    // earlier would listen to the old one. While reloading_ is set the handler stays quiet,
    // because reloadTable() updates the button itself at the end.
    QObject::connect(accountsTableView_->selectionModel(), &QItemSelectionModel::selectionChanged,
                     view_.get(), [weak] {
                         if (auto self = weak.lock(); self && !self->reloading_)
                             self->superpowerUpdateButtonWithAccount(self->selectedAccount());
                     });
    // A model reset clears the selection without emitting selectionChanged, so a reset that did
    // not come from reloadTable() needs this handler to bring the button back in line.
    QObject::connect(model_, &QAbstractItemModel::modelReset, view_.get(), [weak] {
        if (auto self = weak.lock(); self && !self->reloading_)
            self->superpowerUpdateButtonWithAccount(self->selectedAccount());
    });
    QObject::connect(addButton_, &QToolButton::clicked, view_.get(),
                     on(&PMAccountPreferencesController::addAccount));
    QObject::connect(removeButton_, &QToolButton::clicked, view_.get(),
                     on(&PMAccountPreferencesController::removeAccount));
    QObject::connect(superpowerButton_, &QPushButton::clicked, view_.get(),
                     on(&PMAccountPreferencesController::superpowerButtonPressed));
    QObject::connect(superpowerHelp_, &QToolButton::clicked, view_.get(),
                     on(&PMAccountPreferencesController::superpowerHelpPressed));

    buildAddAccountPanel();
    buildSuperpowerPanel();

    // The handlers lock the weak reference before they act, so a notification delivered after the
    // pane is gone has no effect. Changed avatars redraw the table; the two authorization
    // notifications answer the request started in superpowerAuthorize().
    auto &center = foundation::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(PliroAccountAvatarDidUpdateNotification, nullptr,
                                            [weak](const foundation::Notification &) {
                                                if (auto self = weak.lock()) self->reloadTable();
                                            }));
    observers_.push_back(center.addObserver(PliroAccountSuperpowerAuthorizeFailedNotification, nullptr,
                                            [weak](const foundation::Notification &n) {
                                                if (auto self = weak.lock()) self->authorizeFailed(n);
                                            }));
    observers_.push_back(center.addObserver(PliroAccountSuperpowerAuthorizeFinishedNotification, nullptr,
                                            [weak](const foundation::Notification &) {
                                                if (auto self = weak.lock()) self->authorizeFinished();
                                            }));
    // Sets the button's first state. With no row selected it is disabled and reads "Select an
    // Account".
    superpowerUpdateButtonWithAccount(selectedAccount());
}

// Builds the sheet without showing it; addAccount() resets its controls and shows it each time.
// The handlers use the panel as context, so the connections end with the panel.
void PMAccountPreferencesController::buildAddAccountPanel() {
    auto *panel = new QDialog;
    addAccountPanel_ = panel;
    panel->setObjectName(QStringLiteral("addAccountPanel"));
    auto *layout = new QVBoxLayout(panel);
    auto *label = new QLabel(foundation::localized("Sign in to the account in your browser."));
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    auto *row = new QHBoxLayout;
    progressIndicator_ = makeSpinner(panel);
    row->addWidget(progressIndicator_);
    row->addStretch(1);
    cancelAccountAddButton_ = new QPushButton(foundation::localized("Cancel"));
    addAccountButton_ = new QPushButton(foundation::localized("Sign In"));
    addAccountButton_->setDefault(true);
    row->addWidget(cancelAccountAddButton_);
    row->addWidget(addAccountButton_);
    layout->addLayout(row);
    std::weak_ptr<PMAccountPreferencesController> weak = weak_from_this();
    QObject::connect(addAccountButton_, &QPushButton::clicked, panel, [weak] {
        if (auto self = weak.lock()) self->loginButtonPressed();
    });
    QObject::connect(cancelAccountAddButton_, &QPushButton::clicked, panel, [weak] {
        if (auto self = weak.lock()) self->cancelAddAccount();
    });
    // Escape cancels like the button: the sign-in begun in the browser ends with the sheet.
    QObject::connect(panel, &QDialog::rejected, panel, [] {
        if (auto *delegate = PUIApplicationDelegate::currentDelegate()) delegate->endOAuthSession();
    });
}

// Builds the authorization sheet once. Because the fields outlive each showing,
// superpowerButtonPressed() has to clear them and set the controls again before the sheet is
// shown.
void PMAccountPreferencesController::buildSuperpowerPanel() {
    auto *panel = new QDialog;
    superpowerPanel_ = panel;
    panel->setObjectName(QStringLiteral("superpowerPanel"));
    auto *layout = new QVBoxLayout(panel);
    superpowerAccountName_ = new QLabel;
    superpowerAccountName_->setTextFormat(Qt::PlainText);
    layout->addWidget(superpowerAccountName_);
    auto *form = new QFormLayout;
    superpowerUsername_ = new QLineEdit;
    superpowerUsername_->setObjectName(QStringLiteral("superpowerUsername"));
    superpowerPassword_ = new QLineEdit;
    superpowerPassword_->setObjectName(QStringLiteral("superpowerPassword"));
    superpowerPassword_->setEchoMode(QLineEdit::Password);
    // Input methods and completion never see or keep the password.
    superpowerPassword_->setAttribute(Qt::WA_InputMethodEnabled, false);
    form->addRow(foundation::localized("User name:"), superpowerUsername_);
    form->addRow(foundation::localized("Password:"), superpowerPassword_);
    layout->addLayout(form);
    auto *row = new QHBoxLayout;
    superpowerIndicator_ = makeSpinner(panel);
    row->addWidget(superpowerIndicator_);
    row->addStretch(1);
    superpowerCancelButton_ = new QPushButton(foundation::localized("Cancel"));
    superpowerAuthorizeButton_ = new QPushButton(foundation::localized("Authorize"));
    row->addWidget(superpowerCancelButton_);
    row->addWidget(superpowerAuthorizeButton_);
    layout->addLayout(row);
    std::weak_ptr<PMAccountPreferencesController> weak = weak_from_this();
    const auto on = [weak](void (PMAccountPreferencesController::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };
    QObject::connect(superpowerAuthorizeButton_, &QPushButton::clicked, panel,
                     on(&PMAccountPreferencesController::superpowerAuthorize));
    QObject::connect(superpowerCancelButton_, &QPushButton::clicked, panel,
                     on(&PMAccountPreferencesController::superpowerCancel));
    // Both fields lead to the same check, since the Authorize button depends on the two together.
    // Clearing the password from code also emits textChanged, so that turns the button off too.
    QObject::connect(superpowerUsername_, &QLineEdit::textChanged, panel,
                     on(&PMAccountPreferencesController::superpowerTextDidChange));
    QObject::connect(superpowerPassword_, &QLineEdit::textChanged, panel,
                     on(&PMAccountPreferencesController::superpowerTextDidChange));
    // Escape or a closed sheet never leaves the password behind.
    QObject::connect(panel, &QDialog::finished, panel, [weak] {
        if (auto self = weak.lock()) self->superpowerPassword_->clear();
    });
}

void PMAccountPreferencesController::viewWillAppear() {
    reloadTable();
}

// Selection is carried over by account, not by row number. If the selected account moves from row
// 2 to row 0, row 0 is selected afterwards; if it has left the list, nothing is selected and the
// superpower button is disabled.
void PMAccountPreferencesController::reloadTable() {
    // A reload leaves no row selected for a moment: the buttons of the selection keep
    // their state (and the focus) meanwhile, and are set once the row is selected again.
    QWidget *window = view_->window();
    // A QPointer, because the reload may destroy the focused widget, such as an editor inside the
    // table; it then reads as null instead of dangling.
    QPointer<QWidget> focus = window ? window->focusWidget() : nullptr;
    // Has to be read before the reload: afterwards the selection is empty and the old row may
    // stand for another account.
    const auto selected = selectedAccount();
    reloading_ = true;
    model_->reload();
    if (selected) selectAccount(selected);
    reloading_ = false;
    superpowerUpdateButtonWithAccount(selectedAccount());
    // Focus is given back just when the reload took it away and the widget can still accept it. A
    // superpower button that was disabled a line earlier is left alone.
    if (focus && focus != window->focusWidget() && focus->isVisible() && focus->isEnabled())
        focus->setFocus(Qt::OtherFocusReason);
}

// Compares shared pointers, so a different object for the same user is not found. The index in the
// account list is used directly as the table row, which requires the model to keep the list's
// order.
bool PMAccountPreferencesController::selectAccount(const std::shared_ptr<PliroAccount> &account) {
    const auto &accounts = Pliro::sharedPliro()->accounts();
    const auto it = std::find(accounts.begin(), accounts.end(), account);
    if (!account || it == accounts.end()) return false;
    accountsTableView_->selectRow(int(it - accounts.begin()));
    return true;
}

std::shared_ptr<PliroAccount> PMAccountPreferencesController::selectedAccount() const {
    if (!accountsTableView_ || !accountsTableView_->selectionModel()) return nullptr;
    const QModelIndexList rows = accountsTableView_->selectionModel()->selectedRows();
    const auto &accounts = Pliro::sharedPliro()->accounts();
    // The list can shrink before the model is reloaded. With row 2 still selected and two accounts
    // left, 2 >= 2 holds and the result is null instead of a read past the end.
    if (rows.isEmpty() || rows.first().row() >= int(accounts.size())) return nullptr;
    return accounts[size_t(rows.first().row())];
}

// A null account means no selection. The button stays enabled for an authorized account as well,
// because pressing it then offers to withdraw the authorization.
void PMAccountPreferencesController::superpowerUpdateButtonWithAccount(
    const std::shared_ptr<PliroAccount> &account) {
    if (!account) {
        superpowerButton_->setText(foundation::localized("Select an Account"));
        superpowerButton_->setEnabled(false);
        return;
    }
    superpowerButton_->setEnabled(true);
    superpowerButton_->setText(foundation::localized(
        account->superpowerAuthorized() ? "Superpower Enabled" : "Authorize Superpower"));
}

// An empty completion suits alerts that merely inform. alert_ is weak and holds the latest alert,
// so shownAlert() does not prolong its life and forgets an earlier one.
void PMAccountPreferencesController::showAlert(const std::shared_ptr<toolkit::Alert> &alert, QWidget *over,
                                               std::function<void(int)> completion) {
    alert_ = alert;
    // Falls back to the pane's window if the requested sheet is null or hidden. A failure that
    // arrives after the authorization sheet was closed is therefore still shown.
    QWidget *parent = over && over->isVisible() ? over : view_->window();
    alert->beginSheetModalForWidget(parent, std::move(completion));
}

// --- removing and adding ----------------------------------------------------------------

void PMAccountPreferencesController::removeAccount() {
    auto account = selectedAccount();
    if (!account) return;
    auto alert = toolkit::Alert::create(foundation::localized("Remove Account"),
                                        foundation::localized("Remove"), foundation::localized("Cancel"),
                                        foundation::localized("Are you sure you want to remove \"%@\"?")
                                            .replace(QLatin1String("%@"), screenNameOf(account)));
    // The account's avatar replaces the alert's icon if the cache has it; with a null image the
    // alert keeps its own. On a high-density screen the large picture is fitted into 96 pixels at
    // scale 2.0, otherwise the normal one into 48 at 1.0, so both appear 48 units across.
    if (auto user = account->user()) {
        const bool retina = view_->devicePixelRatioF() > 1;
        const QImage avatar = WebImageAdditions::cachedAvatarForURL(retina ? user->profileLargeImageUrl()
                                                                           : user->profileImageUrl());
        if (!avatar.isNull())
            alert->setIcon(
                std::make_shared<toolkit::Image>(avatar.scaled(retina ? 96 : 48, retina ? 96 : 48,
                                                               Qt::KeepAspectRatio, Qt::SmoothTransformation),
                                                 retina ? 2.0 : 1.0));
    }
    std::weak_ptr<PMAccountPreferencesController> weak = weak_from_this();
    // The alert may be answered after the pane is gone, hence the weak reference. An answer other
    // than the default button changes nothing.
    showAlert(alert, nullptr, [weak](int code) {
        auto self = weak.lock();
        if (!self || code != toolkit::Alert::DefaultReturn) return;
        // The account selected now, which the confirmation was about unless the set changed.
        if (auto chosen = self->selectedAccount()) Pliro::sharedPliro()->removeAccount(chosen);
        self->reloadTable();
    });
}

// The sheet is reused, so the spinner and both buttons are reset in case an earlier sign-in left
// them in the verifying state.
void PMAccountPreferencesController::addAccount() {
    addAccountButton_->setDefault(true);
    setSpinning(progressIndicator_, false);
    addAccountButton_->setEnabled(true);
    cancelAccountAddButton_->setEnabled(true);
    if (QDialog *panel = addAccountPanel()) PUIDialogSheet::begin(*panel, view_.get());
}

// Hands the pane over as the responder; the sheet stays open, and the sign-in reports back through
// the four PMOAuthResponder methods below. shared_from_this() requires the pane to be owned by a
// shared_ptr, as create() ensures.
void PMAccountPreferencesController::loginButtonPressed() {
    if (auto *delegate = PUIApplicationDelegate::currentDelegate())
        delegate->startOAuthSessionWithResponder(shared_from_this());
}

// Ends the browser session before closing the sheet, so the pane no longer waits for a sign-in the
// user gave up.
void PMAccountPreferencesController::cancelAddAccount() {
    if (auto *delegate = PUIApplicationDelegate::currentDelegate()) delegate->endOAuthSession();
    if (QDialog *panel = addAccountPanel()) PUIDialogSheet::end(*panel, 0);
}

// Accounts are told apart by user ID, so a new token for a listed user counts as a duplicate and
// is refused with an alert.
bool PMAccountPreferencesController::shouldAddAccountWithAccessToken(const QString &, uint64_t userID) {
    if (!Pliro::sharedPliro()->accountWithUserID(userID)) return true;
    // Over the add-account sheet it answers, which stays up and takes the keys again.
    showAlert(toolkit::Alert::create(foundation::localized("Account Exists"), foundation::localized("OK"),
                                     QString(),
                                     foundation::localized("You cannot add the same account twice.")),
              addAccountPanel());
    return false;
}

// Turns off both buttons while the token is checked, so a second sign-in cannot be started from
// them. finishedVerifingAccessToken() turns them on again, on success and on error.
void PMAccountPreferencesController::willVerifyAccessToken(const QString &, uint64_t) {
    setSpinning(progressIndicator_, true);
    addAccountButton_->setEnabled(false);
    cancelAccountAddButton_->setEnabled(false);
}

void PMAccountPreferencesController::finishedVerifingAccessToken(
    const QString &, uint64_t, const std::shared_ptr<PliroRequestError> &error) {
    setSpinning(progressIndicator_, false);
    addAccountButton_->setEnabled(true);
    cancelAccountAddButton_->setEnabled(true);
    if (error) return; // reported by the sign-in; the sheet stays for another try
    if (QDialog *panel = addAccountPanel()) PUIDialogSheet::end(*panel, 1);
    // Brings the new account into the table while keeping the row that was selected before.
    reloadTable();
}

QWidget *PMAccountPreferencesController::windowForOAuthModalAlert() {
    return addAccountPanel();
}

// --- privileged authorization ---------------------------------------------------------------

void PMAccountPreferencesController::superpowerButtonPressed() {
    auto account = selectedAccount();
    if (!account) return;
    // An authorized account gets a confirmation to withdraw the authorization; any other gets the
    // sheet for granting it.
    if (account->superpowerAuthorized()) {
        auto alert = toolkit::Alert::create(
            foundation::localized("Deauthorize Superpower?"), foundation::localized("Confirm"),
            foundation::localized("Cancel"),
            foundation::localized("Are you sure you want to deauthorize superpower for account: %@ ?")
                .replace(QLatin1String("%@"), screenNameOf(account)));
        std::weak_ptr<PMAccountPreferencesController> weak = weak_from_this();
        // Remembers the account the question names, so a selection changed in the meantime cannot
        // redirect the answer. Being weak, it does not keep a removed account alive; if the
        // account is gone, just the table is reloaded.
        std::weak_ptr<PliroAccount> weakAccount = account;
        showAlert(alert, nullptr, [weak, weakAccount](int code) {
            auto self = weak.lock();
            if (!self || code != toolkit::Alert::DefaultReturn) return;
            if (auto a = weakAccount.lock()) a->deauthorizeSuperpower();
            self->reloadTable();
        });
        return;
    }
    // superpowerAuthorize() and authorizeFinished() work on this account instead of the current
    // selection.
    superpowerSelectedAccount_ = account;
    superpowerAuthorizeButton_->setDefault(true);
    superpowerUsername_->clear();
    superpowerPassword_->clear();
    setSuperpowerControlsEnabled(true);
    // Comes after setSuperpowerControlsEnabled(true), which also enables Authorize. Clearing
    // fields that are already empty emits no textChanged, so the button has to be turned off
    // explicitly.
    superpowerAuthorizeButton_->setEnabled(false);
    setSpinning(superpowerIndicator_, false);
    superpowerAccountName_->setText(screenNameOf(account));
    if (QDialog *panel = superpowerPanel()) PUIDialogSheet::begin(*panel, view_.get());
    superpowerUsername_->setFocus();
}

// The user name is trimmed and the password is not: a single space counts as a password but not as
// a user name. superpowerAuthorize() applies the same rule.
void PMAccountPreferencesController::superpowerTextDidChange() {
    superpowerAuthorizeButton_->setEnabled(!superpowerUsername_->text().trimmed().isEmpty() &&
                                           !superpowerPassword_->text().isEmpty());
}

// Called with false when a request starts and with true when it ends or the sheet is opened.
// Enabling includes Authorize whatever the fields hold, so callers set that button again
// afterwards.
void PMAccountPreferencesController::setSuperpowerControlsEnabled(bool enabled) {
    QDialog *panel = superpowerPanel();
    // Read before the controls are disabled, because Qt moves the focus away from a widget that is
    // turned off. For the same reason it is given back below after they are enabled.
    if (!enabled && panel) superpowerFocus_ = panel->focusWidget();
    superpowerCancelButton_->setEnabled(enabled);
    superpowerAuthorizeButton_->setEnabled(enabled);
    superpowerUsername_->setEnabled(enabled);
    superpowerPassword_->setEnabled(enabled);
    if (!enabled) return;
    // Back on after a request: the control that had the keys has them again.
    if (QWidget *focus = superpowerFocus_; focus && panel && panel->isAncestorOf(focus))
        focus->setFocus(Qt::OtherFocusReason);
    superpowerFocus_ = nullptr;
}

// Starts the request and returns; the outcome comes through authorizeFailed() and
// authorizeFinished(). The fields are checked again here because the method is public and can be
// called without the button.
void PMAccountPreferencesController::superpowerAuthorize() {
    const QString username = superpowerUsername_->text().trimmed();
    const QString password = superpowerPassword_->text();
    if (!superpowerSelectedAccount_ || username.isEmpty() || password.isEmpty()) return;
    setSpinning(superpowerIndicator_, true);
    setSuperpowerControlsEnabled(false);
    superpowerSelectedAccount_->authorizeSuperpowerWithUsername(username, password);
}

// Clearing the password also disables Authorize through superpowerTextDidChange(). The user name
// stays until the sheet is next opened.
void PMAccountPreferencesController::superpowerCancel() {
    superpowerPassword_->clear();
    if (QDialog *panel = superpowerPanel()) PUIDialogSheet::end(*panel, 0);
}

// Code 929001 has its own localized text; for any other code the given Chinese text is returned
// unchanged, even if it is empty.
QString PMAccountPreferencesController::authorizeFailedText(int64_t code, const QString &chineseText) {
    if (code == 929001)
        return foundation::localized(
            "The username and password doesn't match the account you selected, Please "
            "check then try again.");
    return chineseText;
}

// Just shows the alert; the spinner and the controls are restored by authorizeFinished(). A
// notification without a usable "error" entry is ignored.
void PMAccountPreferencesController::authorizeFailed(const foundation::Notification &n) {
    auto error = foundation::fromVariantAs<PliroRequestError>(n.userInfo.value(QStringLiteral("error")));
    if (!error) return;
    // Over the authorization sheet it answers, which stays up for another try.
    showAlert(toolkit::Alert::create(foundation::localized("Authorize Failed"), foundation::localized("OK"),
                                     QString(),
                                     authorizeFailedText(error->code(), error->errorStringInChinese())),
              superpowerPanel());
}

// Receives no result, so success is read from the account itself. The controls come back first in
// either case; if the account is still not authorized, the sheet stays open with what was typed.
void PMAccountPreferencesController::authorizeFinished() {
    setSpinning(superpowerIndicator_, false);
    setSuperpowerControlsEnabled(true);
    // Needed because the line before enabled Authorize regardless of the fields; this turns it off
    // again if one is empty.
    superpowerTextDidChange();
    if (!superpowerSelectedAccount_ || !superpowerSelectedAccount_->superpowerAuthorized()) return;
    superpowerPassword_->clear();
    if (QDialog *panel = superpowerPanel()) PUIDialogSheet::end(*panel, 1);
    superpowerSelectedAccount_.reset();
    // Runs once the account is authorized, so the superpower button of a selected account changes
    // to "Superpower Enabled".
    reloadTable();
}

QFrame *PMAccountPreferencesController::superpowerHelpPopover() const {
    return qobject_cast<QFrame *>(helpPopover_.data());
}

// The lock alone is not enough, since a dismissed alert may still be referenced elsewhere;
// isShowing() rules that out.
std::shared_ptr<toolkit::Alert> PMAccountPreferencesController::shownAlert() const {
    auto alert = alert_.lock();
    return alert && alert->isShowing() ? alert : nullptr;
}

// The popover is built on the first press and kept for later ones. It is a child of the view,
// which deletes it, and as a Qt::Popup it closes on a click outside.
void PMAccountPreferencesController::superpowerHelpPressed() {
    if (!helpPopover_) {
        auto *frame = new QFrame(view_.get(), Qt::Popup);
        frame->setObjectName(QStringLiteral("superpowerHelpPopover"));
        frame->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(frame);
        auto *text = new QLabel(foundation::localized(
            "Superpower is a second authorization with your user name and password. It lets this program "
            "read and send direct messages and use the searches, which the ordinary sign-in does not "
            "allow."));
        text->setWordWrap(true);
        text->setFixedWidth(260);
        layout->addWidget(text);
        helpPopover_ = frame;
    }
    QFrame *popover = superpowerHelpPopover();
    // Sizes the popover before it is placed, because the position below is computed from its width
    // and height.
    popover->adjustSize();
    // Above the button, centred on it.
    const QPoint top = superpowerHelp_->mapToGlobal(QPoint(superpowerHelp_->width() / 2, 0));
    // For a button 20 wide at global (500, 300), top is (510, 300). A popover of 280 by 90 then
    // goes to (370, 210), so its bottom edge meets the top of the button.
    popover->move(top.x() - popover->width() / 2, top.y() - popover->height());
    popover->show();
}
