#include "KQLoginWindow.h"

#include "Pliro.h"
#include "PliroForMacApp.h"
#include "PliroForMacAppDelegate.h"
#include "ServiceSettings.h"
#include "ui_KQLoginWindow.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QUrl>

#include <algorithm>

std::shared_ptr<KQLoginWindow> KQLoginWindow::create(PliroForMacAppDelegate &delegate) {
    std::shared_ptr<KQLoginWindow> login(new KQLoginWindow(delegate));
    auto *dialog = new QDialog(nullptr); // lives until the process ends
    Ui::KQLoginWindow ui;
    ui.setupUi(dialog);
    // A font, not a style sheet: one style sheet anywhere puts every widget of the
    // window under the style-sheet style, whose rule engine the first window need not load.
    QFont title = ui.titleLabel->font();
    title.setPixelSize(20);
    title.setBold(true);
    ui.titleLabel->setFont(title);
    dialog->setModal(false);
    login->window_ = dialog;
    login->signInButton_ = ui.signInButton;
    login->spinner_ = ui.spinner;
    login->signUpLink_ = ui.signUpLink;
    login->spinner_->setVisible(false);
    login->lostAccountsLabel_ = ui.lostAccountsLabel;
    login->browserFailedLabel_ = ui.browserFailedLabel;
    login->signInAddressView_ = ui.signInAddressView;
    ui.browserFailedLabel->setVisible(false);
    ui.signInAddressView->setVisible(false);
    ui.signInAddressView->setWordWrapMode(QTextOption::WrapAnywhere);
    // Room for an address of three lines; a longer one scrolls.
    const QMargins frame = ui.signInAddressView->contentsMargins();
    ui.signInAddressView->setFixedHeight(3 * ui.signInAddressView->fontMetrics().lineSpacing() +
                                         int(2 * ui.signInAddressView->document()->documentMargin()) +
                                         frame.top() + frame.bottom());
    // Plain text: the folder's name is shown as it stands.
    const QString kept = Pliro::sharedPliro()->keptAccountsFolder();
    ui.lostAccountsLabel->setVisible(!kept.isEmpty());
    if (!kept.isEmpty()) {
        ui.lostAccountsLabel->setText(
            QStringLiteral("Your saved accounts could not be read; the damaged copies are kept in %1.")
                .arg(QDir::toNativeSeparators(kept)));
        dialog->adjustSize();
    }
    std::weak_ptr<KQLoginWindow> weak = login;
    QObject::connect(ui.signInButton, &QPushButton::clicked, dialog, [weak] {
        if (auto l = weak.lock()) l->signIn();
    });
    QObject::connect(ui.signUpLink, &QLabel::linkActivated, dialog, [weak](const QString &) {
        if (auto l = weak.lock()) l->didSignUp();
    });
    // Escape and the close button both end here.
    QObject::connect(dialog, &QDialog::finished, dialog, [weak](int) {
        if (auto l = weak.lock()) l->windowWillClose();
    });
    return login;
}

KQLoginWindow::~KQLoginWindow() {
    if (window_) window_->deleteLater();
}

void KQLoginWindow::showWindow() {
    if (!window_) return;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void KQLoginWindow::close() {
    if (window_) window_->close();
}

void KQLoginWindow::signIn() {
    // A new try tells again if it fails.
    if (browserFailedLabel_) browserFailedLabel_->setVisible(false);
    if (signInAddressView_) signInAddressView_->setVisible(false);
    delegate_.startOAuthSessionWithResponder(std::static_pointer_cast<KQLoginWindow>(shared_from_this()));
}

void KQLoginWindow::didSignUp() {
    QDesktopServices::openUrl(foundation::ServiceSettings::current()->signUpPageURL());
}

void KQLoginWindow::windowWillClose() {
    if (Pliro::sharedPliro()->accounts().empty())
        if (auto *app = PliroForMacApp::current()) app->terminate();
}

bool KQLoginWindow::shouldAddAccountWithAccessToken(const QString &, uint64_t userID) {
    return !Pliro::sharedPliro()->accountWithUserID(userID);
}

void KQLoginWindow::willVerifyAccessToken(const QString &, uint64_t) {
    setBusy(true);
}

void KQLoginWindow::finishedVerifingAccessToken(const QString &, uint64_t,
                                                const std::shared_ptr<PliroRequestError> &error) {
    setBusy(false);
    if (error) return;
    close();
    delegate_.showMainWindow();
}

QWidget *KQLoginWindow::windowForOAuthModalAlert() {
    return window_;
}

QString KQLoginWindow::browserFailedText() {
    return QStringLiteral("No web browser could open the sign-in page: copy this address into a browser "
                          "to sign in, and the sign-in goes on here.");
}

void KQLoginWindow::signInPageCouldNotBeOpened(const QUrl &page) {
    showSignInAddress(page.toString(QUrl::FullyEncoded));
}

void KQLoginWindow::showSignInAddress(const QString &address) {
    if (!window_ || !browserFailedLabel_ || !signInAddressView_) return;
    browserFailedLabel_->setText(browserFailedText());
    signInAddressView_->setPlainText(address);
    browserFailedLabel_->setVisible(true);
    signInAddressView_->setVisible(true);
    // Selected and focused, so that Ctrl+C copies it at once.
    signInAddressView_->selectAll();
    signInAddressView_->setFocus(Qt::OtherFocusReason);
    // Taller to hold the two, never narrower.
    if (QLayout *layout = window_->layout()) layout->activate();
    int height = window_->heightForWidth(window_->width());
    if (height < 0) height = window_->sizeHint().height();
    window_->resize(window_->width(), std::max(window_->height(), height));
}

void KQLoginWindow::setBusy(bool busy) {
    if (signInButton_) signInButton_->setEnabled(!busy);
    if (spinner_) spinner_->setVisible(busy);
}
