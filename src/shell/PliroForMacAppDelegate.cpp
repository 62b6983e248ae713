/*
 * Drives the program between launch and end: launch sets up accounts, observers, shortcuts and
 * URLs, and the main window is built on the first showMainWindow() with an account. Scheme URLs
 * and clicked notifications that arrive earlier are queued and sent on once its columns exist. A
 * browser sign-in is a small state machine over oauthResponder_, oauthState_ and oauthVerifing_,
 * running from startOAuthSessionWithResponder() through handleURLScheme() to endOAuthSession().
 * Expired tokens get one sheet at a time. Delayed callbacks hold the delegate weakly through
 * shared_from_this(), so a shared_ptr has to own it.
 */
#include "PliroForMacAppDelegate.h"
#include "PliroEmoticonManager.h"

#include "Alert.h"
#include "Clock.h"
#include "Dispatch.h"
#include "DocumentController.h"
#include "GlobalHotKeys.h"
#include "HostView.h"
#include "ImageCache.h"
#include "KQComposeWindowController.h"
#include "KQLargeImageCache.h"
#include "KQLoginWindow.h"
#include "KQNotificationManager.h"
#include "KQTokenRefreshPanel.h"
#include "KQWebImageManager.h"
#include "KeyedArchiver.h"
#include "LocalizedStrings.h"
#include "Log.h"
#include "PMAboutWindowController.h"
#include "PMAppVersionManager.h"
#include "PMComposition.h"
#include "PMDesktopBrowserOpener.h"
#include "PMGenerateTokenCipherKey.h"
#include "PMGoToUserSheet.h"
#include "PMOAuthResponder.h"
#include "PMPreferencesWindowController.h"
#include "PMRootViewController.h"
#include "PMSchemeManager.h"
#include "PMTokenRefreshSheet.h"
#include "PMUserPreferences.h"
#include "Pliro.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroCallback.h"
#include "PliroComment.h"
#include "PliroCommentMentionsStream.h"
#include "PliroCommentsToMeStream.h"
#include "PliroCrashReporter.h"
#include "PliroCryptographer.h"
#include "PliroDirectMessagesConversationManager.h"
#include "PliroForMacApp.h"
#include "PliroMac2Window.h"
#include "PliroMentionsStream.h"
#include "PliroRequestError.h"
#include "PliroStatus.h"
#include "PliroUser.h"
#include "PliroUserNotificationCenter.h"
#include "ServiceSettings.h"
#include "TextUtils.h"
#include "UserDefaults.h"

#include "UserNotification.h"
#include "UserNotificationCenter.h"
#include "Window.h"
#include <QGuiApplication>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QRandomGenerator>
#include <QTimer>

const QString PliroApplicationWillTerminateNotification =
    QStringLiteral("PliroApplicationWillTerminateNotification");

const QString PliroForMacAppDelegate::kDiskImageLastCleanKey = QStringLiteral("disk-image-last-clean");

namespace {

// What follows this prefix is taken as the raw query of the sign-in answer; handleURLScheme()
// tests for it before the general dispatch, so such a URL does not reach PMSchemeManager.
const QString kDonePrefix = QStringLiteral("pliromac://done?");

// A fresh sign-in state: 128 bits as 32 hexadecimal digits.
QString newState() {
    // Four 32-bit numbers from the system's random source give eight digits each. The zero padding
    // keeps the length fixed: 0x1a2b becomes "00001a2b".
    QString state;
    for (int i = 0; i < 4; ++i)
        state += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return state;
}

// Ctrl+Q ends the program until the application menus offer Quit.
class QuitShortcutFilter : public QObject {
public:
    // Installed on the application object, so it sees a key press before the widget it is meant
    // for. Returning true swallows the key; other events pass through unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The explicit Ctrl+Q test covers a desktop whose platform theme binds no key or a
            // different one to Quit.
            if ((key->matches(QKeySequence::Quit) ||
                 (key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier)) &&
                !focusWidgetTakes(*key)) {
                // Edited compositions are asked first; a Cancel keeps the program running.
                if (auto *app = PliroForMacApp::current()) app->terminate();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // A widget that asks for the key itself (an armed shortcut recorder records Ctrl+Q),
    // as Qt asks before any shortcut.
    static bool focusWidgetTakes(const QKeyEvent &key) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus) return false;
        // The probe passes through this same filter, but as a ShortcutOverride and not a KeyPress,
        // so it does not recurse.
        QKeyEvent probe(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text());
        // Events start out accepted. Without this reset a widget that pays no attention to the
        // probe would seem to claim the key, and Ctrl+Q would stop working whenever something has
        // the focus.
        probe.ignore();
        QCoreApplication::sendEvent(focus, &probe);
        return probe.isAccepted();
    }
};

} // namespace

// A null opener selects the desktop's own; a given one takes over opening the sign-in page.
PliroForMacAppDelegate::PliroForMacAppDelegate(std::shared_ptr<PMBrowserOpener> browserOpener)
    : crashReporter_(std::make_shared<PliroCrashReporter>()),
      browserOpener_(browserOpener ? std::move(browserOpener) : std::make_shared<PMDesktopBrowserOpener>()) {}

