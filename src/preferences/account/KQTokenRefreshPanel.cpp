/*
 * Asks the user to renew, remove or read about an account whose sign-in has expired, as a sheet on
 * another window. setAccount fills in the name, number and picture; refresh then starts a sign-in
 * with the panel as its responder. The sign-in calls back to check the user, to announce the
 * verification and to report its end. Success and removal both end the sheet, each with its own
 * code, while a failure leaves the panel open for another try.
 */
#include "KQTokenRefreshPanel.h"

#include "KQEventHandler.h"
#include "KQWebImageManager.h"
#include "LocalizedStrings.h"
#include "PUIApplicationDelegate.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroUser.h"
#include "QtGeometry.h"
#include "ServiceSettings.h"
#include "Spinner.h"
#include "TextUtils.h"
#include "WebImageAdditions.h"

#include <QLabel>
#include <QPushButton>

using foundation::Rect;

std::shared_ptr<KQTokenRefreshPanel> KQTokenRefreshPanel::create() {
    // build calls shared_from_this, so the panel must be owned by a shared pointer first, and it
    // needs the host view, so it comes after setUp.
    std::shared_ptr<KQTokenRefreshPanel> panel(new KQTokenRefreshPanel);
    panel->setUp(Rect(0, 0, kWidth, kHeight), Borderless);
    panel->setHasShadow(true);
    panel->build();
    return panel;
}

void KQTokenRefreshPanel::build() {
    QWidget *host = hostView();
    // The host takes no Tab stop of its own: the three buttons are the stops, left to right.
    host->setFocusPolicy(Qt::ClickFocus);
    // setParent hides a widget, so each one is shown again explicitly.
    const auto place = [&](QWidget *w, const Rect &r) {
        w->setParent(host);
        w->setGeometry(toolkit::QtGeometry::toQt(r, kHeight).toRect());
        w->show();
    };
    std::weak_ptr<KQTokenRefreshPanel> weak =
        std::static_pointer_cast<KQTokenRefreshPanel>(shared_from_this());
    // The buttons live inside the panel, so their handlers hold it weakly to avoid a cycle. The
    // lock keeps the panel alive until the action returns, even when that action ends the sheet.
    const auto on = [weak](void (KQTokenRefreshPanel::*action)()) {
        return [weak, action] {
            if (auto self = weak.lock()) ((*self).*action)();
        };
    };

    avatar_ = new QLabel;
    place(avatar_, Rect(16, 70, 64, 64));
    auto *title = new QLabel(foundation::localized("The sign-in of this account has expired."));
    title->setTextFormat(Qt::PlainText);
    place(title, Rect(92, 114, 252, 20));
    username_ = new QLabel;
    // Plain text, so that a name containing markup is shown as written.
    username_->setTextFormat(Qt::PlainText);
    QFont bold = username_->font();
    bold.setBold(true);
    username_->setFont(bold);
    place(username_, Rect(92, 92, 252, 20));
    userID_ = new QLabel;
    userID_->setTextFormat(Qt::PlainText);
    place(userID_, Rect(92, 72, 252, 18));

    helpButton_ = new QPushButton(foundation::localized("Help"));
    place(helpButton_, Rect(16, 16, 70, 26));
    QObject::connect(helpButton_, &QPushButton::clicked, on(&KQTokenRefreshPanel::viewHelp));
    removeButton_ = new QPushButton(foundation::localized("Remove"));
    place(removeButton_, Rect(170, 16, 84, 26));
    QObject::connect(removeButton_, &QPushButton::clicked, on(&KQTokenRefreshPanel::removeAccount));
    refreshButton_ = new QPushButton(foundation::localized("Refresh"));
    place(refreshButton_, Rect(260, 16, 84, 26));
    refreshButton_->setDefault(true);
    refreshButton_->setAutoDefault(true);
    QObject::connect(refreshButton_, &QPushButton::clicked, on(&KQTokenRefreshPanel::refresh));

    // Sits in the gap between Help, which ends at 86, and Remove, which starts at 170. Its middle,
    // 21 + 8, is level with that of the buttons, 16 + 13.
    spinner_ = std::make_shared<toolkit::Spinner>(Rect(140, 21, 16, 16));
    spinner_->setHidesWhenStopped(true);
    if (auto root = rootView()) root->addSubview(spinner_);
}

std::shared_ptr<toolkit::Window> KQTokenRefreshPanel::sheetWindow() {
    return std::static_pointer_cast<toolkit::Window>(shared_from_this());
}

