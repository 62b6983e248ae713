#include "ShellTestSupport.h"

#include "CheckoutPaths.h"
#include "Dispatch.h"
#include "ImageCache.h"
#include "KQLoginWindow.h"
#include "KQWebImageManager.h"
#include "PliroApplicationMain.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

using namespace shelltest;
using accounttest::q;

void savePng(const QImage &image, const QString &name) {
    const QString folder = QDir::currentPath() + "/shell-screens";
    QDir().mkpath(folder);
    image.save(folder + "/" + name);
}

// The program started in this process without an account; the test plays the
// person, the browser and the desktop that hands the scheme's URL over.
class EndToEnd : public accounttest::AccountsLive {
protected:
    void SetUp() override {
        AccountsLive::SetUp();
        PMSchemeManager::resetSharedForTests();
        ASSERT_TRUE(settingsDir.isValid());
        std::string error;
        ASSERT_TRUE(server.writeSettings(settingsDir.filePath("settings.json").toStdString(), error))
            << error;
        catcher = std::make_unique<UrlCatcher>("http");
        installBrowser();
        beforeStart();
        ASSERT_FALSE(pliroStart(*qApp, {"pliro"}));
        delegate = PliroForMacAppDelegate::currentDelegate();
        ASSERT_TRUE(delegate);
        ASSERT_TRUE(servicetest::waitFor([&] { return delegate->loginWindowController() != nullptr; }));
    }
    // What the program finds on disk at its start.
    virtual void beforeStart() {}
    // How the desktop's page opener ends: 0 a browser took the page, 3 none is there.
    virtual int browserExitCode() const { return 0; }
    // The desktop's page opener, first on the path: it notes the address and ends as told.
    void installBrowser() {
        ASSERT_TRUE(QDir().mkpath(settingsDir.filePath("bin")));
        QFile opener(settingsDir.filePath("bin/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        QString script = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(openedPath());
        if (browserExitCode() != 0)
            script += QStringLiteral("echo \"xdg-open: no method available for opening '$1'\" >&2\n");
        script += QStringLiteral("exit %1\n").arg(browserExitCode());
        opener.write(script.toUtf8());
        opener.close();
        opener.setPermissions(opener.permissions() | QFile::ExeOwner);
        savedPath = qgetenv("PATH");
        qputenv("PATH", settingsDir.filePath("bin").toLocal8Bit() + ":" + savedPath);
    }
    QString openedPath() const { return settingsDir.filePath("opened.txt"); }
    // The addresses the page opener was given, in order.
    QStringList opened() const {
        QFile f(openedPath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void TearDown() override {
        pliroFinish(0);
        qputenv("PATH", savedPath);
        PUIApplicationDelegate::setCurrentDelegate(nullptr);
        PliroForMacApp::setCurrent(nullptr);
        catcher.reset();
        PMSchemeManager::resetSharedForTests();
        AccountsLive::TearDown();
    }

    // Return on the sign-in window presses its default button; answers the page.
    QUrl pressReturn() {
        QDialog *window = delegate->loginWindowController()->window();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(window, &press);
        EXPECT_TRUE(servicetest::waitFor([&] { return !opened().isEmpty(); }));
        EXPECT_EQ(opened().size(), 1);
        EXPECT_TRUE(catcher->urls.empty()) << "the page goes to the desktop's opener";
        return opened().isEmpty() ? QUrl() : QUrl(opened().back());
    }
    // The browser: the page, its hidden state, the form, the redirect.
    std::string signInInBrowser(const QUrl &page) {
        httplib::Client browser("127.0.0.1", page.port());
        auto form = browser.Get((page.path() + "?" + page.query()).toStdString());
        EXPECT_TRUE(form);
        if (!form) return {};
        const auto state = QRegularExpression(R"re(name="state" value="([0-9a-f]+)")re")
                               .match(QString::fromStdString(form->body));
        EXPECT_TRUE(state.hasMatch());
        auto done =
            browser.Post(page.path().toStdString(),
                         "username=pliro_demo&password=sandbox&state=" + state.captured(1).toStdString(),
                         "application/x-www-form-urlencoded");
        EXPECT_TRUE(done);
        if (!done) return {};
        EXPECT_EQ(done->status, 302);
        const std::string location = done->get_header_value("Location");
        EXPECT_NE(done->body.find(location.substr(0, 20)), std::string::npos); // the link too
        return location;
    }
    // The desktop starts the program with the URL; it hands it over and ends.
    int handToAnotherStart(const QStringList &arguments) {
        QProcess desktop;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("PLIRO_SETTINGS", settingsDir.filePath("settings.json"));
        desktop.setProcessEnvironment(env);
        desktop.start(checkout::pliroExecutable(), arguments);
        EXPECT_TRUE(servicetest::waitFor([&] { return desktop.state() == QProcess::NotRunning; }));
        return desktop.exitCode();
    }

    QTemporaryDir settingsDir;
    QByteArray savedPath;
    std::unique_ptr<UrlCatcher> catcher;
    PliroForMacAppDelegate *delegate = nullptr;
};

TEST_F(EndToEnd, FirstSignInThroughTheBrowser) {
    auto login = delegate->loginWindowController();
    QDialog *window = login->window();
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(login->signInButton()->isDefault());
    EXPECT_FALSE(login->lostAccountsLabel()->isVisible());
    EXPECT_FALSE(delegate->window());
    savePng(window->grab().toImage(), "sign-in-window.png");

    const QUrl page = pressReturn();
    EXPECT_EQ(page.path(), "/_auth/new.php");
    const std::string location = signInInBrowser(page);
    ASSERT_EQ(location.rfind("pliromac://done?", 0), 0u) << location;

    EXPECT_EQ(handToAnotherStart({q(location)}), 0);
    ASSERT_TRUE(servicetest::waitFor([&] { return delegate->window() && delegate->window()->isVisible(); }));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(login->signInButton()->isEnabled());
    ASSERT_EQ(Pliro::sharedPliro()->accounts().size(), 1u);
    EXPECT_EQ(Pliro::sharedPliro()->accounts()[0]->user()->userID(), uid);
    EXPECT_TRUE(QFile::exists(Pliro::applicationSupportAccountDataPath()));
    savePng(delegate->window()->hostView()->renderImage(), "main-window-after-sign-in.png");
    EXPECT_FALSE(PliroForMacApp::current()->relaunchRequested());

    // Closed, the main window only hides; a later start without URL brings it back.
    delegate->window()->close();
    ASSERT_FALSE(delegate->window()->isVisible());
    EXPECT_EQ(handToAnotherStart({}), 0);
    EXPECT_TRUE(servicetest::waitFor([&] { return delegate->window()->isVisible(); }));
}

TEST_F(EndToEnd, AnotherSignInsAnswerLeavesItWaiting) {
    const QUrl page = pressReturn();
    std::string location = signInInBrowser(page);
    const auto at = location.find("&state=");
    ASSERT_NE(at, std::string::npos);
    for (const std::string &wrong :
         {location.substr(0, at) + "&state=00000000000000000000000000000000", location.substr(0, at)}) {
        EXPECT_EQ(handToAnotherStart({q(wrong)}), 0);
        servicetest::spin();
        EXPECT_FALSE(delegate->isOAuthVerifing());
        EXPECT_TRUE(delegate->oauthResponder());
        EXPECT_TRUE(Pliro::sharedPliro()->accounts().empty());
        EXPECT_TRUE(delegate->loginWindowController()->window()->isVisible());
    }
}

// A desktop without a browser: the opener answers that it has no way to open a web page.
class NoBrowser : public EndToEnd {
protected:
    int browserExitCode() const override { return 3; }
};

TEST_F(NoBrowser, TheSignInWindowShowsTheAddressToCopyAndTheSignInGoesOn) {
    auto login = delegate->loginWindowController();
    QDialog *window = login->window();
    EXPECT_FALSE(login->browserFailedLabel()->isVisible());
    EXPECT_FALSE(login->signInAddressView()) << "made only when no browser takes the page";
    const QUrl page = pressReturn();
    ASSERT_TRUE(servicetest::waitFor([&] { return login->browserFailedLabel()->isVisible(); }));
    EXPECT_EQ(login->browserFailedLabel()->text(), KQLoginWindow::browserFailedText());
    QPlainTextEdit *address = login->signInAddressView();
    ASSERT_TRUE(address->isVisible());
    EXPECT_EQ(address->toPlainText(), page.toString(QUrl::FullyEncoded));
    EXPECT_TRUE(address->isReadOnly());
    // Shown whole: the text wraps inside the view, which holds every line.
    EXPECT_LE(address->document()->size().height() * address->fontMetrics().lineSpacing(),
              address->viewport()->height() + 1);
    EXPECT_TRUE(delegate->oauthResponder()) << "still waiting for the page";
    savePng(window->grab().toImage(), "sign-in-window-without-browser.png");

    // Copied by keys as a person does: the address is focused and selected.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(window->windowHandle(), Qt::Key_C, Qt::ControlModifier);
    // Ctrl let go, as a keyboard does: the offscreen platform keeps the last key's
    // modifiers as held, and later pushes would read Ctrl and open satellites.
    QTest::keyRelease(window->windowHandle(), Qt::Key_Control, Qt::NoModifier);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, page.toString(QUrl::FullyEncoded));

    // Pasted into a browser by hand: the page's end reaches the program as usual.
    const std::string location = signInInBrowser(QUrl(copied));
    ASSERT_EQ(location.rfind("pliromac://done?", 0), 0u) << location;
    EXPECT_EQ(handToAnotherStart({q(location)}), 0);
    ASSERT_TRUE(servicetest::waitFor([&] { return delegate->window() && delegate->window()->isVisible(); }));
    EXPECT_FALSE(window->isVisible());
    ASSERT_EQ(Pliro::sharedPliro()->accounts().size(), 1u);
    EXPECT_EQ(Pliro::sharedPliro()->accounts()[0]->user()->userID(), uid);
}

// Saved accounts that could not be read: the accounts file and its copy in the defaults both damaged.
class LostAccounts : public EndToEnd {
protected:
    void beforeStart() override {
        ASSERT_TRUE(accounttest::writeFile(Pliro::applicationSupportAccountDataPath(), "not an archive"));
        foundation::UserDefaults::standard().setData("nor this", Pliro::kAccountsDefaultsKey);
    }
};

TEST_F(LostAccounts, TheSignInWindowSaysWhereTheDamagedCopiesAreKept) {
    auto login = delegate->loginWindowController();
    QDialog *window = login->window();
    ASSERT_TRUE(window->isVisible());
    const QString folder = QFileInfo(Pliro::applicationSupportAccountDataPath()).absolutePath();
    ASSERT_TRUE(login->lostAccountsLabel()->isVisible());
    EXPECT_EQ(login->lostAccountsLabel()->text(),
              "Your saved accounts could not be read; the damaged copies are kept in " + folder + ".");
    const QList<QByteArray> kept = keptAsideBytes();
    EXPECT_EQ(kept.size(), 2);
    EXPECT_TRUE(kept.contains("not an archive"));
    EXPECT_TRUE(kept.contains("nor this"));
    for (const QFileInfo &aside : keptAside(Pliro::applicationSupportAccountDataPath()))
        EXPECT_EQ(aside.absolutePath(), folder);
    savePng(window->grab().toImage(), "sign-in-window-lost-accounts.png");
}

TEST_F(ShellLive, ALaterStartShowsTheMainWindowAtOnce) {
    addAccount(uid);
    // A picture a week old and more, and no trimming yet: the start sweeps it away.
    foundation::UserDefaults::standard().removeObject(PliroForMacAppDelegate::kDiskImageLastCleanKey);
    const QString stale = KQWebImageManager::sharedManager()->imageCache()->diskCachePath() + "/stale";
    QDir().mkpath(QFileInfo(stale).path());
    {
        QFile f(stale);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();
        f.setFileTime(QDateTime::fromSecsSinceEpoch(1000), QFileDevice::FileModificationTime);
    }
    delegate->applicationWillFinishLaunching({"pliromac://user?name=a"});
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(delegate->window());
    EXPECT_TRUE(delegate->window()->isVisible());
    EXPECT_FALSE(delegate->loginWindowController());
    EXPECT_TRUE(PMSchemeManager::sharedManager().isActivated());
    // The warm-up and the trimming wait a second.
    EXPECT_EQ(delegate->warmUps, 0);
    EXPECT_TRUE(QFile::exists(stale));
    clock->advance(1.0);
    EXPECT_EQ(delegate->warmUps, 1);
    foundation::dispatch::drainForTests();
    EXPECT_FALSE(QFile::exists(stale)) << "the start's sweep of the picture cache";
}

} // namespace
