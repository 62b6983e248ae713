/*
 * Test doubles and a fixture that run the delegate and application object without a real browser,
 * restart or exit. A page the delegate opens goes through TestBrowserOpener to QDesktopServices
 * and lands in the UrlCatcher registered for its scheme. The doubles only record calls and answer
 * from public fields, so a test sets those fields first and reads the records afterwards.
 * ShellLive ties them together through process-wide state (current application, current delegate,
 * shared scheme manager, URL handler), which it installs in SetUp and takes back in TearDown.
 */
#pragma once

// The shell over the stand-in: a delegate whose root view controller and token
// panel the test supplies, an application object that records relaunch and
// terminate, a responder that records the sign-in's steps, and a catcher of
// the URLs the program opens in a browser.

#include "AccountTestSupport.h"
#include "PMBrowserOpener.h"
#include "PMOAuthResponder.h"
#include "PMRootViewController.h"
#include "PMSchemeManager.h"
#include "PMTokenRefreshSheet.h"
#include "PliroForMacApp.h"
#include "PliroForMacAppDelegate.h"
#include "PliroMac2Window.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <vector>

namespace shelltest {

// Overrides record and do not call the base, so a test sees that a step was requested without its
// real effects.
class TestRoot : public PMRootViewController {
public:
    // Holds its own copies, and the shared pointer keeps the account alive, so a test can inspect
    // it after the call has returned.
    struct Activation {
        int itemType;
        std::shared_ptr<PliroAccount> account;
        QVariantMap userInfo;
    };
    std::shared_ptr<PliroAccount> selectedAccount() const override { return selected; }
    void userActivatedNotificationWithType(int itemType, const std::shared_ptr<PliroAccount> &account,
                                           const QVariantMap &userInfo) override {
        activations.push_back({itemType, account, userInfo});
    }
    void viewDidAppear(bool) override { ++appearances; }
    void prepareColumnsForTermination() override { ++columnSaves; }
    std::shared_ptr<PliroAccount> selected;
    std::vector<Activation> activations;
    int appearances = 0;
    int columnSaves = 0;
};

// Hands pages to the desktop's URL handlers (a UrlCatcher takes them), and says
// they opened unless told otherwise.
class TestBrowserOpener : public PMBrowserOpener {
public:
    // Calls done before returning, so the delegate hears the outcome while it is still starting
    // the sign-in. The result of openUrl is not used: with opens set to false the catcher still
    // receives the page, yet the delegate is told that it failed.
    void openURL(const QUrl &url, std::function<void(bool)> done) override {
        QDesktopServices::openUrl(url);
        if (done) done(opens);
    }
    bool opens = true;
};

class TestDelegate : public PliroForMacAppDelegate {
public:
    // The base is initialised before the member, so the opener can be passed to it first and moved
    // into browser afterwards. Both get the same object, which lets a test change browser->opens
    // after construction.
    explicit TestDelegate(std::shared_ptr<TestBrowserOpener> opener = std::make_shared<TestBrowserOpener>())
        : PliroForMacAppDelegate(opener), browser(std::move(opener)) {}
    std::shared_ptr<TestBrowserOpener> browser;
    // Null until the test sets it; it has to be in place before the delegate asks for its root
    // view controller.
    std::shared_ptr<PMRootViewController> root;
    std::shared_ptr<PMTokenRefreshSheet> panel;
    int warmUps = 0;

protected:
    // Hands out the same object at each call instead of building a new one.
    std::shared_ptr<PMRootViewController> makeRootViewController() override { return root; }
    std::shared_ptr<PMTokenRefreshSheet> tokenRefreshPanel() override { return panel; }
    void warmUpEmoticonCatalogue() override { ++warmUps; }
};

// Counts requests to relaunch or terminate, so the test process itself keeps running.
class RecordingApp : public PliroForMacApp {
public:
    explicit RecordingApp(std::shared_ptr<PliroForMacAppDelegate> d) : PliroForMacApp(std::move(d)) {}
    void relaunchAfterDelay(double) override { ++relaunches; }
    void terminate() override { ++terminates; }
    int relaunches = 0;
    int terminates = 0;
};

class TestResponder : public PMOAuthResponder {
public:
    // Records the question before answering, so a refused token shows up in asked as well.
    bool shouldAddAccountWithAccessToken(const QString &token, uint64_t userID) override {
        asked.push_back({token, userID});
        return accepts;
    }
    void willVerifyAccessToken(const QString &token, uint64_t) override { verifying.push_back(token); }
    // Both vectors grow by one per call, so errors[i] belongs to finished[i]. A null error means
    // the verification succeeded.
    void finishedVerifingAccessToken(const QString &token, uint64_t userID,
                                     const std::shared_ptr<PliroRequestError> &error) override {
        finished.push_back({token, userID});
        errors.push_back(error);
    }
    // The responder keeps ownership. It answers null unless the test has created a window.
    QWidget *windowForOAuthModalAlert() override { return window.get(); }
    void signInPageCouldNotBeOpened(const QUrl &page) override { unopenedPages.push_back(page); }

