#pragma once

// The people tests' world: the stand-in with the client's settings pointed at
// it, the demo user's account (ordinary and privileged tokens), users loaded
// from the stand-in, a shown host with a row holding an avatar, the virtual
// clock, and helpers for menus that are open inside their own event loop.

#include "../API/ServiceTestSupport.h"
#include "../ui/UITestSupport.h"
#include "SandboxSuite.h"

#include "Clock.h"
#include "Dispatch.h"
#include "Document.h"
#include "DocumentController.h"
#include "HostView.h"
#include "PMUserAvatarView.h"
#include "PUIToastView.h"
#include "Pliro.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroHTTPRequest.h"
#include "PliroUser.h"
#include "ServiceSettings.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace peopletest {

using servicetest::q;

inline QStringList lines(const QMenu &menu) {
    QStringList out;
    for (QAction *a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

inline QAction *line(const QMenu &menu, const QString &text) {
    for (QAction *a : menu.actions())
        if (!a->isSeparator() && a->text() == text) return a;
    return nullptr;
}

// Chooses a line of an open menu as the keyboard does.
inline void choose(QMenu &menu, const QString &text) {
    QAction *a = line(menu, text);
    ASSERT_TRUE(a) << text.toStdString();
    menu.setActiveAction(a);
    QTest::keyClick(&menu, Qt::Key_Return);
}

// Runs `whileOpen` inside the event loop of the next menu that opens; the
// deadline only guards against a menu that never comes.
inline void whenMenuOpens(std::function<void(QMenu &)> whileOpen,
                          QDeadlineTimer guard = QDeadlineTimer(20000)) {
    QTimer::singleShot(1, qApp, [whileOpen, guard] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            whileOpen(*menu);
            if (menu->isVisible()) menu->close();
        } else if (!guard.hasExpired()) {
            whenMenuOpens(whileOpen, guard);
        } else {
            ADD_FAILURE() << "no menu opened";
        }
    });
}

inline void collectToasts(const toolkit::View &view, QStringList &out) {
    for (const auto &sub : view.subviews()) {
        if (auto toast = std::dynamic_pointer_cast<PUIToastView>(sub)) out << toast->content();
        collectToasts(*sub, out);
    }
}

// Saves a picture next to the test's other pictures, named <suite>.<test>-<suffix>.png.
inline void savePicture(const QImage &image, const QString &suffix) {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QDir().mkpath(QStringLiteral("test-output"));
    const QString name =
        QStringLiteral("%1.%2-%3")
            .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()), suffix)
            .replace(QLatin1Char('/'), QLatin1Char('_'));
    image.save(QStringLiteral("test-output/%1.png").arg(name));
}

class PeopleTest : public testsupport::SandboxSuite {
protected:
    void SetUp() override {
        SandboxSuite::SetUp();
        const QByteArray settings = QByteArray::fromStdString(server->settingsJson().dump());
        foundation::ServiceSettings::overrideForTests(QJsonDocument::fromJson(settings).object());
        clock = foundation::VirtualClock::installNew();
        // The root object a case makes (with its heartbeat and pruning timers and its
        // accounts) is the case's own: none left by an earlier one runs on this clock.
        Pliro::resetSharedForTests();

        demo = server->demoUserId();
        account = std::make_shared<PliroAccount>();
        auto me = std::make_shared<PliroUser>();
        me->setUserID(demo);
        me->setScreenName(QStringLiteral("pliro_demo"));
        account->setUser(me);
        account->setApiRoot(q(server->apiRoot()));
        account->setOAuth2Token(q(server->issueToken(demo, false)));

        host = std::make_unique<toolkit::HostView>();
        host->resize(360, 160);
        row = std::make_shared<toolkit::View>(foundation::Rect(0, 40, 360, 80));
        row->setBackgroundColor(Qt::white);
        host->rootView()->addSubview(row);
        avatar = std::make_shared<PMUserAvatarView>(foundation::Rect(10, 15, 50, 50));
        row->addSubview(avatar);
        host->show();
        host->prepareForComposition();
    }
    void TearDown() override {
        // A composition a case opened (Direct Message, Reply) closes with it.
        for (const auto &d : std::vector(toolkit::DocumentController::sharedDocumentController().documents()))
            d->close();
        host.reset();
        Pliro::resetSharedForTests();
        foundation::dispatch::drainForTests(5);
        PliroHTTPRequest::sharedNetworkManager().clearConnectionCache();
        foundation::Clock::install(nullptr);
        foundation::ServiceSettings::overrideForTests(QJsonObject());
    }

    // Virtual time with the animation engine's frames, as its timer would step them.
    void advance(double seconds) { uitest::runAnimationFrames(*clock, seconds); }
    void givePrivilegedToken() { account->setSuperpowerToken(q(server->issueToken(demo, true))); }

    // The seeded user who follows the account back (or not), as the service describes them.
    std::shared_ptr<PliroUser> seededUser(bool followsBack) {
        uint64_t id = 0;
        server->inspect([&](const sandbox::Store &st) {
            for (const auto &[uid, u] : st.users)
                if (!id && uid != demo && st.follows(demo, uid) && st.follows(uid, demo) == followsBack)
                    id = uid;
        });
        EXPECT_NE(id, 0u);
        return userWithID(id);
    }
    std::shared_ptr<PliroUser> userWithID(uint64_t id) {
        auto delivery = std::make_shared<servicetest::Delivery>();
        account->authenticatedRequest(servicetest::recordingCallback(delivery))->userWithID(id);
        EXPECT_TRUE(servicetest::waitFor([&] { return delivery->count() > 0; }));
        auto user = delivery->lastAs<PliroUser>();
        EXPECT_TRUE(user);
        return user;
    }
    bool follows(uint64_t follower, uint64_t followed) const {
        bool f = false;
        server->inspect([&](const sandbox::Store &st) { f = st.follows(follower, followed); });
        return f;
    }
    QStringList toasts() const {
        QStringList out;
        collectToasts(*host->rootView(), out);
        return out;
    }
    // The centre of a view in the host widget's Qt coordinates.
    QPoint qtPoint(const toolkit::View &view) const {
        const auto b = view.bounds();
        const auto p = view.convertPointToView(foundation::Point(b.midX(), b.midY()), nullptr);
        return QPoint(int(p.x), host->height() - int(p.y));
    }
    QImage windowPicture() {
        host->prepareForComposition();
        return host->renderImage(1.0);
    }

    std::shared_ptr<foundation::VirtualClock> clock;
    uint64_t demo = 0;
    std::shared_ptr<PliroAccount> account;
    std::unique_ptr<toolkit::HostView> host;
    std::shared_ptr<toolkit::View> row;
    std::shared_ptr<PMUserAvatarView> avatar;
};

} // namespace peopletest
