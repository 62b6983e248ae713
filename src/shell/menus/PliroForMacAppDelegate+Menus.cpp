// The menu side of the application delegate: the application-wide commands and
// their validation, the preferences and about windows, the go-to-user sheet,
// the token-refresh panel, the feedback mail and the full-screen bracket.

#include "PliroForMacAppDelegate.h"

#include "HostView.h"
#include "KQEventHandler.h"
#include "KQLargeImageCache.h"
#include "KQNotificationManager.h"
#include "KQTokenRefreshPanel.h"
#include "KQWebImageManager.h"
#include "LocalAutocompleteDB.h"
#include "LocalizedStrings.h"
#include "PMAboutWindowController.h"
#include "PMAccountPreferencesController.h"
#include "PMAdvancedPreferencesController.h"
#include "PMAppVersionManager.h"
#include "PMColumnViewController.h"
#include "PMFiltersPreferencesController.h"
#include "PMGeneralPreferencesController.h"
#include "PMGoToUserSheet.h"
#include "PMMainMenu.h"
#include "PMNotificationPreferencesController.h"
#include "PMPreferencesWindowController.h"
#include "PMRootViewController.h"
#include "PUIDialogSheet.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroAutocompleteResultItem.h"
#include "PliroForMacApp.h"
#include "PliroMac2Window.h"
#include "PliroSystemVersion.h"
#include "ServiceSettings.h"
#include "TextUtils.h"
#include "UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QSysInfo>

namespace {

// The names this delegate answers to. Each needs a branch in performAction() too: a name listed
// only here would be claimed and then do nothing, and one handled only there would be denied by
// respondsToAction().
const char *const kDelegateActions[] = {
    "showPreferenceWindow",
    "openAboutWindow",
    "beginGoToUserSheet",
    "refreshAllAccounts",
    "emptyCache",
    "viewPliroHelpOnWeb",
    "feedback",
    "gotoAppWebsite",
    "authorsProfile",
    "donateAuthor",
    "updateMenuItemBehavior",
    "toggleMainWindow",
    "compose",
    "newDirectMessage",
    "terminate",
    "performClose",
};

} // namespace

bool PliroForMacAppDelegate::respondsToAction(const QString &action) const {
    return std::any_of(std::begin(kDelegateActions), std::end(kDelegateActions),
                       [&](const char *a) { return action == QLatin1String(a); });
}

// Runs the command whose name matches exactly, case included; an unknown name falls through
// without effect. Only updateMenuItemBehavior looks at the sender, whose data holds the chosen
// index, with 0 used when there is no sender.
void PliroForMacAppDelegate::performAction(const QString &action, QAction *sender) {
    if (action == QLatin1String("showPreferenceWindow")) return showPreferenceWindow();
    if (action == QLatin1String("openAboutWindow")) return openAboutWindow();
    if (action == QLatin1String("beginGoToUserSheet")) return beginGoToUserSheet();
    if (action == QLatin1String("refreshAllAccounts")) return refreshAllAccounts();
    if (action == QLatin1String("emptyCache")) return emptyCache();
    if (action == QLatin1String("viewPliroHelpOnWeb")) return viewPliroHelpOnWeb();
    if (action == QLatin1String("feedback")) return feedback();
    if (action == QLatin1String("gotoAppWebsite")) return gotoAppWebsite();
    if (action == QLatin1String("authorsProfile")) return authorsProfile();
    if (action == QLatin1String("donateAuthor")) return donateAuthor();
    if (action == QLatin1String("updateMenuItemBehavior"))
        return updateMenuItemBehavior(sender ? sender->data().toLongLong() : 0);
    if (action == QLatin1String("toggleMainWindow")) return toggleMainWindow();
    if (action == QLatin1String("compose")) return compose();
    if (action == QLatin1String("newDirectMessage")) return newDirectMessage();
    if (action == QLatin1String("terminate"))
        if (auto *app = PliroForMacApp::current()) app->terminate();
    if (action == QLatin1String("performClose"))
        if (QWidget *window = closableWidgetWindow()) window->close();
}