// The current delegate is cleared only when it is this one, so a delegate installed later stays in
// place. The filter is taken off the application before its owner frees it, provided the
// application still exists.
PliroForMacAppDelegate::~PliroForMacAppDelegate() {
    if (PUIApplicationDelegate::currentDelegate() == this)
        PUIApplicationDelegate::setCurrentDelegate(nullptr);
    if (quitFilter_ && qApp) qApp->removeEventFilter(quitFilter_.get());
}

// Null also when the current delegate is of another class.
PliroForMacAppDelegate *PliroForMacAppDelegate::currentDelegate() {
    return dynamic_cast<PliroForMacAppDelegate *>(PUIApplicationDelegate::currentDelegate());
}

bool PliroForMacAppDelegate::isUserLogined() {
    return !Pliro::sharedPliro()->accounts().empty();
}

// --- launch ---------------------------------------------------------------------------

void PliroForMacAppDelegate::applicationWillFinishLaunching(const QStringList &urls) {
    // Held back until applicationDidFinishLaunching(), where the accounts and observers are set up
    // before the URLs are handled.
    launchURLs_ = urls;
}

// Runs once the event loop turns. The order matters: document class, keychain service and key
// generator come before the accounts are asked for, the observers before the launch URLs, and the
// main window last, from the crash reporter's callback.
void PliroForMacAppDelegate::applicationDidFinishLaunching() {
    auto self = std::static_pointer_cast<PliroForMacAppDelegate>(shared_from_this());
    std::weak_ptr<PliroForMacAppDelegate> weak = self;
    const auto settings = foundation::ServiceSettings::current();
    // First the shared document controller, whose untitled documents are compositions.
    toolkit::DocumentController::sharedDocumentController();
    PMComposition::registerAsDefaultDocumentClass();
    // Replies typed into a notification can be sent now.
    PliroUserNotificationCenter::setDirectReplyAvailable(true);
    Pliro::setGlobalKeychainService(settings->bundleIdentifier());
    PliroCryptographer::sharedCryptographer().setKeyGeneration(PMGenerateTokenCipherKey);
    // Without an account the sign-in window opens now, and the later showMainWindow() calls return
    // without doing anything until there is one.
    if (Pliro::sharedPliro()->accounts().empty()) setShouldLogin();
    // The crash reporter offers the last crash's report at the end and then hands back.
    crashReporter_->setCompanionWebServiceURL(settings->companionWebServiceURL());
    crashReporter_->setCompanyName(settings->companyName());
    PMAppVersionManager::defaultManager().configure();
    // Option 0 keeps thumbnails in memory; any other value turns the memory cache off.
    if (auto cache = KQWebImageManager::sharedManager()->imageCache())
        cache->setShouldCacheImagesInMemory(PMUserPreferences::sharedPreferences()->thumbnailCacheOption() ==
                                            0);
    // The catalogue and the cache trimming wait so that they do not compete with the launch. The
    // weak pointer makes the timer harmless when the delegate is gone by then.
    foundation::dispatch::after(kWarmUpDelay, [weak] {
        if (auto d = weak.lock()) {
            d->warmUpEmoticonCatalogue();
            d->cleanUpCache();
        }
    });

    auto &center = foundation::NotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver(PliroAccessTokenExpriedNotification, nullptr,
                                            [weak](const foundation::Notification &) {
                                                if (auto d = weak.lock()) d->tokenExpiredNotification();
                                            }));
    observers_.push_back(center.addObserver(PliroAccountSetDidChangeNotification, nullptr,
                                            [weak](const foundation::Notification &) {
                                                if (auto d = weak.lock()) d->accountSetChanged();
                                            }));
    observers_.push_back(center.addObserver(PliroUserNotificationCenterActivatedNotificationNotification,
                                            nullptr, [weak](const foundation::Notification &n) {
                                                if (auto d = weak.lock())
                                                    d->userNotificationActivatedNotification(n);
                                            }));
    // No desktop starts a program from a notification: the launch carries none.
    restoreGlobalHotKey();
    // No update framework: the application menu gets no "Check for Updates".
    installQuitShortcut();
    installKeyEquivalents();

    // Taken out of the member before handling, so the launch URLs are handled once. Ordinary
    // scheme URLs end up in PMSchemeManager's queue until showMainWindow() activates it.
    const QStringList urls = std::move(launchURLs_);
    launchURLs_.clear();
    for (const QString &url : urls)
        handleURLScheme(url);
    // The main window is shown from the callback and not directly, so the offer of a pending
    // report comes before it.
    crashReporter_->offerPendingReport([weak] {
        if (auto d = weak.lock()) d->showMainApplicationWindow();
    });
}

