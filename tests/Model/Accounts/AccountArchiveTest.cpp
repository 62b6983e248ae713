/*
 * Archives accounts and restores them in the same process, to check which values survive, which
 * are enciphered and what replaces those that are missing or unusable. Restoring a token tries the
 * archive first, then the keychain, and for the access token ends in a placeholder text that the
 * server check later marks as expired. The shared keychain and cryptographer take part in this, so
 * tests that need another key or an empty keychain change them around the encoding and decoding
 * steps. Further tests cover option conversion, account equality, avatar download and scaling, and
 * the cache of looked-up users. Network results arrive through the event loop, which is why those
 * tests wait for a condition.
 */
#include "AccountTestSupport.h"

#include "KeyedArchiver.h"
#include "Log.h"
#include "ModelTestSupport.h"
#include "PliroAPI.h"
#include "PliroStatusKeywordFilter.h"

#include <QPainter>

using namespace accounttest;
using namespace servicetest;
using foundation::KeyedArchiver;
using foundation::KeyedUnarchiver;

namespace {

class AccountArchiveTest : public AccountsLive {
protected:
    // Decoding uses the keychain and key generation that are set at the time of the call, so a
    // test must arrange both beforehand.
    std::shared_ptr<PliroAccount> restore(const QByteArray &archive) {
        return KeyedUnarchiver::unarchive<PliroAccount>(archive);
    }
};

TEST_F(AccountArchiveTest, WritesItsKeysWithBothTokensEnciphered) {
    auto account = accountFor(uid);
    const QString token = account->oAuth2Token();
    account->setSuperpowerToken(QStringLiteral("privileged-token-text"));
    account->setOAuthToken(QStringLiteral("legacy-token-text"));
    account->setPassword(QStringLiteral("secret-password"));
    account->addFilterWithKeyword(QStringLiteral("spoiler"), 0);
    const QByteArray data = KeyedArchiver::archivedData(account);

    // The written keys are compared with the declared ones as sets. A declared key may be absent
    // from an archive, but an undeclared one must not appear.
    const QSet<QString> written = modeltest::rootArchiveKeys(data);
    const QSet<QString> all = modeltest::keySet(PliroAccount::archiveKeys());
    EXPECT_EQ(PliroAccount::archiveKeys().size(), 16);
    EXPECT_TRUE(written.contains("token") && written.contains("superpower-token"));
    EXPECT_FALSE(written.contains("oauth-token")) << "the legacy clear-text field stays empty";
    EXPECT_FALSE(written.contains("lists")) << "never loaded";
    EXPECT_TRUE(written.contains("saved-searches")) << "read through its accessor";
    EXPECT_TRUE(all.contains(written));
    // The raw bytes are searched, so a secret would be found under whichever key it had been
    // stored.
    for (const char *secret : {"privileged-token-text", "legacy-token-text", "secret-password"})
        EXPECT_FALSE(data.contains(secret)) << secret;
    EXPECT_FALSE(data.contains(token.toUtf8()));

    // The salt is the decimal user ID.
    QString cipher;
    // The archive is a CBOR map whose "objects" array holds one entry per object, with its class
    // name and its values. The enciphered token is picked out of the account's entry and
    // deciphered here without going through the account's own decoding.
    const QCborMap top = QCborValue::fromCbor(data).toMap();
    for (const QCborValue &entry : top.value(QStringLiteral("objects")).toArray())
        if (entry.toMap().value(QStringLiteral("class")).toString() == QStringLiteral("PliroAccount"))
            cipher = entry.toMap()
                         .value(QStringLiteral("values"))
                         .toMap()
                         .value(QStringLiteral("token"))
                         .toString();
    EXPECT_EQ(PliroCryptographer::sharedCryptographer().decryptText(cipher, QString::number(uid)), token);

    auto back = restore(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->oAuth2Token(), token);
    EXPECT_EQ(back->superpowerToken(), QStringLiteral("privileged-token-text"));
    // Neither the legacy token nor the password comes back: both are left out on purpose and are
    // null after a restore, even though they were set before archiving.
    EXPECT_TRUE(back->oAuthToken().isNull());
    EXPECT_TRUE(back->password().isNull());
    EXPECT_TRUE(back->filterAdvertisements());
    ASSERT_EQ(back->keywordFilters().size(), 1u);
    EXPECT_EQ(back->keywordFilters()[0]->keyword(), QStringLiteral("spoiler"));
    EXPECT_EQ(back->notificationOptions(), PliroAccount::kDefaultNotificationOptions);
}

TEST_F(AccountArchiveTest, AccessTokenFallsBackToTheKeychainThenToThePlaceholder) {
    const QString keychainToken = QStringLiteral("token-from-keychain");
    struct Case {
        const char *name;
        bool cipherToken;      // the archive holds a token
        bool otherMachine;     // ... enciphered under another key
        bool keychainHasToken; // the older keychain place holds one
        // When this is null, the token read from the account before archiving is the expected one.
        const char *expected;  // null: the archived token
    };
    const Case cases[] = {{"deciphered", true, false, true, nullptr},
                          {"missing, keychain", false, false, true, "token-from-keychain"},
                          {"undecipherable, keychain", true, true, true, "token-from-keychain"},
                          {"missing, nothing anywhere", false, false, false, "can_not_restore_token"},
                          {"undecipherable, nothing anywhere", true, true, false, "can_not_restore_token"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new keychain for each case keeps a token stored by an earlier case from being found in
        // this one.
        keychain = std::make_shared<desktop::MemoryKeychain>();
        desktop::Keychain::setShared(keychain);
        if (c.keychainHasToken)
            keychain->setPassword(kKeychainService, PliroAccount::keyChainAccountForUserID(uid),
                                  keychainToken);
        auto account = accountFor(uid);
        // A fixed text, so that the undecipherable cases fail the same way on every run.
        account->setOAuth2Token(QStringLiteral("archived-token-text"));
        // Read before the token may be cleared below, so that it still holds the text the first
        // case expects back.
        const QString archived = account->oAuth2Token();
        if (!c.cipherToken) account->setOAuth2Token(QString());
        // Enciphering under another key makes a token that is present in the archive but cannot be
        // read, as after moving the file to a different computer.
        if (c.otherMachine)
            PliroCryptographer::sharedCryptographer().setKeyGeneration([](const QString &salt) {
                return PMGenerateTokenCipherKeyForIdentity(salt, "another machine");
            });
        const QByteArray data = KeyedArchiver::archivedData(account);
        // The normal key has to return before the restore. With the other key still in place the
        // token would decipher, and the fallback would not be reached.
        PliroCryptographer::sharedCryptographer().setKeyGeneration(PMGenerateTokenCipherKey);

        auto back = restore(data);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->oAuth2Token(), c.expected ? QString::fromUtf8(c.expected) : archived);
    }
}

// The keychain entry stays in place throughout. It is used while the account has no privileged
// token and is passed over once the archive carries one.
TEST_F(AccountArchiveTest, PrivilegedTokenComesFromTheKeychainOnlyWhenTheArchiveHasNone) {
    keychain->setPassword(kKeychainService, QStringLiteral("superpower_token:%1").arg(uid), "older");
    auto account = accountFor(uid);
    EXPECT_EQ(restore(KeyedArchiver::archivedData(account))->superpowerToken(), QStringLiteral("older"));
    account->setSuperpowerToken(QStringLiteral("archived"));
    EXPECT_EQ(restore(KeyedArchiver::archivedData(account))->superpowerToken(), QStringLiteral("archived"));
}

TEST_F(AccountArchiveTest, PlaceholderTokenIsMarkedExpiredByTheFirstVerification) {
    // Recording starts before the restore, so that a notification posted early is not missed.
    Recorder expiry({PliroAccessTokenExpriedNotification});
    auto account = accountFor(uid);
    account->setOAuth2Token(QString());
    auto back = restore(KeyedArchiver::archivedData(account));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->oAuth2Token(), QStringLiteral("can_not_restore_token"));
    // The flag is not expected right after decoding: it takes an answered verification, so the
    // test waits for the notification first.
    ASSERT_TRUE(waitFor([&] { return expiry.count(PliroAccessTokenExpriedNotification) > 0; }));
    EXPECT_TRUE(back->tokenExpired());
    EXPECT_EQ(expiry.posted[0].object, std::static_pointer_cast<foundation::Object>(back));
}