// Gives the preferences or about window only while it is the active one, so the close command
// cannot shut either of them from behind another window. Both performAction() and
// validateMenuItem() ask here, which keeps the enabled state and the effect in step.
QWidget *PliroForMacAppDelegate::closableWidgetWindow() const {
    // Toolkit windows answer the close command themselves; these two are plain widgets.
    QWidget *active = QApplication::activeWindow();
    if (!active) return nullptr;
    if (preferencesWindowController_ && active == preferencesWindowController_->window()) return active;
    if (aboutWindowController_ && active == aboutWindowController_->window()) return active;
    return nullptr;
}

bool PliroForMacAppDelegate::validateMenuItem(QAction &item) const {
    if (!isUserLogined()) return false;
    const QString action = item.objectName();
    if (action == QLatin1String("terminate")) return true;
    if (action == QLatin1String("performClose")) return closableWidgetWindow() != nullptr;
    // Refused while a sheet is up on the main window. With no main window there is no sheet to
    // respect, and the item stays enabled.
    if (action == QLatin1String("toggleMainWindow")) return !(window_ && window_->presentingSheet());
    // The root view controller runs it, and decides.
    if (action == QLatin1String("newDirectMessage"))
        return rootViewController_ && rootViewController_->validateMenuItem(item);
    return true;
}

// --- the preferences and about windows ----------------------------------------------------------

std::shared_ptr<PUIPreferencesWindowController> PliroForMacAppDelegate::preferencesWindowController() {
    return preferencesWindow();
}

// Made on first use and then kept, so later calls get the same window and panes. The order of the
// panes matters: showPreferenceWindow() opens index 0, the general pane, and
// startSuperpowerAuthorizationForAccount() opens index 1, the accounts pane.
std::shared_ptr<PMPreferencesWindowController> PliroForMacAppDelegate::preferencesWindow() {
    if (!preferencesWindowController_) {
        std::vector<std::shared_ptr<PMPreferencePane>> panes = {
            PMGeneralPreferencesController::create(), PMAccountPreferencesController::create(),
            PMFiltersPreferencesController::create(), PMNotificationPreferencesController::create(),
            PMAdvancedPreferencesController::create()};
        preferencesWindowController_ = std::make_shared<PMPreferencesWindowController>(
            std::move(panes), foundation::localized("Preferences"));
    }
    return preferencesWindowController_;
}

void PliroForMacAppDelegate::showPreferenceWindow() {
    auto prefs = preferencesWindow();
    // A window already up keeps its pane.
    if (!prefs->isVisible()) prefs->selectPaneAtIndex(0);
    prefs->showWindow();
}

void PliroForMacAppDelegate::startSuperpowerAuthorizationForAccount(
    const std::shared_ptr<PliroAccount> &account) {
    // Nothing opens for a missing account or one that is already authorized.
    if (!account || account->superpowerAuthorized()) return;
    auto prefs = preferencesWindow();
    prefs->selectPaneAtIndex(1);
    prefs->showWindow();
    // The pane is found by its type, since the window hands out its panes as a general list. The
    // search ends at the first account pane, whether or not the account could be selected there.
    for (const auto &pane : prefs->viewControllers()) {
        auto accountPane = std::dynamic_pointer_cast<PMAccountPreferencesController>(pane);
        if (!accountPane) continue;
        // Pressed only on that account's row: otherwise the button would act on
        // whatever row was selected before.
        if (accountPane->selectAccount(account)) accountPane->superpowerButtonPressed();
        return;
    }
}

void PliroForMacAppDelegate::openAboutWindow() {
    if (!aboutWindowController_) aboutWindowController_ = std::make_shared<PMAboutWindowController>();
    aboutWindowController_->showWindow();
}

std::shared_ptr<PMTokenRefreshSheet> PliroForMacAppDelegate::tokenRefreshPanel() {
    if (!tokenRefreshPanel_) tokenRefreshPanel_ = KQTokenRefreshPanel::create();
    return tokenRefreshPanel_;
}

