#include "KQLoginWindow.h"

#include "Pliro.h"
#include "PliroForMacApp.h"
#include "PliroForMacAppDelegate.h"
#include "ServiceSettings.h"
#include "Window.h"
#include "ui_KQLoginWindow.h"

#include <QBoxLayout>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

// A click on a plain-text label, for a link drawn as plain text: rich text would
// bring a text document, its layout and an HTML parser into the first window.
class ClickFilter : public QObject {
public:
    ClickFilter(QWidget *label, std::function<void()> clicked)
        : QObject(label), clicked_(std::move(clicked)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            auto *label = static_cast<QWidget *>(watched);
            if (mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint())) {
                clicked_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> clicked_;
};

} // namespace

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
    ui.browserFailedLabel->setVisible(false);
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
    // Drawn as a link is: the palette's link colour, underlined, a pointing hand.
    QPalette linkPalette = ui.signUpLink->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    ui.signUpLink->setPalette(linkPalette);
    QFont linkFont = ui.signUpLink->font();
    linkFont.setUnderline(true);
    ui.signUpLink->setFont(linkFont);
    ui.signUpLink->setCursor(Qt::PointingHandCursor);
    ui.signUpLink->installEventFilter(new ClickFilter(ui.signUpLink, [weak] {
        if (auto l = weak.lock()) l->didSignUp();
    }));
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
    toolkit::Window::bringToFront(window_, true);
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

// Made at the first page no browser took: an editor (a document, its layout, two
// scroll bars) is more than the first window needs before it shows.
QPlainTextEdit *KQLoginWindow::makeSignInAddressView() {
    auto *view = new QPlainTextEdit(window_);
    view->setObjectName(QStringLiteral("signInAddressView"));
    view->setReadOnly(true);
    view->setTabChangesFocus(true);
    view->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setWordWrapMode(QTextOption::WrapAnywhere);
    // Room for an address of three lines; a longer one scrolls.
    const QMargins frame = view->contentsMargins();
    view->setFixedHeight(3 * view->fontMetrics().lineSpacing() + int(2 * view->document()->documentMargin()) +
                         frame.top() + frame.bottom());
    view->setVisible(false);
    // Under the sentence that tells what to do with it.
    if (auto *box = qobject_cast<QBoxLayout *>(window_->layout()))
        box->insertWidget(box->indexOf(browserFailedLabel_) + 1, view);
    return view;
}

void KQLoginWindow::showSignInAddress(const QString &address) {
    if (!window_ || !browserFailedLabel_) return;
    if (!signInAddressView_) signInAddressView_ = makeSignInAddressView();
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
