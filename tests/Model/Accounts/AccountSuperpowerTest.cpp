#include "AccountTestSupport.h"

#include "KeyedArchiver.h"
#include "Log.h"
#include "PliroAPI.h"

using namespace accounttest;
using namespace servicetest;

namespace {

const QStringList kSuperpowerNotifications = {PliroAccountSuperpowerAuthorizeStateChangedNotification,
                                              PliroAccountSuperpowerAuthorizeFailedNotification,
                                              PliroAccountSuperpowerAuthorizeFinishedNotification};

class AccountSuperpowerTest : public AccountsLive {
protected:
    void SetUp() override {
        AccountsLive::SetUp();
        account = accountFor(uid);
        Pliro::sharedPliro()->addAccountPostsNotification(account, false);
        spin();
    }
    // Authorizes and waits for the finished notification.
    void authorize(Recorder &log, const QString &login, const QString &password) {
        account->authorizeSuperpowerWithUsername(login, password);
        ASSERT_TRUE(
            waitFor([&] { return log.count(PliroAccountSuperpowerAuthorizeFinishedNotification) > 0; }));
        spin();
    }
    int64_t failedCode(const Recorder &log) const {
        for (const auto &n : log.posted)
            if (n.name == PliroAccountSuperpowerAuthorizeFailedNotification)
                if (auto e = foundation::fromVariantAs<PliroRequestError>(n.userInfo.value("error")))
                    return e->code();
        return -1;
    }
    QString login() const { return QStringLiteral("demo@pliro.example"); }
    QString password() const { return q(server.password(uid)); }
    std::shared_ptr<PliroAccount> account;
};

TEST_F(AccountSuperpowerTest, GrantForTheAccountsUserIsTakenSavedAndAnnounced) {
    Recorder log(kSuperpowerNotifications);
    foundation::LogCapture lines;
    server.clearRequests();
    account->authorizeSuperpowerWithUsername(login(), password());
    EXPECT_TRUE(account->isSuperpowerAuthorizing());
    account->authorizeSuperpowerWithUsername(login(), password()); // in flight: sends nothing
    ASSERT_TRUE(waitFor([&] { return log.count(PliroAccountSuperpowerAuthorizeFinishedNotification) > 0; }));
    spin();

    EXPECT_EQ(server.requestsTo("oauth2/access_token").size(), 1u);
    EXPECT_EQ(log.names(), (QStringList{PliroAccountSuperpowerAuthorizeStateChangedNotification,
                                        PliroAccountSuperpowerAuthorizeFinishedNotification}));
    for (const auto &n : log.posted)
        EXPECT_EQ(n.object, std::static_pointer_cast<foundation::Object>(account));
    EXPECT_FALSE(account->isSuperpowerAuthorizing());
    EXPECT_TRUE(account->superpowerAuthorized());
    const QString token = account->superpowerToken();
    ASSERT_FALSE(token.isEmpty());

    // Saved at once, enciphered; the password is kept nowhere.
    const QByteArray file = readFile(Pliro::applicationSupportAccountDataPath());
    ASSERT_FALSE(file.isEmpty());
    EXPECT_FALSE(file.contains(token.toUtf8()));
    EXPECT_FALSE(file.contains(password().toUtf8()));
    EXPECT_FALSE(lines.joined().contains(password()));
    EXPECT_TRUE(account->password().isNull());
    auto restored = foundation::KeyedUnarchiver::unarchiveArray(file);
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<PliroAccount>(restored[0])->superpowerToken(), token);
    EXPECT_NE(account->directMessagesManager(), nullptr);
}

TEST_F(AccountSuperpowerTest, FailuresAreAnnouncedBeforeTheFinishAndChangeNothing) {
    struct Case {
        const char *name;
        QString login, password;
        int64_t code;
    };
    const Case cases[] = {{"another user's name and password", QStringLiteral("user1@pliro.example"),
                           q(server.password(server.userId("林小雨"))), 929001},
                          {"wrong password", login(), QStringLiteral("not the password"), 21325}};
    const QString kept = q(server.issueToken(uid, true));
    account->setSuperpowerToken(kept);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = readFile(Pliro::applicationSupportAccountDataPath());
        Recorder log(kSuperpowerNotifications);
        authorize(log, c.login, c.password);
        EXPECT_EQ(log.names(), (QStringList{PliroAccountSuperpowerAuthorizeFailedNotification,
                                            PliroAccountSuperpowerAuthorizeFinishedNotification}));
        EXPECT_EQ(failedCode(log), c.code);
        EXPECT_EQ(account->superpowerToken(), kept);
        EXPECT_TRUE(account->superpowerAuthorized());
        EXPECT_FALSE(account->isSuperpowerAuthorizing());
        EXPECT_EQ(readFile(Pliro::applicationSupportAccountDataPath()), before);
    }
}

TEST_F(AccountSuperpowerTest, ExpiredTokenIsNotAuthorizedUntilANewGrant) {
    account->setSuperpowerToken(QStringLiteral("old"));
    account->setSuperpowerTokenExpired(true);
    EXPECT_FALSE(account->superpowerAuthorized());
    Recorder log(kSuperpowerNotifications);
    authorize(log, login(), password());
    EXPECT_FALSE(account->superpowerTokenExpired());
    EXPECT_NE(account->superpowerToken(), QStringLiteral("old"));
    EXPECT_TRUE(account->superpowerAuthorized());
}

TEST_F(AccountSuperpowerTest, DeauthorizationDropsTheTokenAndItsKeychainPlaceSavesAndAnnounces) {
    for (const bool hadToken : {true, false}) {
        SCOPED_TRACE(hadToken);
        if (hadToken) account->setSuperpowerToken(QStringLiteral("p"));
        account->setSuperpowerTokenExpired(true);
        keychain->setPassword(kKeychainService, account->superpowerKeychainAccount(),
                              QStringLiteral("older"));
        QFile::remove(Pliro::applicationSupportAccountDataPath());
        Recorder log(kSuperpowerNotifications);
        account->deauthorizeSuperpower();
        EXPECT_TRUE(account->superpowerToken().isNull());
        EXPECT_FALSE(account->superpowerTokenExpired());
        EXPECT_FALSE(account->superpowerAuthorized());
        EXPECT_FALSE(keychain->findGenericPassword(kKeychainService, account->superpowerKeychainAccount()));
        EXPECT_TRUE(QFile::exists(Pliro::applicationSupportAccountDataPath()));
        EXPECT_EQ(log.names(), QStringList{PliroAccountSuperpowerAuthorizeStateChangedNotification});
        EXPECT_EQ(account->directMessagesManager(), nullptr);
    }
}

} // namespace