void PliroForMacAppDelegate::installQuitShortcut() {
    // A second call changes nothing: two filters would each act on the same key press.
    if (quitFilter_ || !qApp) return;
    quitFilter_ = std::make_unique<QuitShortcutFilter>();
    qApp->installEventFilter(quitFilter_.get());
}

void PliroForMacAppDelegate::applicationDidBecomeActive() {
    std::weak_ptr<PliroForMacAppDelegate> weak =
        std::static_pointer_cast<PliroForMacAppDelegate>(shared_from_this());
    // Posted to the main queue instead of done at once, so that the active window is looked up
    // after the current event has been dealt with.
    foundation::dispatch::mainAsync([weak] {
        auto d = weak.lock();
        if (!d) return;
        QWidget *key = QApplication::activeWindow();
        // The main window comes forward when no window is active or when it is the active one
        // itself. A click on a compose window, for example, leaves it where it is.
        if (!key || (d->window_ && key == d->window_->widget())) d->showMainWindow();
    });
}

bool PliroForMacAppDelegate::applicationShouldHandleReopen() {
    // Does nothing without an account, which is why the sign-in window is handled separately
    // below.
    showMainWindow();
    // Without an account the sign-in window is what comes front.
    if (!isUserLogined() && loginWindowController_) loginWindowController_->showWindow();
    return true;
}

void PliroForMacAppDelegate::handleInstanceRecords(const QStringList &records) {
    // The records a second start handed over: the word "activate" brings the program forward, and
    // any other text is treated as a URL. They are handled in the order they came.
    for (const QString &record : records) {
        if (record == QLatin1String("activate"))
            applicationShouldHandleReopen();
        else
            handleURLScheme(record);
    }
}

void PliroForMacAppDelegate::applicationWillTerminate() {
    // A repeated call must not save again: the accounts have been shut down by then.
    if (terminated_) return;
    terminated_ = true;
    // The observers hear of the end first, while accounts and windows still work. The state is
    // saved before shutdown(), and the defaults are synchronized last so that values written by
    // the earlier steps are included.
    foundation::NotificationCenter::defaultCenter().post(PliroApplicationWillTerminateNotification);
    saveState();
    Pliro::sharedPliro()->shutdown();
    foundation::UserDefaults::standard().synchronize();
}

// --- the main window ------------------------------------------------------------------

void PliroForMacAppDelegate::showMainWindow() {
    // The one place that builds the main window. Later calls skip the building and bring the same
    // window forward, then activate the scheme manager (which acts once) and replay what is
    // waiting.
    if (!isUserLogined()) return;
    // The root view controller's first appearance comes back here through reopen:
    // the columns must exist before waiting URLs go out.
    if (creatingMainWindow_) return;
    if (!window_) {
        // Covers the whole block: a nested call returns at the check above and leaves the
        // activation and the replay to this outer call.
        creatingMainWindow_ = true;
        window_ = PliroMac2Window::create();
        std::weak_ptr<PliroMac2Window> weakWindow = window_;
        // A sheet that names its own rectangle is hung from it.
        window_->setSheetPositioner([](toolkit::Window &, toolkit::Window &sheet,
                                       const foundation::Rect &proposed) {
            if (auto r =
                    sheet.attachmentAs<foundation::Box<foundation::Rect>>(toolkit::kWindowSheetPositionRect))
                return r->value();
            return proposed;
        });
        installMainWindowMenus();
        rootViewController_ = makeRootViewController();
        // A null root leaves an empty window; compose calls then do nothing and waiting
        // activations stay queued, as replayPendingActivations() needs the root.
        if (rootViewController_) {
            window_->setRootView(rootViewController_->view());
            rootViewController_->viewDidAppear(false);
            rootViewController_->restoreSnappingControllers();
        }
        creatingMainWindow_ = false;
    }
    window_->makeKeyAndOrderFront();
    window_->showIfHidden();
    // Comes after the block above, so a handler called for a waiting URL finds the restored
    // columns.
    PMSchemeManager::sharedManager().activate();
    replayPendingActivations();
}

std::shared_ptr<PMRootViewController> PliroForMacAppDelegate::makeRootViewController() {
    return PMRootViewController::create();
}

std::shared_ptr<toolkit::Window> PliroForMacAppDelegate::mainWindow() const {
    return window_;
}

std::shared_ptr<PliroAccount> PliroForMacAppDelegate::selectedAccount() const {
    // Null until the main window has been built, even when accounts exist.
    return rootViewController_ ? rootViewController_->selectedAccount() : nullptr;
}

void PliroForMacAppDelegate::toggleMainWindow() {
    // The order of the tests decides. A window with auto-hide on is brought out, one showing
    // through hovering is hidden again, and for an ordinary window visibility decides between
    // showing it and closing it.
    if (window_ && window_->hasAutoHide()) {
        window_->showIfHidden();
        return;
    }
    if (window_ && window_->showingWithHover()) {
        window_->hideIfNeeded();
        return;
    }
    if (!window_ || !window_->isVisible())
        showMainWindow();
    else
        window_->performClose();
}

