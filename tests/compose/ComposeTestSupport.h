#pragma once

// The composer tests' world: the stand-in with the client's settings pointed at
// it, the demo user's account, a fresh local user database, the virtual clock,
// compose windows opened by the creation road, and picture data.

#include "../API/ServiceTestSupport.h"
#include "../ui/UITestSupport.h"
#include "SandboxSuite.h"

#include "Clock.h"
#include "Dispatch.h"
#include "DocumentController.h"
#include "HostView.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "LocalAutocompleteDB.h"
#include "PMComposition.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroHTTPRequest.h"
#include "PliroUser.h"
#include "ServiceSettings.h"

#include "WindowInput.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QTest>
#include <QTextEdit>

namespace composetest {

using servicetest::q;

inline QByteArray png(QColor colour = Qt::blue, int w = 6, int h = 4, const char *format = "PNG") {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, format);
    return out;
}

// An injected answer of the stand-in for the next `count` requests to `path`.
inline sandbox::Answer answer(int count, std::string path, int delayMs = 0, int status = 0,
                              std::optional<std::string> body = std::nullopt) {
    sandbox::Answer a;
    a.count = count;
    a.path = std::move(path);
    a.delayMs = delayMs;
    a.status = status;
    a.body = std::move(body);
    return a;
}

inline std::shared_ptr<PliroUser> user(uint64_t id, const QString &screenName, const QString &name = {}) {
    auto u = std::make_shared<PliroUser>();
    u->setUserID(id);
    u->setScreenName(screenName);
    u->setName(name.isEmpty() ? screenName : name);
    return u;
}

class ComposeTest : public testsupport::SandboxSuite {
protected:
    void SetUp() override {
        SandboxSuite::SetUp();
        const QByteArray settings = QByteArray::fromStdString(server->settingsJson().dump());
        foundation::ServiceSettings::overrideForTests(QJsonDocument::fromJson(settings).object());
        clock = foundation::VirtualClock::installNew();
        Pliro::resetSharedForTests();
        LocalAutocompleteDB::resetDatabase();
        demo = server->demoUserId();
        account = std::make_shared<PliroAccount>();
        auto me = user(demo, QStringLiteral("pliro_demo"));
        account->setUser(me);
        account->setApiRoot(q(server->apiRoot()));
        account->setOAuth2Token(q(server->issueToken(demo, false)));
    }
    void TearDown() override {
        for (const auto &d : std::vector(toolkit::DocumentController::sharedDocumentController().documents()))
            d->close();
        window.reset();
        controller.reset();
        composition.reset();
        foundation::dispatch::drainForTests(5);
        PliroHTTPRequest::sharedNetworkManager().clearConnectionCache();
        LocalAutocompleteDB::resetDatabase();
        Pliro::resetSharedForTests();
        foundation::Clock::install(nullptr);
        foundation::ServiceSettings::overrideForTests(QJsonObject());
    }
    // The shared local database once its table exists.
    std::shared_ptr<LocalAutocompleteDB> localDatabase() {
        auto db = LocalAutocompleteDB::sharedAutocompleteDB();
        EXPECT_TRUE(servicetest::waitFor([&] { return db->isReady(); }));
        return db;
    }
    void givePrivilegedToken() { account->setSuperpowerToken(q(server->issueToken(demo, true))); }
    // Makes the account the only one of the program (the window's selected account).
    // Marked seeded first: the local database holds only what a test puts there.
    void signIn() {
        LocalAutocompleteDB::sharedAutocompleteDB()->setSeededForAccount(account);
        Pliro::sharedPliro()->addAccountPostsNotification(account, false);
    }

    // The creation road of a composition set up by `prepare`.
    void open(const std::function<void(PMComposition &)> &prepare = {}) {
        composition = PMComposition::create();
        if (prepare) prepare(*composition);
        toolkit::DocumentController::sharedDocumentController().addDocument(composition);
        composition->makeWindowControllers();
        composition->showWindows();
        controller = composition->controller();
        window = controller->composeWindow();
        window->setFrameOrigin(foundation::Point(200, 300));
        window->widgetActivationChanged(true);
        foundation::dispatch::drainForTests(5); // the post-show fitting
    }
    QTextEdit *editor() { return window->textView()->textEdit(); }
    void type(const QString &text) { windowinput::typeInto(*window, text); }
    QImage picture() {
        window->hostView()->prepareForComposition();
        return window->hostView()->renderImage();
    }
    // A point of the window (y up) as a point of the screen (y up).
    foundation::Point onScreen(foundation::Point p) {
        const foundation::Point o = window->hostView()->originOnScreen();
        return foundation::Point(o.x + p.x, o.y + p.y);
    }
    void advance(double seconds) { uitest::runAnimationFrames(*clock, seconds); }

    uint64_t demo = 0;
    std::shared_ptr<PliroAccount> account;
    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<PMComposition> composition;
    std::shared_ptr<KQComposeWindowController> controller;
    std::shared_ptr<KQComposeWindow> window;
};

} // namespace composetest