// --- go to user -------------------------------------------------------------------------------

void PliroForMacAppDelegate::beginGoToUserSheet() {
    if (!window_) return;
    QStringList names;
    // The list only helps with completion. Without a database or results it stays empty and the
    // sheet still opens for a name typed by hand; entries without text are left out.
    if (auto db = LocalAutocompleteDB::sharedAutocompleteDB())
        if (auto results = db->defaultResultsForType(1))
            for (const auto &item : *results)
                if (item && !item->autocompleteText().isEmpty()) names << item->autocompleteText();
    if (!gotoUserPanel_) gotoUserPanel_ = std::make_unique<PMGoToUserSheet>();
    // Has to come before reset(), which would clear what the person is typing in a sheet that is
    // already open.
    if (gotoUserPanel_->isVisible()) return;
    gotoUserPanel_->reset(names);
    // The sheet may end after the delegate has gone; the weak pointer then turns the callback into
    // nothing.
    std::weak_ptr<PliroForMacAppDelegate> weak =
        std::static_pointer_cast<PliroForMacAppDelegate>(shared_from_this());
    PUIDialogSheet::begin(*gotoUserPanel_, window_->widget(), [weak](int code) {
        if (auto d = weak.lock()) d->gotoUserSheetDidEnd(code);
    });
}

// Receives the code the sheet ended with, 1 for Go and 0 for Cancel, and hides the sheet in both
// cases. The name is trimmed, so " anna " looks up "anna". A name of spaces alone enables the Go
// button but is dropped here.
void PliroForMacAppDelegate::gotoUserSheetDidEnd(int returnCode) {
    if (!gotoUserPanel_) return;
    const QString name = gotoUserPanel_->typedName().trimmed();
    gotoUserPanel_->hide();
    if (returnCode != 1 || name.isEmpty() || !rootViewController_) return;
    if (auto column = rootViewController_->firstColumn())
        column->pushUserViewControllerWithUsername(name, selectedAccount());
}

// --- simple actions -------------------------------------------------------------------------------

void PliroForMacAppDelegate::refreshAllAccounts() {
    for (const auto &account : Pliro::sharedPliro()->accounts())
        account->refreshTimelines();
}

void PliroForMacAppDelegate::emptyCache() {
    // Two separate caches hold images, and each has a part in memory and a part on disk. All four
    // are cleared, as a part left over could still supply old images.
    if (auto cache = KQWebImageManager::sharedManager()->imageCache()) {
        cache->clearMemory();
        cache->clearDisk();
    }
    auto large = KQLargeImageCache::sharedImageCache();
    large->clearMemory();
    large->clearDisk();
}

void PliroForMacAppDelegate::viewPliroHelpOnWeb() {
    KQEventHandler::openURL(foundation::ServiceSettings::current()->helpPageURL().toString(), false);
}

// Builds a mailto link with the subject and body already filled in. It only returns the link, and
// feedback() opens it.
QUrl PliroForMacAppDelegate::feedbackMailURL() {
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) version = QStringLiteral("1.0");
    const QString build = QString::number(PMAppVersionManager::currentBuild());
    // The three values go into one arg() call, which replaces all markers in a single pass, so a
    // percent sign inside a system name is not taken for a marker.
    const QString system =
        QStringLiteral("%1 (%2 %3)")
            .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), PliroSystemVersion::text());
    const QString subject = foundation::localized("PliroX Bug Report");
    QString body = foundation::localized(
        "Hi, I'm using PliroX %@(%@ installed from %@) and OSX %@. \n\n The problem is:\n");
    // Each round fills the first "%@" still left, so the values must stand in the order of the
    // text: version 1.0 and build 200 give "PliroX 1.0(200 installed from Website)". A translation
    // has to keep that order, and one with fewer markers leaves the last values out.
    for (const QString &value : {version, build, foundation::localized("Website"), system})
        if (const auto at = body.indexOf(QLatin1String("%@")); at >= 0) body.replace(at, 2, value);
    // Subject and body are encoded one by one, so an "&" in either cannot start a new field. The
    // link below takes the finished query in strict mode, without Qt trying to correct it.
    const QByteArray query =
        "subject=" + foundation::formEncode(subject) + "&body=" + foundation::formEncode(body);
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(foundation::ServiceSettings::current()->feedbackAddress());
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