void PliroForMacAppDelegate::setShouldLogin() {
    // The main window is closed but kept in window_, so it is not built anew later. The sign-in
    // window, too, is made once and shown again on later calls.
    if (window_) window_->close();
    if (!loginWindowController_) loginWindowController_ = KQLoginWindow::create(*this);
    loginWindowController_->showWindow();
}

void PliroForMacAppDelegate::endAllSheets() {
    // Toolkit windows end their sheets; dialogs hung on a window (alerts) are dismissed.
    std::vector<std::weak_ptr<toolkit::Window>> windows;
    // Both lists are filled before anything is ended, because ending a sheet can close or delete
    // other top-level widgets. The weak pointers and QPointers let the loops below skip those that
    // went meanwhile.
    std::vector<QPointer<QDialog>> dialogs;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // Toolkit windows are recognized by the host view directly below the top-level widget; one
        // nested deeper does not count.
        if (auto *host = widget->findChild<toolkit::HostView *>(QString(), Qt::FindDirectChildrenOnly))
            if (auto w = host->window()) windows.push_back(w);
        if (auto *dialog = qobject_cast<QDialog *>(widget))
            if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal)
                dialogs.emplace_back(dialog);
    }
    for (const auto &weak : windows)
        if (auto w = weak.lock())
            if (auto sheet = w->attachedSheet()) w->endSheet(sheet);
    for (const auto &dialog : dialogs)
        if (dialog) dialog->reject();
}

// --- status item and badge ------------------------------------------------------------

int PliroForMacAppDelegate::statusItemStateForAccounts() {
    // Answers 0 when nothing fresh applies to the status item, 2 when an account has fresh
    // comments, direct messages or mentions or new followers, and 1 when the freshness is of
    // another kind. One such account is enough for 2.
    const auto &pliro = Pliro::sharedPliro();
    if (!pliro->hasFreshAnythingApplicableToStatusItem()) return 0;
    for (const auto &account : pliro->accounts())
        if (account->hasFreshComments() || account->hasFreshDirectMessages() || account->hasFreshMentions() ||
            account->hasNewFollowers())
            return 2;
    return 1;
}

void PliroForMacAppDelegate::updateNotifications() {
    auto &manager = KQNotificationManager::sharedNotificationManager();
    manager.setStatusItemState(statusItemStateForAccounts());
    manager.updateDockUnreadCount();
}

void PliroForMacAppDelegate::updateDockUnreadCount() {
    KQNotificationManager::sharedNotificationManager().updateDockUnreadCount();
}

// --- compose entries ------------------------------------------------------------------

void PliroForMacAppDelegate::composeWithType(int type, const QString &initialContent) {
    // Types 0 and 3 open a window, placed by the root view controller beside the
    // first column; without a main window nothing opens.
    if (type != 0 && type != 3) return;
    if (rootViewController_) rootViewController_->composeWithType(type, initialContent, nullptr);
}

void PliroForMacAppDelegate::compose() {
    composeWithType(0, QString());
}

void PliroForMacAppDelegate::newDirectMessage() {
    if (rootViewController_) rootViewController_->newDirectMessage();
}

// --- steps ----------------------------------------------------------------------------

void PliroForMacAppDelegate::saveState() {
    // The columns are written while the root view controller is still alive and complete.
    if (rootViewController_) rootViewController_->prepareColumnsForTermination();
    // A full-screen frame is not stored, as it would replace the window's normal size and
    // position.
    if (window_ && !window_->isFullScreen()) window_->updateAutoSavedFrame();
}

void PliroForMacAppDelegate::cleanUpCache() {
    auto &defaults = foundation::UserDefaults::standard();
    // A value of 0 means that no cleaning was recorded yet, which makes it due. With an interval
    // of 500 and a last time of 1000, a call at 1400 returns, one at 1600 cleans, and so does one
    // at 900.
    const double last = defaults.doubleForKey(kDiskImageLastCleanKey);
    const double now = foundation::Clock::timeIntervalSinceReferenceDate();
    // A time in the future (a clock set back) counts as due too.
    if (last != 0 && last >= now - kCacheCleanInterval && last <= now) return;
    // The time is stored only once both caches were trimmed.
    auto remaining = std::make_shared<int>(2);
    // Called once for each cache, taking the counter from 2 to 1 to 0. The time stored is that of
    // the start, not of the second cache's end.
    const auto trimmed = [remaining, now] {
        if (--*remaining == 0) foundation::UserDefaults::standard().setDouble(now, kDiskImageLastCleanKey);
    };
    // Without an image cache its share is counted at once; otherwise the counter would stop at 1
    // and the time would not be stored, making the cleaning due at each launch.
    if (auto cache = KQWebImageManager::sharedManager()->imageCache())
        cache->cleanDisk(trimmed);
    else
        trimmed();
    KQLargeImageCache::sharedImageCache()->cleanDisk(trimmed);
}

void PliroForMacAppDelegate::warmUpEmoticonCatalogue() {
    // Loads the catalogue once, before the first status text needs it.
    PliroEmoticonManager::sharedManager();
}

