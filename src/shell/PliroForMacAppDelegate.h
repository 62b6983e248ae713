#pragma once

// The application delegate: it wires the services together at launch, decides
// between the sign-in window and the main window, runs the browser sign-in and
// receives the program's URL scheme, chains the token sheets, routes the
// activation of desktop notifications, keeps the status item and the badge in
// step, and saves state at termination. Main thread only.

#include "Alert.h"
#include "NotificationCenter.h"
#include "Object.h"
#include "PUIActionResponder.h"
#include "PUIApplicationDelegate.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <vector>

class KQLoginWindow;
class KQTokenRefreshPanel;
class PMAboutWindowController;
class PMBrowserOpener;
class PMComposition;
class PMGoToUserSheet;
class PMPreferencesWindowController;
class PliroCrashReporter;
class PliroMac2Window;
class PliroRequestError;
class PMOAuthResponder;
class PMRootViewController;
class PMTokenRefreshSheet;
class QWidget;

namespace desktop {
class GlobalHotKeys;
class UserNotification;
} // namespace desktop

// Posted first when the program terminates (object: null); columns save themselves.
extern const QString PliroApplicationWillTerminateNotification;

class PliroForMacAppDelegate : public foundation::Object,
                               public PUIApplicationDelegate,
                               public PUIActionResponder {
public:
    static const QString kDiskImageLastCleanKey; // "disk-image-last-clean"
    static constexpr double kCacheCleanInterval = 86400;
    static constexpr double kWarmUpDelay = 1.0;
    static constexpr double kTokenSheetRescanDelay = 0.5;

    // Pages open with the desktop's browser opener unless another is given.
    explicit PliroForMacAppDelegate(std::shared_ptr<PMBrowserOpener> browserOpener = nullptr);
    ~PliroForMacAppDelegate() override;

    QString className() const override { return QStringLiteral("PliroForMacAppDelegate"); }

    // The installed delegate (null before start).
    static PliroForMacAppDelegate *currentDelegate();
    // Whether the root object holds at least one account.
    static bool isUserLogined();

    // --- launch -----------------------------------------------------------------
    // Before the event loop: keeps the URLs the program was started with.
    void applicationWillFinishLaunching(const QStringList &urls);
    // On the first turn of the event loop.
    void applicationDidFinishLaunching();
    // The program became the active one.
    void applicationDidBecomeActive();
    // A second start without URL; always true.
    bool applicationShouldHandleReopen();
    // Runs once, from aboutToQuit: announces the end, saves state, shuts the root object down.
    void applicationWillTerminate();
    // Records handed over by a later start: URLs of the scheme, or "activate".
    void handleInstanceRecords(const QStringList &records);

    // --- the main window --------------------------------------------------------
    // Makes the main window on first need (only with an account) and brings it front;
    // then the scheme dispatcher sends the URLs that waited.
    void showMainWindow() override;
    void showMainApplicationWindow() { showMainWindow(); }
    std::shared_ptr<toolkit::Window> mainWindow() const override;
    std::shared_ptr<PliroMac2Window> window() const { return window_; }
    std::shared_ptr<PMRootViewController> rootViewController() const { return rootViewController_; }
    std::shared_ptr<PliroAccount> selectedAccount() const override;
    void toggleMainWindow();
    // Closes the main window and shows the first sign-in window.
    void setShouldLogin();
    std::shared_ptr<KQLoginWindow> loginWindowController() const { return loginWindowController_; }
    // Ends the sheet of every window of the program.
    static void endAllSheets();
    // The crash reporter; installed by the start, configured and asked to offer at launch.
    std::shared_ptr<PliroCrashReporter> crashReporter() const { return crashReporter_; }

    // --- status item and badge ------------------------------------------------------
    // 0 nothing fresh for the status item; 2 when any account has fresh comments,
    // messages, mentions or followers; 1 otherwise.
    static int statusItemStateForAccounts();
    void updateNotifications() override;
    void updateDockUnreadCount() override;

    // --- compose entries (through the root view controller; nothing without it) -----
    void composeWithType(int type, const QString &initialContent) override;
    void compose();
    void newDirectMessage();

    // --- menus (the menu side of the delegate) -------------------------------------------
    // The preferences window with its five panes, made on first use.
    std::shared_ptr<PUIPreferencesWindowController> preferencesWindowController() override;
    std::shared_ptr<PMPreferencesWindowController> preferencesWindow();
    // Nothing for a null or already authorized account; otherwise the Account pane on
    // that account with its authorization started (only when the pane found it).
    void startSuperpowerAuthorizationForAccount(const std::shared_ptr<PliroAccount> &account) override;
    // PUIActionResponder: the application-wide commands ("showPreferenceWindow", "feedback" …).
    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action, QAction *sender) override;
    bool validateMenuItem(QAction &item) const override;

    void showPreferenceWindow();
    void openAboutWindow();
    std::shared_ptr<PMAboutWindowController> aboutWindowController() const { return aboutWindowController_; }
    void beginGoToUserSheet();
    void gotoUserSheetDidEnd(int returnCode);
    PMGoToUserSheet *gotoUserPanel() const { return gotoUserPanel_.get(); }
    void refreshAllAccounts();
    void emptyCache();
    void viewPliroHelpOnWeb();
    void feedback();
    // The "mailto:" link of the feedback mail.
    static QUrl feedbackMailURL();
    void gotoAppWebsite();
    void authorsProfile();
    void donateAuthor();
    // The chosen index of the sender (0 for none) under "MenuItemBehavior", then applied.
    void updateMenuItemBehavior(int64_t index) override;
    // Entering and leaving full screen count as a live resize of the main window's host.
    void mainWindowFullScreenChanged(const QString &notificationName);

    // --- steps callable on their own -----------------------------------------------
    // Saves the columns and, unless in full screen, the main window's frame.
    void saveState();
    // Trims the picture disk caches when the last trim is due.
    void cleanUpCache();
    // Registers the two global shortcuts kept in the user defaults (QKeySequence
    // portable text): show or hide the main window, and compose.
    void restoreGlobalHotKey() override;
    static const QString kHideShowAppHotKey; // "PMGlobalShortcutKeyHideShowApp"
    static const QString kNewPliroHotKey;    // "PMGlobalShortcutKeyNewPliro"

    // --- token sheets ------------------------------------------------------------
    void tokenExpiredNotification();
    void beginTokenExpiredSheet();
    void tokenRefreshDidEnd(int returnCode);
    bool showingTokenExpireSheet() const { return showingTokenExpireSheet_; }
    // Marks the default account's token expired and announces it.
    void expireCurrentAccount();

    // --- account set and notification activation ------------------------------------
    void accountSetChanged();
    void userNotificationActivatedNotification(const foundation::Notification &notification);
    // 1 contents clicked, 2 action button, 3 replied, 0 none.
    static int activationTypeOf(const desktop::UserNotification &notification);
    // Activations waiting for the root view controller.
    size_t pendingActivationCount() const { return pendingActivations_.size(); }
    // The quick reply: marks the item read and sends the reply without a window.
    void userRepliedNotificationWithContent(const QString &content, int64_t type, uint64_t itemID,
                                            uint64_t commentID, const QByteArray &userData,
                                            const std::shared_ptr<PliroAccount> &account);
    // Opens the composition's window centred and sends it without showing it.
    void sendCompositionSilently(const std::shared_ptr<PMComposition> &composition,
                                 const std::shared_ptr<PliroAccount> &account);

    // --- browser sign-in and the scheme ---------------------------------------------
    bool canStartOAuthSession() const { return !oauthVerifing_; }
    void startOAuthSessionWithResponder(const std::shared_ptr<PMOAuthResponder> &responder) override;
    void endOAuthSession() override;
    // A URL the desktop handed over.
    void handleURLScheme(const QString &text);
    // The sign-in's query: like the dispatcher's, with "+" read as a blank.
    static QMap<QString, QString> queryStringToDictionary(const QString &query);
    void accessTokenSignInResponse(const foundation::ObjectRef &result, const QMap<QString, QString> &info);
    void accessTokenSignInFailedWithError(const std::shared_ptr<PliroRequestError> &error);
    // The informative text of the failure alert.
    static QString signInFailureText(const PliroRequestError &error);
    bool isOAuthVerifing() const { return oauthVerifing_; }
    std::shared_ptr<PMOAuthResponder> oauthResponder() const { return oauthResponder_.lock(); }
    // The state of the running sign-in, sent with the page and expected back (empty while idle).
    QString oauthState() const { return oauthState_; }
    // The sign-in page with a state.
    static QUrl signInPageURL(const QString &state);
    // The last failure alert (null when none is open).
    std::shared_ptr<toolkit::Alert> signInAlert() const;