void PliroForMacAppDelegate::feedback() {
    // The link opener takes web links only; a mail link goes to the desktop.
    QDesktopServices::openUrl(feedbackMailURL());
}

void PliroForMacAppDelegate::gotoAppWebsite() {
    QDesktopServices::openUrl(foundation::ServiceSettings::current()->companionWebServiceURL());
}

void PliroForMacAppDelegate::authorsProfile() {
    // Straight to the scheme dispatcher: no round through the desktop.
    const QString name = foundation::ServiceSettings::current()->makerScreenName();
    // The name is encoded so that a character such as "&" stays part of it instead of ending the
    // parameter.
    handleURLScheme(QStringLiteral("pliromac://user?name=") +
                    QString::fromLatin1(foundation::formEncode(name)));
}

void PliroForMacAppDelegate::donateAuthor() {
    QDesktopServices::openUrl(foundation::ServiceSettings::current()->donationPageURL());
}

// Stores the index under the notification manager's key, then has the manager and the delegate's
// notifications update. The index is not checked here; it arrives from performAction() as the menu
// item carried it.
void PliroForMacAppDelegate::updateMenuItemBehavior(int64_t index) {
    foundation::UserDefaults::standard().setInteger(index, KQNotificationManager::kMenuItemBehaviorKey);
    KQNotificationManager::sharedNotificationManager().updateBehavior();
    updateNotifications();
}

// --- installation -------------------------------------------------------------------------------------

void PliroForMacAppDelegate::installKeyEquivalents() {
    // The function holds no menu or bar of its own. It asks for the shared menu at each key press,
    // so it goes on working after the bar has been built again for another window.
    toolkit::HostView::setKeyEquivalentFallback(
        [](const QKeySequence &keys) { return PMMainMenu::shared().performKeyEquivalent(keys); });
}

void PliroForMacAppDelegate::installMainWindowMenus() {
    // Needs the main window to exist and does nothing before that. Each call adds four more
    // observers, so one call per window is enough.
    if (!window_) return;
    installKeyEquivalents();
    PMMainMenu::shared().attachToWindow(window_->widget());
    std::weak_ptr<PliroForMacAppDelegate> weak =
        std::static_pointer_cast<PliroForMacAppDelegate>(shared_from_this());
    auto &center = foundation::NotificationCenter::defaultCenter();
    // One observer for each of the four steps, limited to notifications from this window. The name
    // is captured by value because the loop variable is gone by the time a notification arrives.
    // The returned handles are kept in observers_.
    for (const QString &name :
         {toolkit::Window::WillEnterFullScreenNotification, toolkit::Window::DidEnterFullScreenNotification,
          toolkit::Window::WillExitFullScreenNotification, toolkit::Window::DidExitFullScreenNotification})
        observers_.push_back(
            center.addObserver(name, window_, [weak, name](const foundation::Notification &) {
                if (auto d = weak.lock()) d->mainWindowFullScreenChanged(name);
            }));
}

void PliroForMacAppDelegate::mainWindowFullScreenChanged(const QString &name) {
    // The window can lose its host view or be gone when a notification comes in, so both are
    // tested.
    if (!window_ || !window_->hostView()) return;
    // The two "will" notifications open the bracket and the two "did" ones close it. Entering full
    // screen therefore sets live resize to true at WillEnter and back to false at DidEnter, and
    // leaving does the same. A notification added to the list in installMainWindowMenus() would
    // count as a closing one unless it is named here.
    const bool begins = name == toolkit::Window::WillEnterFullScreenNotification ||
                        name == toolkit::Window::WillExitFullScreenNotification;
    window_->hostView()->setInLiveResize(begins);
}