// --- token sheets ---------------------------------------------------------------------

void PliroForMacAppDelegate::tokenExpiredNotification() {
    // A notification that comes while a sheet is up is dropped without loss: the rescan in
    // tokenRefreshDidEnd() looks through the accounts again.
    if (showingTokenExpireSheet_ || !window_) return;
    beginTokenExpiredSheet();
}

void PliroForMacAppDelegate::beginTokenExpiredSheet() {
    if (showingTokenExpireSheet_ || !window_) return;
    // Takes the first expired account and stops. With A valid and B and C expired, the sheet is
    // for B; C gets its own from the rescan after B's has ended, if B is no longer expired.
    for (const auto &account : Pliro::sharedPliro()->accounts()) {
        if (!account->tokenExpired()) continue;
        auto panel = tokenRefreshPanel();
        auto sheet = panel ? panel->sheetWindow() : nullptr;
        if (!sheet) return; // no sheet until the panel exists
        // Set before the sheet begins, so a further expiry reported meanwhile does not open a
        // second one.
        showingTokenExpireSheet_ = true;
        shownTokenSheet_ = panel;
        panel->setAccount(account);
        std::weak_ptr<PliroForMacAppDelegate> weak =
            std::static_pointer_cast<PliroForMacAppDelegate>(shared_from_this());
        window_->beginSheet(sheet, [weak](int code) {
            if (auto d = weak.lock()) d->tokenRefreshDidEnd(code);
        });
        return;
    }
}

void PliroForMacAppDelegate::tokenRefreshDidEnd(int returnCode) {
    // Removing the last account leaves nothing to show, so the program quits. If
    // accountSetChanged() has already begun a relaunch, terminate() returns at once and the
    // relaunch goes on.
    if (returnCode == PMTokenRefreshSheet::kRemovedAccount && Pliro::sharedPliro()->accounts().empty())
        if (auto *app = PliroForMacApp::current()) app->terminate();
    // The flag has to fall before the rescan, which would return at once otherwise. An account
    // that is still marked as expired gets its sheet again.
    showingTokenExpireSheet_ = false;
    shownTokenSheet_.reset();
    std::weak_ptr<PliroForMacAppDelegate> weak =
        std::static_pointer_cast<PliroForMacAppDelegate>(shared_from_this());
    foundation::dispatch::after(kTokenSheetRescanDelay, [weak] {
        if (auto d = weak.lock()) d->beginTokenExpiredSheet();
    });
}

void PliroForMacAppDelegate::expireCurrentAccount() {
    auto account = Pliro::sharedPliro()->defaultAccount();
    if (!account) return;
    // The mark comes before the post, because the observer picks the account by tokenExpired() and
    // not from the notification's sender.
    account->setTokenExpired(true);
    foundation::NotificationCenter::defaultCenter().post(PliroAccessTokenExpriedNotification, account);
}

// --- account set and activation -------------------------------------------------------

void PliroForMacAppDelegate::accountSetChanged() {
    // Only the loss of the last account matters here. The program then starts afresh instead of
    // taking down its windows and columns one by one.
    if (!Pliro::sharedPliro()->accounts().empty()) return;
    if (auto *app = PliroForMacApp::current()) app->relaunchAfterDelay(0);
}

int PliroForMacAppDelegate::activationTypeOf(const desktop::UserNotification &notification) {
    // The numbers are those userNotificationActivatedNotification() tests: 1 and 2 open a screen,
    // 3 sends a reply, and 0 does neither.
    switch (notification.activationType()) {
    case desktop::UserNotification::ActivationType::ContentsClicked:
        return 1;
    case desktop::UserNotification::ActivationType::ActionButtonClicked:
        return 2;
    case desktop::UserNotification::ActivationType::Replied:
        return 3;
    case desktop::UserNotification::ActivationType::None:
        break;
    }
    return 0;
}

void PliroForMacAppDelegate::userNotificationActivatedNotification(const foundation::Notification &posted) {
    auto n = foundation::fromVariantAs<desktop::UserNotification>(
        posted.userInfo.value(PliroUserNotificationCenterUserInfoNSUserNotificationKey));
    // Without the notification object there is neither a type to route by nor anything to take
    // away.
    if (!n) return;
    auto account = foundation::fromVariantAs<PliroAccount>(
        posted.userInfo.value(PliroUserNotificationCenterUserInfoAccountKey));
    const QVariantMap info = n->userInfo();
    // A notification of our own making (no item type) is only taken away.
    if (info.contains(PliroUserNotificationUserInfoItemTypeKey)) {
        const int itemType = info.value(PliroUserNotificationUserInfoItemTypeKey).toInt();
        const int activation = activationTypeOf(*n);
        if (activation == 1 || activation == 2) {
            // Whether an account was named is kept apart from the weak reference, since an expired
            // reference and one that was empty from the start both lock to null.
            routeActivation(PendingActivation{itemType, account, account != nullptr, info});
        } else if (activation == 3 && PliroUserNotificationCenter::supportsDirectlyReply()) {
            // A reply that names no account goes out from the selected one; if there is none
            // either, the call below drops it.
            if (!account) account = selectedAccount();
            userRepliedNotificationWithContent(
                n->response(), itemType, info.value(PliroUserNotificationUserInfoItemIDKey).toULongLong(),
                info.value(PliroUserNotificationUserInfoCommentIDKey).toULongLong(),
                info.value(PliroUserNotificationUserInfoItemUserDataKey).toByteArray(), account);
        }
    }
    // Reached for every kind of activation, including those that opened or sent nothing, so a
    // notification acted on does not stay in the desktop's list.
    if (auto center = desktop::UserNotificationCenter::defaultCenter())
        center->removeDeliveredNotification(n);
}