    bool accepts = true;
    std::vector<std::pair<QString, uint64_t>> asked, finished;
    std::vector<QString> verifying;
    std::vector<std::shared_ptr<PliroRequestError>> errors;
    std::vector<QUrl> unopenedPages;
    std::unique_ptr<QWidget> window;
};

// Takes the URLs opened for a scheme instead of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by the slot name given here, so the name must match the open slot below
    // and the class needs Q_OBJECT. The member is used because the parameter has already been
    // moved from.
    explicit UrlCatcher(QString scheme) : scheme_(std::move(scheme)) {
        QDesktopServices::setUrlHandler(scheme_, this, "open");
    }
    // Gives the scheme back to the desktop's usual handling.
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(scheme_); }
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.push_back(url); }

private:
    QString scheme_;
};

// A fresh root object, dispatcher and delegate over the stand-in.
class ShellLive : public accounttest::AccountsLive {
protected:
    // The base fixture comes first because the rest builds on it. The catcher takes http, the
    // scheme of the sign-in page.
    void SetUp() override {
        AccountsLive::SetUp();
        PMSchemeManager::resetSharedForTests();
        delegate = std::make_shared<TestDelegate>();
        app = std::make_unique<RecordingApp>(delegate);
        PliroForMacApp::setCurrent(app.get());
        PUIApplicationDelegate::setCurrentDelegate(delegate.get());
        catcher = std::make_unique<UrlCatcher>(QStringLiteral("http"));
    }
    // Undoes SetUp roughly backwards: the process-wide raw pointers are cleared before the objects
    // they point to are released, and the base fixture goes last.
    void TearDown() override {
        catcher.reset();
        PUIApplicationDelegate::setCurrentDelegate(nullptr);
        PliroForMacApp::setCurrent(nullptr);
        app.reset();
        delegate.reset();
        PMSchemeManager::resetSharedForTests();
        // The window frame is kept in the standard defaults, which outlive the fixture; without
        // this a later test would start with this test's frame.
        foundation::UserDefaults::standard().removeObject(PliroMac2Window::kFrameAutoSaveKey);
        AccountsLive::TearDown();
    }
    // An account in the set, signed in with a live token.
    std::shared_ptr<PliroAccount> addAccount(uint64_t userID) {
        // The user object carries just its ID, which is enough for tests that look accounts up by
        // user.
        auto account = accountFor(userID);
        auto user = std::make_shared<PliroUser>();
        user->setUserID(userID);
        account->setUser(user);
        Pliro::sharedPliro()->addAccountPostsNotification(account, false);
        return account;
    }

    std::shared_ptr<TestDelegate> delegate;
    std::unique_ptr<RecordingApp> app;
    std::unique_ptr<UrlCatcher> catcher;
};

} // namespace shelltest