protected:
    // The main window's root view controller (its scheme handlers registered).
    virtual std::shared_ptr<PMRootViewController> makeRootViewController();
    // The token-refresh panel, made on first use and reused.
    virtual std::shared_ptr<PMTokenRefreshSheet> tokenRefreshPanel();
    // The emoticon catalogue, loaded early.
    virtual void warmUpEmoticonCatalogue();
    // The desktop's hot keys (none outside X11).
    virtual std::shared_ptr<desktop::GlobalHotKeys> globalHotKeys();

private:
    struct PendingActivation {
        int itemType = 0;
        std::weak_ptr<PliroAccount> account;
        bool hadAccount = false;
        QVariantMap userInfo;
    };
    void routeActivation(const PendingActivation &activation);
    void replayPendingActivations();
    void installQuitShortcut();
    // The preferences or about window when it is the active one (they take Ctrl+W themselves).
    QWidget *closableWidgetWindow() const;
    // The main menu's shortcuts for Ctrl keys no view takes.
    void installKeyEquivalents();
    // The main menu on the main window, and the full-screen bracket.
    void installMainWindowMenus();

    std::shared_ptr<PliroMac2Window> window_;
    std::shared_ptr<PMRootViewController> rootViewController_;
    std::shared_ptr<KQLoginWindow> loginWindowController_;
    std::shared_ptr<PliroCrashReporter> crashReporter_;
    std::shared_ptr<PMBrowserOpener> browserOpener_;
    std::shared_ptr<PMTokenRefreshSheet> shownTokenSheet_;
    bool showingTokenExpireSheet_ = false;
    bool creatingMainWindow_ = false;
    bool terminated_ = false;
    std::weak_ptr<PMOAuthResponder> oauthResponder_;
    bool oauthVerifing_ = false;
    QString oauthState_;
    std::weak_ptr<toolkit::Alert> signInAlert_;
    QStringList launchURLs_;
    std::vector<PendingActivation> pendingActivations_;
    std::vector<foundation::ObserverToken> observers_;
    std::unique_ptr<QObject> quitFilter_;
    std::shared_ptr<PMPreferencesWindowController> preferencesWindowController_;
    std::shared_ptr<PMAboutWindowController> aboutWindowController_;
    std::unique_ptr<PMGoToUserSheet> gotoUserPanel_;
    std::shared_ptr<KQTokenRefreshPanel> tokenRefreshPanel_;
};