void PliroForMacAppDelegate::routeActivation(const PendingActivation &activation) {
    // With a root view controller the screen opens now. Otherwise the activation is queued and
    // showMainWindow() is asked to build the window, which replays the queue through this method.
    if (rootViewController_) {
        auto account = activation.account.lock();
        if (activation.hadAccount && !account) return; // the account went meanwhile
        // Reached with a null account only when the notification named none; the selected account
        // stands in for it.
        if (!account) account = rootViewController_->selectedAccount();
        rootViewController_->userActivatedNotificationWithType(activation.itemType, account,
                                                               activation.userInfo);
        return;
    }
    // Without a main window the activation waits for it; without an account it goes.
    if (!isUserLogined()) return;
    // Queued before the call below, because showMainWindow() ends by replaying the queue. If the
    // window is just being built, the inner call returns and the outer one replays.
    pendingActivations_.push_back(activation);
    showMainWindow();
}

void PliroForMacAppDelegate::replayPendingActivations() {
    // Also stops a loop: without a root view controller routeActivation() would queue the
    // activation again and call showMainWindow(), which comes back here.
    if (!rootViewController_) return;
    // Moved out first, so an activation queued while these are routed goes into a fresh list and
    // does not disturb the loop.
    const auto waiting = std::move(pendingActivations_);
    pendingActivations_.clear();
    for (const auto &activation : waiting)
        routeActivation(activation);
}

void PliroForMacAppDelegate::userRepliedNotificationWithContent(
    const QString &content, int64_t type, uint64_t itemID, uint64_t commentID, const QByteArray &userData,
    const std::shared_ptr<PliroAccount> &account) {
    // Turns a reply typed into a notification into a composition: the type decides what it answers
    // and which item is marked as read. Without an account there is nobody to send as, and the
    // text is dropped.
    if (!account) return;
    auto composition = PMComposition::create();
    composition->setText(content);
    switch (type) {
    case PliroUserNotificationCenter::StatusMention: {
        if (auto stream = account->statusMentionsStream()) stream->markStatusWithIDAsRead(itemID);
        // A status carrying nothing but its id is made up here; the reply needs no status loaded
        // from the service.
        auto status = std::make_shared<PliroStatus>();
        status->setSid(itemID);
        composition->setReplyToStatus(status);
        composition->setType(1);
        break;
    }
    case PliroUserNotificationCenter::DirectMessage:
        // The recipient comes from the archived user in the notification. If it is missing or
        // cannot be read, the composition keeps no recipient and the check near the end stops it.
        if (!userData.isEmpty())
            if (auto sender = foundation::KeyedUnarchiver::unarchive<PliroUser>(userData)) {
                composition->setDirectMessageUser(sender);
                if (auto manager = account->directMessagesManager())
                    manager->markConversationWithUserIDAsRead(sender->userID());
            }
        composition->setType(3);
        break;
    case PliroUserNotificationCenter::CommentMention:
    case PliroUserNotificationCenter::Comment: {
        // Both kinds build the same reply and differ in the stream where the comment is marked as
        // read.
        if (type == PliroUserNotificationCenter::CommentMention) {
            if (auto stream = account->commentMentionsStream()) stream->markStatusWithIDAsRead(commentID);
        } else if (auto stream = account->commentsToMeStream()) {
            stream->markStatusWithIDAsRead(commentID);
        }
        auto status = std::make_shared<PliroStatus>();
        status->setSid(itemID);
        auto comment = std::make_shared<PliroComment>();
        comment->setSid(commentID);
        // For item 100 and comment 7 the composition answers comment 7, which in turn points to
        // status 100. Both ids are needed to place the reply.
        comment->setReplyToStatus(status);
        composition->setReplyToStatus(comment);
        composition->setType(1);
        break;
    }
    default:
        return; // only these four carry a reply box
    }
    // Run after the marking above, so the status item and the badge reflect the item just read,
    // even when the message is not sent.
    updateNotifications();
    // A message without its recipient has nowhere to go.
    if (composition->type() == 3 && !composition->directMessageUser()) return;
    sendCompositionSilently(composition, account);
}