TEST_F(AccountArchiveTest, AnArchiveOfUserIDZeroRestoresNoTokens) {
    auto account = std::make_shared<PliroAccount>()->initWithUserID(0, QStringLiteral("t"));
    account->setSuperpowerToken(QStringLiteral("p"));
    // Requests made while the account was being set up are dropped, so the check below sees just
    // those caused by the restore.
    server.clearRequests();
    auto back = restore(KeyedArchiver::archivedData(account));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->oAuth2Token().isNull());
    EXPECT_TRUE(back->superpowerToken().isNull());
    // Gives the event loop a chance to send a request, since an immediate check could pass before
    // one had gone out.
    spin();
    EXPECT_TRUE(server.requestsTo("account/get_uid.json").empty()) << "no token, no verification";
}

TEST_F(AccountArchiveTest, MissingOrWrongValuesFallBackAsTheirKeysSay) {
    auto account = accountFor(uid);
    account->addFilterWithKeyword(QStringLiteral("k"), 0);
    // Set to false because the fallback is true: once the key is removed, a result of true can
    // come only from the default.
    account->setFilterAdvertisements(false);
    const QByteArray data = KeyedArchiver::archivedData(account);
    EXPECT_FALSE(restore(data)->filterAdvertisements());

    // Each edit starts from the same archive bytes, so changes made for one check do not carry
    // over to the next.
    const auto edited = [&](const std::function<void(QCborMap &)> &edit) {
        return restore(editArchivedValues(data, "PliroAccount", edit));
    };
    EXPECT_TRUE(edited([](QCborMap &v) {
                    v.remove(QStringLiteral("filter-advertisements"));
                })->filterAdvertisements());

    foundation::LogCapture log;
    // A value of the wrong kind costs only the filters, which come back empty with a log message;
    // the account itself is still restored.
    auto wrong =
        edited([](QCborMap &v) { v.insert(QStringLiteral("keyword-filters"), QStringLiteral("text")); });
    ASSERT_TRUE(wrong);
    EXPECT_TRUE(wrong->keywordFilters().empty());
    EXPECT_TRUE(log.joined().contains(QStringLiteral("wrong!!")));

    // The older two-bit option layout is converted on the way in.
    auto old = edited([](QCborMap &v) { v.insert(QStringLiteral("notification-options"), 0x3FF); });
    EXPECT_EQ(uint64_t(old->notificationOptions()), 0xFFFFFFFF80007FFBull);

    // Foreign kinds everywhere: the account still comes back with its token.
    auto foreign = edited([](QCborMap &v) {
        for (const char *key : {"username", "api-root", "user", "saved-searches", "lists", "profile-image"})
            v.insert(QString::fromLatin1(key), 12345);
    });
    ASSERT_TRUE(foreign);
    // A number in place of the user leaves the account without one, and with it goes the user ID
    // that the token's cipher needs.
    EXPECT_EQ(foreign->user(), nullptr);
    EXPECT_TRUE(foreign->oAuth2Token().isNull()) << "without a user there is no salt, so no token";
}