void KQTokenRefreshPanel::setAccount(const std::shared_ptr<PliroAccount> &account) {
    account_ = account;
    // Cleared before anything else, so the picture of the former account does not stand beside the
    // new name while the download runs, or when there is none.
    avatar_->clear();
    const auto user = account ? account->user() : nullptr;
    username_->setText(user ? foundation::boundedLine(user->screenName()) : QString());
    userID_->setText(user ? QString::number(qlonglong(user->userID())) : QString()); // "%lld", no grouping
    if (!user) return;
    // A display scale above 1 gets the large picture; without a widget the scale counts as 1.
    const double scale = widget() ? widget()->devicePixelRatioF() : 1.0;
    const QString url = scale > 1 ? user->profileLargeImageUrl() : user->profileImageUrl();
    if (url.isEmpty()) return;
    std::weak_ptr<KQTokenRefreshPanel> weak =
        std::static_pointer_cast<KQTokenRefreshPanel>(shared_from_this());
    // Held weakly, so a slow download keeps neither the account nor the panel alive.
    std::weak_ptr<PliroAccount> waiting = account;
    WebImageAdditions::downloadAvatarWithURL(
        url, scale,
        [weak, waiting](const QImage &image, const foundation::ErrorRef &, KQWebImageManager::CacheType,
                        bool) {
            auto self = weak.lock();
            // A late picture of an account no longer waiting is dropped.
            if (!self || image.isNull() || self->account_ != waiting.lock()) return;
            // The longer side becomes 64 and the proportions stay: 128 x 64 gives 64 x 32.
            self->avatar_->setPixmap(
                QPixmap::fromImage(image).scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        });
}

void KQTokenRefreshPanel::refresh() {
    // Returns without a result; the outcome arrives through shouldAddAccountWithAccessToken,
    // willVerifyAccessToken and finishedVerifingAccessToken. Without a delegate nothing happens.
    if (auto *delegate = PUIApplicationDelegate::currentDelegate())
        delegate->startOAuthSessionWithResponder(
            std::static_pointer_cast<KQTokenRefreshPanel>(shared_from_this()));
}

void KQTokenRefreshPanel::endWithCode(int code) {
    // Does nothing when the panel is not a sheet of any window.
    if (auto parent = sheetParent()) parent->endSheet(sheetWindow(), code);
}

void KQTokenRefreshPanel::removeAccount() {
    // The sign-in session is ended before its account is removed. With account_ reset,
    // shouldAddAccountWithAccessToken turns down every user from then on.
    if (auto *delegate = PUIApplicationDelegate::currentDelegate()) delegate->endOAuthSession();
    if (account_) Pliro::sharedPliro()->removeAccount(account_);
    account_.reset();
    endWithCode(kRemovedAccount);
}

// Only the path and fragment are set here; the host comes from the current service settings.
QUrl KQTokenRefreshPanel::helpURL() {
    QUrl url = foundation::ServiceSettings::current()->developerSiteURL();
    url.setPath(QStringLiteral("/wiki/Oauth2"));
    url.setFragment(QStringLiteral(".E8.BF.87.E6.9C.9F.E6.97.B6.E9.97.B4"), QUrl::StrictMode);
    return url;
}

void KQTokenRefreshPanel::viewHelp() {
    KQEventHandler::openURL(helpURL().toString(QUrl::FullyEncoded));
}

// Accepts only the user whose sign-in is being renewed: when 42 is waiting and 43 signs in, the
// alert appears and the answer is false. Without an account or its user everybody is refused.
bool KQTokenRefreshPanel::shouldAddAccountWithAccessToken(const QString &, uint64_t userID) {
    const auto user = account_ ? account_->user() : nullptr;
    if (user && user->userID() == userID) return true;
    // A sheet on the panel it answers: its end gives the keys back to the panel.
    auto alert =
        toolkit::Alert::create(foundation::localized("Wrong Account"), foundation::localized("OK"), QString(),
                               foundation::localized("Please sign in the account waiting for renew."));
    // A weak reference, so it does not keep the alert alive; shownAlert reads it.
    alert_ = alert;
    alert->beginSheetModalForWindow(sheetWindow(), std::nullopt, {});
    return false;
}

void KQTokenRefreshPanel::willVerifyAccessToken(const QString &, uint64_t) {
    // Both buttons are off until the verification ends, so neither a second sign-in nor a removal
    // can cut in; Help stays usable.
    spinner_->startAnimating();
    removeButton_->setEnabled(false);
    refreshButton_->setEnabled(false);
}

void KQTokenRefreshPanel::finishedVerifingAccessToken(const QString &, uint64_t,
                                                      const std::shared_ptr<PliroRequestError> &error) {
    // Undoes willVerifyAccessToken on success and failure alike, before the sheet may end, so the
    // panel is never left with dead buttons.
    removeButton_->setEnabled(true);
    refreshButton_->setEnabled(true);
    spinner_->stopAnimating();
    if (!error) endWithCode(kSignedIn);
}

QWidget *KQTokenRefreshPanel::windowForOAuthModalAlert() {
    return widget();
}

std::shared_ptr<toolkit::Alert> KQTokenRefreshPanel::shownAlert() const {
    // Null both when the alert is gone and when it exists but no longer shows.
    auto alert = alert_.lock();
    return alert && alert->isShowing() ? alert : nullptr;
}