void PliroForMacAppDelegate::sendCompositionSilently(const std::shared_ptr<PMComposition> &composition,
                                                     const std::shared_ptr<PliroAccount> &account) {
    KQComposeWindowController::sendCompositionSilently(composition, account);
}

// --- browser sign-in and the scheme ---------------------------------------------------

QUrl PliroForMacAppDelegate::signInPageURL(const QString &state) {
    QUrl url = foundation::ServiceSettings::current()->companionWebServiceURL();
    QString path = url.path();
    // Avoids a double slash: "/app/" and "/app" both give "/app/_auth/new.php", and "/" gives
    // "/_auth/new.php".
    if (path.endsWith(QLatin1Char('/'))) path.chop(1);
    url.setPath(path + QStringLiteral("/_auth/new.php"));
    url.setQuery(QStringLiteral("state=") + state, QUrl::StrictMode);
    return url;
}

void PliroForMacAppDelegate::startOAuthSessionWithResponder(
    const std::shared_ptr<PMOAuthResponder> &responder) {
    // Begins a sign-in: stores who waits and a fresh state, then opens the page. The answer does
    // not come through the opener but later, as a URL in handleURLScheme().
    if (!canStartOAuthSession()) return;
    oauthResponder_ = responder;
    // Made anew for each start, so an answer carrying the state of an earlier page no longer
    // matches.
    oauthState_ = newState();
    const QUrl page = signInPageURL(oauthState_);
    std::weak_ptr<PliroForMacAppDelegate> weak =
        std::static_pointer_cast<PliroForMacAppDelegate>(shared_from_this());
    std::weak_ptr<PMOAuthResponder> weakResponder = responder;
    // The state is copied into the callback, because the member may belong to a newer sign-in by
    // the time the opener reports, even one by the same responder.
    browserOpener_->openURL(page, [weak, weakResponder, state = oauthState_, page](bool opened) {
        if (opened) return;
        foundation::log(QStringLiteral("the sign-in page cannot be opened in a browser"));
        auto d = weak.lock();
        auto r = weakResponder.lock();
        // Only the sign-in that still waits for this page hears of it.
        if (!d || !r || d->oauthVerifing_ || d->oauthState_ != state || d->oauthResponder_.lock() != r)
            return;
        r->signInPageCouldNotBeOpened(page);
    });
}

void PliroForMacAppDelegate::endOAuthSession() {
    // After this a late answer from the browser finds no responder and is dropped.
    oauthVerifing_ = false;
    oauthResponder_.reset();
    oauthState_.clear();
}

QMap<QString, QString> PliroForMacAppDelegate::queryStringToDictionary(const QString &query) {
    // The "+" is replaced after the splitting, in the values alone; keys stay as they are and
    // percent sequences are not decoded. "msg=bad+code" gives msg the value "bad code".
    QMap<QString, QString> result = PMSchemeManager::queryDictionary(query);
    for (auto it = result.begin(); it != result.end(); ++it)
        it.value().replace(QLatin1Char('+'), QLatin1Char(' '));
    return result;
}

void PliroForMacAppDelegate::handleURLScheme(const QString &text) {
    if (text.startsWith(kDonePrefix, Qt::CaseInsensitive)) {
        // The responder is held weakly: once the window that asked for the sign-in is gone, the
        // answer is ignored.
        auto responder = oauthResponder_.lock();
        // Only a sign-in that waits takes it: while verifying, a second one would start.
        if (!responder || oauthVerifing_) return;
        // "access_token=abc&uid=42&expires_in=3600" gives the token "abc", the user 42 and a
        // lifetime of 3600. A missing expires_in becomes 0, while a missing token ends the
        // handling below.
        const QMap<QString, QString> query = queryStringToDictionary(text.mid(kDonePrefix.size()));
        const QString token = query.value(QStringLiteral("access_token"));
        const int64_t uid = foundation::leadingInt64(query.value(QStringLiteral("uid")));
        const double lifetime = query.value(QStringLiteral("expires_in")).toDouble();
        if (token.isEmpty() || uid <= 0) return;
        // The page's answer must belong to this sign-in.
        if (query.contains(QStringLiteral("state"))) {
            // A wrong state leaves the session as it is, so the right answer can still arrive
            // afterwards.
            if (query.value(QStringLiteral("state")) != oauthState_) return;
        } else if (foundation::ServiceSettings::current()->signInPageEchoesState()) {
            return;
        }
        const uint64_t userID = uint64_t(uid);
        // The responder may turn the account down. The session then keeps waiting, since neither
        // the flag nor the state has changed.
        if (!responder->shouldAddAccountWithAccessToken(token, userID)) return;
        responder->willVerifyAccessToken(token, userID);
        // Set before the request starts, so a second answer arriving meanwhile is dropped, and a
        // callback that ran at once could still clear it through endOAuthSession().
        oauthVerifing_ = true;
        std::weak_ptr<PliroForMacAppDelegate> weak =
            std::static_pointer_cast<PliroForMacAppDelegate>(shared_from_this());
        Pliro::sharedPliro()->signInWithAccessToken(
            token, lifetime, userID,
            PliroCallbackForBlock(
                [weak, query](const foundation::ObjectRef &result, const foundation::ObjectRef &) {
                    if (auto d = weak.lock()) d->accessTokenSignInResponse(result, query);
                }));
        return;
    }
    // Strict parsing makes a malformed text an invalid URL, which the next check drops instead of
    // having it repaired.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(PMSchemeManager::kScheme, Qt::CaseInsensitive) != 0) return;
    PMSchemeManager::sharedManager().processURL(url);
}