// Bit 31 tells the layouts apart in these cases: both inputs that have it come back unchanged, and
// the three without it are converted. The converted results carry the bit as well.
TEST(AccountOptions, VersionNotificationOptionsConvertsTheTwoBitLayout) {
    const std::pair<uint64_t, uint64_t> cases[] = {
        {0x3FF, 0xFFFFFFFF80007FFBull},
        {0, 0xFFFFFFFF80004920ull},
        {0xFFFFFFFF80005B69ull, 0xFFFFFFFF80005B69ull},
        {0x80000000ull, 0x80000000ull},
        {0x7FF80000ull, 0xFFFFFFFF80004920ull}}; // bits above 18 drop
    for (const auto &[in, out] : cases)
        EXPECT_EQ(uint64_t(PliroAccount::versionNotificationOptions(int64_t(in))), out) << std::hex << in;
    // The same value as 0xFFFFFFFF80005B69 in the table above, read as a signed number, so the
    // defaults pass through the conversion unchanged.
    EXPECT_EQ(PliroAccount::kDefaultNotificationOptions, -2147460247);
}

// User names decide when they are set, even if the IDs differ; otherwise the user IDs do.
TEST(AccountIdentity, EqualityFollowsUserNameThenUserID) {
    const auto byID = [](uint64_t id) {
        auto a = std::make_shared<PliroAccount>()->init();
        auto u = std::make_shared<PliroUser>();
        u->setUserID(id);
        a->setUser(u);
        return a;
    };
    const auto byName = [&](const QString &name, uint64_t id) {
        auto a = std::make_shared<PliroAccount>()->initWithUsername(name, "pw");
        auto u = std::make_shared<PliroUser>();
        u->setUserID(id);
        a->setUser(u);
        return a;
    };
    EXPECT_TRUE(byID(5)->isEqualToAccount(byID(5).get()));
    EXPECT_FALSE(byID(5)->isEqualToAccount(byID(6).get()));
    EXPECT_TRUE(byName("anna", 1)->isEqualToAccount(byName("anna", 2).get())) << "by user name only";
    EXPECT_FALSE(byName("anna", 1)->isEqualToAccount(byName("bo", 1).get()));
    auto nobody = byID(0);
    // Without a user name and with user ID 0 there is nothing to identify the account by, so it
    // does not even equal itself. Code that searches for an account by equality will not find such
    // a one.
    EXPECT_FALSE(nobody->isEqualToAccount(nobody.get()));
    EXPECT_FALSE(nobody->isEqual(nobody.get()));
    EXPECT_FALSE(byID(5)->isEqual(std::make_shared<PliroUser>().get()));
    EXPECT_EQ(PliroAccount::keyChainAccountForUserID(42), QStringLiteral("AccessToken:42"));
    EXPECT_EQ(byID(42)->superpowerKeychainAccount(), QStringLiteral("superpower_token:42"));

    // A merge from another user's account changes nothing.
    auto a = byID(5), other = byID(6);
    // The two accounts have IDs 5 and 6, so neither the newer token nor the expired flag may cross
    // over.
    a->setOAuth2Token("mine");
    other->setOAuth2Token("theirs");
    other->setTokenExpired(true);
    a->updateWithAccount(other);
    EXPECT_EQ(a->oAuth2Token(), QStringLiteral("mine"));
    EXPECT_FALSE(a->tokenExpired());
}

TEST(AccountAvatar, ScaleImageFitsByAspectAndCentres) {
    QImage wide(400, 200, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    const QImage fitted = PliroAccount::scaleImage(wide, QSize(100, 100));
    ASSERT_EQ(fitted.size(), QSize(100, 100));
    // Drawn as 100 x 50, centred: rows 25..74 are painted, the bands above and below are clear.
    EXPECT_EQ(qAlpha(fitted.pixel(50, 10)), 0);
    EXPECT_EQ(qAlpha(fitted.pixel(50, 90)), 0);
    EXPECT_EQ(fitted.pixelColor(50, 50), QColor(Qt::red));
    // A pixel near the left edge shows that the image fills the whole width, not just the centre.
    EXPECT_EQ(fitted.pixelColor(1, 30), QColor(Qt::red));
    QImage tall(60, 120, QImage::Format_ARGB32);
    tall.fill(Qt::blue);
    const QImage upright = PliroAccount::scaleImage(tall, QSize(100, 100));
    // 60 x 120 is drawn as 50 x 100, so columns 25 to 74 are painted and column 10 stays clear.
    EXPECT_EQ(qAlpha(upright.pixel(10, 50)), 0);
    EXPECT_EQ(upright.pixelColor(50, 50), QColor(Qt::blue));
}

TEST_F(AccountArchiveTest, AvatarIsFittedInto100AndShownAt50WithTheImageAsObject) {
    // One size above the limit of 100 and one below it: 180 pixels shrink to 100, while 50 stay at
    // 50 and are not enlarged.
    for (const int side : {180, 50}) {
        SCOPED_TRACE(side);
        Recorder avatars({PliroAccountAvatarDidUpdateNotification});
        auto account = std::make_shared<PliroAccount>()->init();
        auto user = std::make_shared<PliroUser>();
        user->setUserID(uid);
        user->setProfileLargeImageUrl(
            url("/pictures/avatar/" + std::to_string(side) + "/" + std::to_string(uid) + ".png"));
        account->setUser(user);
        // Setting a user that has a picture address starts the download at once, before the event
        // loop runs.
        EXPECT_TRUE(account->isRequestingAvatar());
        ASSERT_TRUE(waitFor([&] { return !account->isRequestingAvatar(); }));
        const QImage image = account->profileImage();
        EXPECT_EQ(image.size(), side > 100 ? QSize(100, 100) : QSize(side, side));
        // The logical size is 50 in both rounds, so the 100 pixel image has a pixel ratio of 2 and
        // the 50 pixel one a ratio of 1.
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(50, 50));
        // The notification carries the image itself; other accounts of earlier rounds
        // may post too (the notification names no account), so look for this one's.
        ASSERT_TRUE(waitFor([&] {
            return std::any_of(avatars.posted.begin(), avatars.posted.end(), [&](const auto &note) {
                auto box = std::dynamic_pointer_cast<foundation::Box<QImage>>(note.object);
                return box && box->value() == image;
            });
        }));

        // The avatar travels in the archive.
        auto back = KeyedUnarchiver::unarchive<PliroAccount>(KeyedArchiver::archivedData(account));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->profileImage().deviceIndependentSize(), QSizeF(50, 50));
    }
}