void PliroForMacAppDelegate::accessTokenSignInResponse(const foundation::ObjectRef &result,
                                                       const QMap<QString, QString> &info) {
    const QString token = info.value(QStringLiteral("access_token"));
    // Negative ids are raised to 0 before the conversion; -5 would otherwise become
    // 18446744073709551611.
    const uint64_t userID =
        uint64_t(std::max<int64_t>(0, foundation::leadingInt64(info.value(QStringLiteral("uid")))));
    // Null when the result is something other than a request error; the responder takes that null
    // as success.
    auto error = std::dynamic_pointer_cast<PliroRequestError>(result);
    if (error) accessTokenSignInFailedWithError(error);
    if (auto responder = oauthResponder_.lock()) responder->finishedVerifingAccessToken(token, userID, error);
    // Comes last: the alert and the responder's call above both reach the responder through
    // oauthResponder_, which this clears.
    endOAuthSession();
}

QString PliroForMacAppDelegate::signInFailureText(const PliroRequestError &error) {
    // The codes listed here have their own texts. Any other code uses the service's text if there
    // is one, and the bare number if not: code 500 without a text gives "Signin failed, error
    // code:500" before translation.
    switch (error.code()) {
    case 0:
    case 1:
        return foundation::localized("No Internet connection.");
    case 2:
        return foundation::localized("Connection time out, please try again later.");
    case 403:
        return foundation::localized("Unauthorized. Invalid user name or password.");
    case 21332:
        return foundation::localized("Invalid authorize token");
    default:
        break;
    }
    if (!error.errorStringInChinese().isEmpty()) return error.errorStringInChinese();
    return foundation::localized("Signin failed, error code:%d")
        .replace(QStringLiteral("%d"), QString::number(error.code()));
}

void PliroForMacAppDelegate::accessTokenSignInFailedWithError(
    const std::shared_ptr<PliroRequestError> &error) {
    auto responder = oauthResponder_.lock();
    QWidget *parent = responder ? responder->windowForOAuthModalAlert() : nullptr;
    // Without a window to hang from, no alert is shown; the responder still hears of the failure
    // from accessTokenSignInResponse().
    if (!parent || !error) return;
    // A sheet on the window that waits for the sign-in, which takes the keys again after it.
    auto alert = toolkit::Alert::create(foundation::localized("Signin failed"), foundation::localized("OK"),
                                        QString(), signInFailureText(*error));
    signInAlert_ = alert;
    alert->beginSheetModalForWidget(parent, {});
}

std::shared_ptr<toolkit::Alert> PliroForMacAppDelegate::signInAlert() const {
    // The member is a weak reference, so a finished alert is not kept alive by it, and one that
    // exists but is no longer showing counts as none.
    auto alert = signInAlert_.lock();
    return alert && alert->isShowing() ? alert : nullptr;
}

// Each of these names serves twice: as the key of the stored shortcut in the defaults and as the
// name under which the hot key is registered.
const QString PliroForMacAppDelegate::kHideShowAppHotKey = QStringLiteral("PMGlobalShortcutKeyHideShowApp");
const QString PliroForMacAppDelegate::kNewPliroHotKey = QStringLiteral("PMGlobalShortcutKeyNewPliro");

void PliroForMacAppDelegate::restoreGlobalHotKey() {
    auto keys = globalHotKeys();
    if (!keys || !keys->isAvailable()) return; // none outside X11
    std::weak_ptr<PliroForMacAppDelegate> weak =
        std::static_pointer_cast<PliroForMacAppDelegate>(shared_from_this());
    const auto &defaults = foundation::UserDefaults::standard();
    const auto sequence = [&](const QString &key) {
        // Stored in Qt's portable form, such as "Ctrl+Shift+P", which reads the same in every
        // language. A key that was not stored gives an empty sequence.
        return QKeySequence::fromString(defaults.stringForKey(key), QKeySequence::PortableText);
    };
    // The weak pointer matters because the hot keys are shared and may outlive the delegate.
    keys->registerHotKey(kHideShowAppHotKey, sequence(kHideShowAppHotKey), [weak] {
        if (auto d = weak.lock()) d->toggleMainWindow();
    });
    keys->registerHotKey(kNewPliroHotKey, sequence(kNewPliroHotKey), [weak] {
        if (auto d = weak.lock()) d->compose();
    });
}

std::shared_ptr<desktop::GlobalHotKeys> PliroForMacAppDelegate::globalHotKeys() {
    return desktop::GlobalHotKeys::shared();
}