TEST_F(AccountArchiveTest, EncodingAnAccountWithoutAvatarStartsItsDownload) {
    auto account = std::make_shared<PliroAccount>()->init();
    auto user = std::make_shared<PliroUser>();
    user->setUserID(uid);
    account->setUser(user); // no address yet: nothing starts
    EXPECT_FALSE(account->isRequestingAvatar());
    // The address is set on the user directly and the account is not given the user again, so the
    // download must be started by the encoding that follows.
    user->setProfileLargeImageUrl(url("/pictures/avatar/180/" + std::to_string(uid) + ".png"));
    KeyedArchiver::archivedData(account);
    EXPECT_TRUE(account->isRequestingAvatar());
    // Lets the download end before the account and the fixture go away.
    ASSERT_TRUE(waitFor([&] { return !account->isRequestingAvatar(); }));
}

TEST_F(AccountArchiveTest, UserLookupsAreCachedAndFailuresAreNot) {
    auto account = accountFor(uid);
    server.clearRequests();
    // One delivery object collects the results of all three lookups, so the counts below run from
    // 1 to 3.
    auto delivery = std::make_shared<Delivery>();
    account->userWithUsername(QStringLiteral("Alice_Chen"), recordingCallback(delivery));
    ASSERT_TRUE(waitFor([&] { return delivery->count() == 1; }));
    auto user = delivery->lastAs<PliroUser>();
    ASSERT_TRUE(user);
    EXPECT_EQ(account->usersByUsername().value(QStringLiteral("Alice_Chen")), user);
    // The cache time comes from the test's clock, which makes an exact comparison possible.
    EXPECT_DOUBLE_EQ(user->cacheTime(), clock->sinceReferenceDate());

    account->userWithUsername(QStringLiteral("Alice_Chen"), recordingCallback(delivery));
    // Checked without waiting: a cached user reaches the callback before the call returns, and the
    // request count below stays at 1.
    EXPECT_EQ(delivery->count(), 2u) << "a cached user is handed over at once";
    EXPECT_EQ(delivery->last(), std::static_pointer_cast<foundation::Object>(user));
    EXPECT_EQ(server.requestsTo("users/show.json").size(), 1u);

    account->userWithUsername(QStringLiteral("no_such_user_here"), recordingCallback(delivery));
    ASSERT_TRUE(waitFor([&] { return delivery->count() == 3; }));
    EXPECT_TRUE(delivery->lastAs<PliroRequestError>());
    // The failed lookup delivers an error object but leaves no entry, so Alice_Chen is still the
    // only cached user.
    EXPECT_EQ(account->usersByUsername().size(), 1);
}

} // namespace
