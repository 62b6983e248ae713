/*
 * Holds the state of one signed-in account and turns it into service requests, archives and
 * notifications. An account is filled by an init method or from an archive, and must already be
 * owned by a shared_ptr, because requests and streams take a reference to it from
 * shared_from_this(). Most requests name a response method as their callback; that method updates
 * the fields and posts the change. The unread poll fills plain counters, which the getters use
 * until the matching stream has data of its own. Privileged calls and direct messages need a
 * second token, and the direct-message manager stays hidden while the account is not authorized
 * for them.
 */
#include "PliroAccount.h"

#include "ClassRegistry.h"
#include "Clock.h"
#include "Keychain.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "Pliro.h"
#include "PliroAPI.h"
#include "PliroAccountDelegate.h"
#include "PliroCryptographer.h"
#include "PliroHTTPRequest.h"
#include "PliroList.h"
#include "PliroRequestError.h"
#include "PliroSuperpowerAPI.h"
#include "PliroUnread.h"
#include "PliroUser.h"
#include "ServiceSettings.h"

#include <QBuffer>
#include <QJsonObject>
#include <QPainter>
#include <QUrl>

#include <algorithm>

using foundation::ObjectRef;

const QString PliroAccountDidUpdateNotification = QStringLiteral("PliroAccountDidUpdateNotification");
const QString PliroAccountSuperpowerAuthorizeFinishedNotification =
    QStringLiteral("PliroAccountSuperpowerAuthorizeFinishedNotification");
const QString PliroAccountSuperpowerAuthorizeFailedNotification =
    QStringLiteral("PliroAccountSuperpowerAuthorizeFailedNotification");
// The object posted with this one is the boxed image, not the account, unlike the three names
// above.
const QString PliroAccountAvatarDidUpdateNotification =
    QStringLiteral("PliroAccountAvatarDidUpdateNotification");

static const foundation::ClassRegistration<PliroAccount> kRegistration("PliroAccount");

namespace {

// Made on this side, not received: superpowerAuthorizeResponse reports it when a grant's user ID
// is missing or differs from the account's.
constexpr int64_t kUidMismatchCode = 929001;
// In seconds, counted from the cacheTime that cacheUser sets.
constexpr double kUserCacheLifetime = 600.0;
// In pixels; a downloaded avatar larger than this on either side is scaled down to a square of
// this size.
constexpr int kAvatarSide = 100;
// In logical units. The device pixel ratio is the longer side divided by this, so a 100-pixel
// image gets 100 / 50 = 2.0 and a 40-pixel one 0.8; both then show 50 units wide.
constexpr double kAvatarDisplaySide = 50.0;
// Stands in for a token that neither the archive nor the keychain could give. It is not empty, so
// initWithCoder still calls verifyCredentials instead of leaving the account silently without a
// token.
const QString kUnrestorableToken = QStringLiteral("can_not_restore_token");

// Option bits per category (statuses, mentions, comments, direct messages, followers).
constexpr int64_t kStatusItemBits[] = {0x1, 0x8, 0x40, 0x200, 0x1000};
// Index i means the same category in both arrays, and each dock bit is its status-item bit shifted
// left by one. The next bit up in each group of three (0x4, 0x20, 0x100, 0x800, 0x4000) is the
// system-notification bit that versionNotificationOptions inserts.
constexpr int64_t kDockBadgeBits[] = {0x2, 0x10, 0x80, 0x400, 0x2000};

// The salt is the decimal user ID, "42" for user 42. Encoding and decoding must use the same ID,
// so a change of this form would make the tokens in existing archives unreadable.
QString saltForUserID(uint64_t userID) {
    return QString::number(userID);
}

// Copies the list while converting each typed pointer to ObjectRef, the element type encodeObjects
// takes; the objects themselves stay shared.
std::vector<ObjectRef> asObjects(const auto &list) {
    return std::vector<ObjectRef>(list.begin(), list.end());
}

// A filter list as the account's setter expects it: an array becomes an
// ObjectArray; anything else present is handed on as the wrong kind it is.
ObjectRef decodeFilterArray(foundation::KeyedUnarchiver &coder, const QString &key) {
    // A missing key gives null, which storeFilterArray takes as a plain empty list without logging
    // anything.
    if (!coder.containsKey(key)) return nullptr;
    if (coder.decodeVariant(key).typeId() == QMetaType::QVariantList)
        return std::make_shared<foundation::ObjectArray>(coder.decodeObjects(key));
    if (ObjectRef other = coder.decodeObject(key)) return other;
    // The key is present but its value could not be decoded. A bare Object keeps this apart from a
    // missing key: storeFilterArray logs it as the wrong kind and leaves the list empty.
    return std::make_shared<foundation::Object>();
}

// Reads an ID that may arrive as a JSON number or as a decimal string: 42 and "42" both give 42. A
// negative or fractional number and unreadable text give nothing. Zero is returned as a valid
// value, so a caller that treats 0 as no user must test for it.
std::optional<uint64_t> unsignedMember(const QJsonValue &value) {
    if (value.isDouble()) {
        // toInteger returns the default for a number that is not whole, so 12.5 becomes -1 and is
        // refused by the same test as a negative one.
        const qint64 n = value.toInteger(-1);
        if (n >= 0) return uint64_t(n);
        return std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        const uint64_t n = value.toString().toULongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

} // namespace

PliroAccount::PliroAccount() = default;
PliroAccount::~PliroAccount() = default;

// --- creation and coding -----------------------------------------------------------

std::shared_ptr<PliroAccount> PliroAccount::init() {
    // Each way of creating an account runs this first. initWithCoder then overwrites the options
    // with the archived ones, so the default matters for accounts made by sign-in.
    notificationOptions_ = kDefaultNotificationOptions;
    usersByUsername_.clear();
    // The owned streams are made on first use.
    return self();
}

std::shared_ptr<PliroAccount> PliroAccount::initWithUserID(uint64_t userID, const QString &oAuth2Token) {
    init();
    auto user = std::make_shared<PliroUser>();
    user->setUserID(userID);
    // Goes through setUser rather than the field, so a user with a usable image address starts its
    // avatar download. That takes self(), which is why these steps cannot move into the
    // constructor.
    setUser(user);
    oAuth2Token_ = oAuth2Token;
    filterAdvertisements_ = true;
    // The root is copied, so a later change of the service settings does not move this account. An
    // account whose root is empty asks the settings on each call to apiRoot() instead.
    apiRoot_ = foundation::ServiceSettings::current()->apiRoot().toString();
    return self();
}

std::shared_ptr<PliroAccount> PliroAccount::initWithUsernamePasswordApiRoot(const QString &username,
                                                                            const QString &password,
                                                                            const QString &apiRoot) {
    init();
    username_ = username;
    password_ = password;
    apiRoot_ = apiRoot;
    return self();
}

std::shared_ptr<PliroAccount> PliroAccount::initWithUsername(const QString &username,
                                                             const QString &password) {
    return initWithUsernamePasswordApiRoot(username, password,
                                           foundation::ServiceSettings::current()->apiRoot().toString());
}

const QStringList &PliroAccount::archiveKeys() {
    // Allocated once and never freed, so the reference stays valid even for code that runs while
    // static objects are being destroyed at exit.
    static const QStringList &keys = *new QStringList{"username",       "oauth-token",
                                                      "api-root",       "notification-options",
                                                      "user",           "keyword-filters",
                                                      "user-filters",   "user-highlighters",
                                                      "client-filters", "filter-advertisements",
                                                      "profile-image",  "superpower-token-expired",
                                                      "saved-searches", "lists",
                                                      "token",          "superpower-token"};
    return keys;
}

void PliroAccount::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    // The accessors create empty lists or start an avatar download, as reading them always does.
    auto *self = const_cast<PliroAccount *>(this);
    // Without a user the tokens below are salted with "0", and initWithCoder does not read them
    // back, since it restores tokens for a non-zero ID only.
    const uint64_t userID = user_ ? user_->userID() : 0;
    const PliroCryptographer &cipher = PliroCryptographer::sharedCryptographer();

    coder.encodeString(username_, QStringLiteral("username"));
    // "oauth-token": the legacy token is never stored in clear text, so nothing is written.
    coder.encodeString(apiRoot(), QStringLiteral("api-root"));
    // The decoder passes this value through versionNotificationOptions. A value with bits above
    // the low 31 comes back unchanged, while a lower one is taken for the older layout and
    // rewritten.
    coder.encodeInt64(notificationOptions_, QStringLiteral("notification-options"));
    coder.encodeObject(user_, QStringLiteral("user"));
    coder.encodeObjects(asObjects(self->keywordFilters()), QStringLiteral("keyword-filters"));
    coder.encodeObjects(asObjects(self->userFilters()), QStringLiteral("user-filters"));
    coder.encodeObjects(asObjects(self->userHighlighters()), QStringLiteral("user-highlighters"));
    coder.encodeObjects(asObjects(self->clientFilters()), QStringLiteral("client-filters"));
    coder.encodeBool(filterAdvertisements_, QStringLiteral("filter-advertisements"));
    // This can be null while a download is running; the key is then left out, and the restored
    // account begins without a picture.
    const QImage avatar = self->profileImage();
    if (!avatar.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        // The buffer must be open before save() writes to it. If encoding fails, no
        // "profile-image" key is written rather than a damaged one.
        buffer.open(QIODevice::WriteOnly);
        if (avatar.save(&buffer, "PNG")) coder.encodeBytes(png, QStringLiteral("profile-image"));
    }
    coder.encodeBool(superpowerTokenExpired_, QStringLiteral("superpower-token-expired"));
    // The conversion to a QVariantList matters: initWithCoder accepts that type only and would
    // skip a value typed as QStringList.
    coder.encodeVariant(QVariant(self->savedSearchKeywords()).toList(), QStringLiteral("saved-searches"));
    // Reads the optional directly instead of calling lists(), which would create an empty list. An
    // account that has no lists yet therefore writes no key and is restored in the same state.
    if (lists_) coder.encodeObjects(asObjects(*lists_), QStringLiteral("lists"));
    // Both tokens are encrypted with the salt of the user encoded above, so the archived user and
    // the archived tokens must belong together.
    const QString salt = saltForUserID(userID);
    coder.encodeString(cipher.encryptText(oAuth2Token_, salt), QStringLiteral("token"));
    coder.encodeString(cipher.encryptText(superpowerToken_, salt), QStringLiteral("superpower-token"));
}

ObjectRef PliroAccount::initWithCoder(foundation::KeyedUnarchiver &coder, ObjectRef selfRef) {
    // selfRef must be the shared pointer that owns this very object. Any other argument gives null
    // before a field is touched.
    auto account = std::dynamic_pointer_cast<PliroAccount>(selfRef);
    if (!account || account.get() != this) return nullptr;
    init();
    username_ = coder.decodeString(QStringLiteral("username"));
    apiRoot_ = coder.decodeString(QStringLiteral("api-root"));
    // Assigned to the field, not through setNotificationOptions, so that restoring does not
    // announce a settings change and thereby ask for another save.
    notificationOptions_ =
        versionNotificationOptions(coder.decodeInt64(QStringLiteral("notification-options")));
    // Must come before restoreTokens, which needs the user's ID for the salt and the keychain
    // names. It may also start an avatar download; the archived picture set below is shown until
    // that one arrives.
    setUser(coder.decodeObjectOf<PliroUser>(QStringLiteral("user")));
    // Stored as PNG (see encodeWithCoder): naming the format spares the start
    // loading every image plug-in to guess it; anything else is still guessed.
    const QByteArray avatarData = coder.decodeBytes(QStringLiteral("profile-image"));
    // Bytes that neither attempt can decode leave the image null, and profileImage() then asks for
    // a new download.
    QImage avatar = QImage::fromData(avatarData, "PNG");
    if (avatar.isNull() && !avatarData.isEmpty()) avatar = QImage::fromData(avatarData);
    if (!avatar.isNull()) {
        // The display ratio is worked out again from the pixel size: an image of 100 by 60 takes
        // the longer side and gets 100 / 50 = 2.0.
        QImage shown = avatar;
        shown.setDevicePixelRatio(std::max(shown.width(), shown.height()) / kAvatarDisplaySide);
        setProfileImage(shown);
    }
    superpowerTokenExpired_ = coder.decodeBool(QStringLiteral("superpower-token-expired"));

    // A missing or differently typed value leaves the optional unset, and entries that are not
    // strings are dropped one by one without losing the rest.
    const QVariant searches = coder.decodeVariant(QStringLiteral("saved-searches"));
    if (searches.typeId() == QMetaType::QVariantList) {
        QStringList keys;
        for (const QVariant &v : searches.toList())
            if (v.typeId() == QMetaType::QString) keys << v.toString();
        savedSearchKeywords_ = keys;
    }
    // The type is checked first so that an archive without lists leaves lists_ unset instead of
    // holding an empty list. Elements that are not PliroList are skipped.
    if (coder.decodeVariant(QStringLiteral("lists")).typeId() == QMetaType::QVariantList) {
        std::vector<std::shared_ptr<PliroList>> lists;
        for (const ObjectRef &o : coder.decodeObjects(QStringLiteral("lists")))
            if (auto list = std::dynamic_pointer_cast<PliroList>(o)) lists.push_back(std::move(list));
        lists_ = std::move(lists);
    }

    // containsKey separates a saved "off" from an archive that lacks the key; the second case
    // turns the filter on, as initWithUserID does.
    const QString advertisementsKey = QStringLiteral("filter-advertisements");
    filterAdvertisements_ = coder.containsKey(advertisementsKey) ? coder.decodeBool(advertisementsKey) : true;
    for (const char *key : {"keyword-filters", "user-filters", "user-highlighters", "client-filters"}) {
        // Maps the archive's hyphenated keys to the names setFilterArray compares with. A new
        // filter list needs its entry here, in the loop's key list, in setFilterArray and in
        // encodeWithCoder, or it is lost on restart.
        static const auto &keyPaths = *new QHash<QString, QString>{{"keyword-filters", "keywordFilters"},
                                                                   {"user-filters", "userFilters"},
                                                                   {"user-highlighters", "userHighlighters"},
                                                                   {"client-filters", "clientFilters"}};
        const QString archiveKey = QString::fromLatin1(key);
        setFilterArray(decodeFilterArray(coder, archiveKey), keyPaths.value(archiveKey));
    }

    // restoreTokens reads user_ without a null test, so this condition is its precondition. Once
    // it has run, the token is never empty, and the check below therefore starts for each restored
    // account with a user ID.
    if (user_ && user_->userID() != 0) restoreTokens(coder);
    // A dead token is rejected here, which marks it expired and brings up the refresh sheet.
    if (!oAuth2Token_.isNull()) verifyCredentials(nullptr);
    return selfRef;
}

void PliroAccount::restoreTokens(foundation::KeyedUnarchiver &coder) {
    const uint64_t userID = user_->userID();
    const QString salt = saltForUserID(userID);
    const PliroCryptographer &cipher = PliroCryptographer::sharedCryptographer();
    // The sources are tried in order: the archive, then the keychain entry for this user ID, then
    // the placeholder. The keychain is read only when the archive gave nothing.
    oAuth2Token_ = cipher.decryptText(coder.decodeString(QStringLiteral("token")), salt);
    if (oAuth2Token_.isEmpty())
        oAuth2Token_ = desktop::Keychain::shared()
                           ->findGenericPassword(keychainService(), keyChainAccountForUserID(userID))
                           .value_or(QString());
    if (oAuth2Token_.isEmpty()) oAuth2Token_ = kUnrestorableToken;
    superpowerToken_ = cipher.decryptText(coder.decodeString(QStringLiteral("superpower-token")), salt);
    // Tests for null, not for empty as above: an empty but non-null text is kept as it is, and the
    // keychain is not asked.
    if (superpowerToken_.isNull()) restoreSuperpowerTokenFromKeychain();
}

int64_t PliroAccount::versionNotificationOptions(int64_t options) {
    // Values above 0x7FFFFFFF, which includes all negative ones, already have the present layout
    // and pass unchanged. The upper bits set below put each converted value in that range, so
    // converting twice does no harm.
    if (uint64_t(options) > 0x7FFFFFFFull) return options;
    // Works on a list of bits, lowest first, so that inserting one shifts all later bits up. The
    // old layout had two bits per category, the new one has three.
    std::vector<int> digits;
    for (int bit = 0; bit < 24; ++bit)
        digits.push_back(int((uint64_t(options) >> bit) & 1));
    // Each old pair moves up by one place; the new system-notification bit is off
    // for statuses and on for the other categories.
    const std::pair<int, int> inserts[] = {{2, 0}, {5, 1}, {8, 1}, {11, 1}, {14, 1}};
    // Each index already counts the insertions before it, so the order matters. The first pair
    // stays, the second moves up one place, the third two, and so on: the old mention bits 2 and 3
    // become 3 and 4. An old value of 0x3 gives 0x4923, that is 0x3 plus the new bits 5, 8, 11 and
    // 14.
    for (const auto &[index, digit] : inserts)
        digits.insert(digits.begin() + index, digit);
    // Marks the result as converted. The list now holds 29 bits, of which the loop copies the
    // lowest 24.
    uint64_t result = 0xFFFFFFFF80000000ull;
    for (int bit = 0; bit < 24; ++bit)
        if (digits[size_t(bit)]) result |= (uint64_t(1) << bit);
    return int64_t(result);
}

// --- identity -----------------------------------------------------------------------

bool PliroAccount::isEqualToAccount(const PliroAccount *account) const {
    // A username on this side decides alone, even when both accounts have users. Without one, the
    // users are compared, and an account with neither a username nor a user ID equals nothing, not
    // even itself.
    if (!account) return false;
    if (!username_.isEmpty()) return username_ == account->username_;
    if (!user_ || user_->userID() == 0) return false;
    return account->user_ && user_->isEqual(account->user_.get());
}

bool PliroAccount::isEqual(const foundation::Object *object) const {
    const auto *account = dynamic_cast<const PliroAccount *>(object);
    return account && isEqualToAccount(account);
}

QString PliroAccount::keychainService() const {
    return Pliro::globalKeychainService();
}

QString PliroAccount::keyChainAccountForUserID(uint64_t userID) {
    // The ID is written as a signed number, 42 giving "AccessToken:42". Existing keychain entries
    // are found by this exact text, so its form must not change.
    return QStringLiteral("AccessToken:%1").arg(qint64(userID));
}

void PliroAccount::setUser(const std::shared_ptr<PliroUser> &user) {
    // The previous picture stays in place until the new user's has been downloaded and decoded. A
    // null user is allowed and starts no download.
    user_ = user;
    requestProfileImageWithCallback(nullptr);
}

void PliroAccount::updateWithAccount(const std::shared_ptr<PliroAccount> &account) {
    // Takes over a fresh sign-in of the same user and ignores an account of anyone else. The
    // fields are copied directly, without an avatar request or a notification, and the privileged
    // token, filters and options of this account are kept.
    if (!account || !user_ || !account->user_ || !user_->isEqual(account->user_.get())) return;
    oAuth2Token_ = account->oAuth2Token_;
    user_ = account->user_;
    oAuthToken_ = account->oAuthToken_;
    oAuthTokenSecret_ = account->oAuthTokenSecret_;
    tokenExpired_ = account->tokenExpired_;
    expireTime_ = account->expireTime_;
}

void PliroAccount::verifyCredentials(PliroCallbackRef callback) {
    // The caller's callback travels as the info object of the target callback and comes back as
    // the second argument of verifyCredentialsResponse. userWithUsername passes its callback on in
    // the same way.
    authenticatedRequest(PliroCallbackForTarget(self(), &PliroAccount::verifyCredentialsResponse,
                                                QStringLiteral("verifyCredentialsResponse"), callback))
        ->verifyCredentials();
}

void PliroAccount::verifyCredentialsResponse(const ObjectRef &result, const ObjectRef &info) {
    if (auto user = std::dynamic_pointer_cast<PliroUser>(result)) {
        // The user is stored before the notification goes out, so observers that read the account
        // see the new data.
        setUser(user);
        myUserDidUpdate(user);
    }
    // The waiting callback receives this account whether or not the result was a user, so its
    // argument does not tell success from failure.
    if (auto callback = std::dynamic_pointer_cast<PliroCallback>(info)) callback->invoke(self());
}

void PliroAccount::myUserDidUpdate(const ObjectRef &) {
    foundation::NotificationCenter::defaultCenter().post(PliroAccountDidUpdateNotification, self());
}

// --- request factories ----------------------------------------------------------------

QString PliroAccount::apiRoot() const {
    return apiRoot_.isEmpty() ? foundation::ServiceSettings::current()->apiRoot().toString() : apiRoot_;
}

std::shared_ptr<PliroAPI> PliroAccount::authenticatedRequest(PliroCallbackRef callback) {
    // shared_from_this() throws if no shared_ptr owns the account, so none of the request methods
    // may be called from a constructor or on a stack object.
    return PliroAPI::authenticatedRequestWithAPIRoot(
        apiRoot(), std::static_pointer_cast<PliroAccount>(shared_from_this()), std::move(callback));
}

std::shared_ptr<PliroAPI> PliroAccount::authenticatedRequestWithCompletion(PliroCallback::Block completion) {
    return authenticatedRequest(PliroCallbackForBlock(std::move(completion), nullptr));
}

std::shared_ptr<PliroAPI> PliroAccount::request(PliroCallbackRef callback) {
    // Passes no account, unlike the factories around it, so this is the way to make a call that
    // does not act for the signed-in user.
    return PliroAPI::requestWithAPIRoot(apiRoot(), std::move(callback));
}

std::shared_ptr<PliroSuperpowerAPI> PliroAccount::authenticatedSuperpowerRequest(PliroCallbackRef callback) {
    return PliroSuperpowerAPI::authenticatedRequestWithAPIRoot(
        apiRoot(), std::static_pointer_cast<PliroAccount>(shared_from_this()), std::move(callback));
}

std::shared_ptr<PliroSuperpowerAPI>
PliroAccount::authenticatedSuperpowerRequestWithCompletion(PliroCallback::Block completion) {
    return authenticatedSuperpowerRequest(PliroCallbackForBlock(std::move(completion), nullptr));
}

// --- privileged authorization ------------------------------------------------------------

void PliroAccount::authorizeSuperpowerWithUsername(const QString &username, const QString &password) {
    // One authorization at a time. A second call while one is running is dropped without a
    // notification; superpowerAuthorizeResponse opens the way again.
    if (superpowerAuthorizing_) return;
    superpowerAuthorizing_ = true;
    authenticatedRequest(PliroCallbackForTarget(self(), &PliroAccount::superpowerAuthorizeResponse,
                                                QStringLiteral("superpowerAuthorizeResponse"), nullptr))
        ->superpowerTokenWithUsername(username, password);
}

void PliroAccount::superpowerAuthorizeResponse(const ObjectRef &result, const ObjectRef &) {
    // Cleared before anything is posted, so an observer of the failure can start a new attempt at
    // once. The finished notification comes last, after success, after an error and also after an
    // answer that is neither an error nor a JSON object.
    superpowerAuthorizing_ = false;
    if (auto error = std::dynamic_pointer_cast<PliroRequestError>(result)) {
        superpowerAuthorizeFailedWithError(error);
    } else if (const QJsonValue answer = PliroAPI::jsonValue(result); answer.isObject()) {
        const QJsonObject object = answer.toObject();
        const QJsonValue tokenValue = object.value(QStringLiteral("access_token"));
        const QString token = tokenValue.isString() ? tokenValue.toString() : QString();
        // A missing or unreadable ID becomes 0, which the test below refuses, so it ends as a
        // mismatch.
        const uint64_t uid = unsignedMember(object.value(QStringLiteral("uid"))).value_or(0);
        // A grant without a user, or for another user, is never taken for this account's.
        if (uid != 0 && user_ && uid == user_->userID()) {
            // The token must be in place before the direct messages are refreshed, because
            // directMessagesManager() gives null while the account is not authorized.
            superpowerTokenExpired_ = false;
            superpowerToken_ = token;
            refreshDirectMessages();
            foundation::NotificationCenter::defaultCenter().post(
                PliroAccountSuperpowerAuthorizeStateChangedNotification, self());
            // Saved at once, since the archive is where this token is kept; without it a restart
            // would lose the authorization.
            Pliro::sharedPliro()->saveCurrentState();
        } else {
            superpowerAuthorizeFailedWithError(PliroRequestError::errorWithCode(kUidMismatchCode));
        }
    }
    foundation::NotificationCenter::defaultCenter().post(PliroAccountSuperpowerAuthorizeFinishedNotification,
                                                         self());
}

void PliroAccount::superpowerAuthorizeFailedWithError(const std::shared_ptr<PliroRequestError> &error) {
    foundation::NotificationCenter::defaultCenter().post(
        PliroAccountSuperpowerAuthorizeFailedNotification, self(),
        {{QStringLiteral("error"), foundation::toVariant(error)}});
}

void PliroAccount::deauthorizeSuperpower() {
    // The keychain copy must go together with the field: restoreTokens falls back to it when the
    // archive yields null, and a copy left there would bring the authorization back at the next
    // start. The manager of direct messages is not destroyed, only hidden by its getter.
    superpowerToken_ = QString();
    superpowerTokenExpired_ = false;
    updateSuperpowerTokenToKeychain(QString());
    Pliro::sharedPliro()->saveCurrentState();
    foundation::NotificationCenter::defaultCenter().post(
        PliroAccountSuperpowerAuthorizeStateChangedNotification, self());
}

QString PliroAccount::superpowerKeychainAccount() const {
    // Without a user the name ends in 0, so the user must be set before this entry is read or
    // deleted.
    return QStringLiteral("superpower_token:%1").arg(qint64(user_ ? user_->userID() : 0));
}

void PliroAccount::restoreSuperpowerTokenFromKeychain() {
    // When the keychain has no entry, the field keeps the value it had.
    if (auto token =
            desktop::Keychain::shared()->findGenericPassword(keychainService(), superpowerKeychainAccount()))
        superpowerToken_ = *token;
}

void PliroAccount::updateSuperpowerTokenToKeychain(const QString &token) {
    // The archive holds the privileged token; the keychain is only ever cleared.
    if (token.isNull())
        desktop::Keychain::shared()->deleteGenericPassword(keychainService(), superpowerKeychainAccount());
}

// --- users ------------------------------------------------------------------------------------

void PliroAccount::userWithUsername(const QString &screenName, PliroCallbackRef callback) {
    // A cached user is answered before this method returns, so callers must be ready for their
    // callback to run at once. The hit also goes through cacheUser, which renews its time: a user
    // asked for again within ten minutes stays cached.
    if (auto cached = usersByUsername_.value(screenName)) {
        userResponse(cached, callback);
        return;
    }
    authenticatedRequest(
        PliroCallbackForTarget(self(), &PliroAccount::userResponse, QStringLiteral("userResponse"), callback))
        ->userWithUsername(screenName);
}

void PliroAccount::userResponse(const ObjectRef &result, const ObjectRef &info) {
    // Errors come through here too. cacheUser ignores anything that is not a user, and the
    // callback still receives the original result.
    cacheUser(result);
    if (auto callback = std::dynamic_pointer_cast<PliroCallback>(info)) callback->invoke(result);
}

void PliroAccount::cacheUser(const ObjectRef &object) {
    auto user = std::dynamic_pointer_cast<PliroUser>(object);
    // The key is the name in the answer, not the name that was asked for. If the two differ, the
    // next lookup by the old name goes to the service again.
    if (!user || user->screenName().isNull()) return;
    user->setCacheTime(foundation::Clock::timeIntervalSinceReferenceDate());
    usersByUsername_.insert(user->screenName(), user);
}

void PliroAccount::pruneUserCache() {
    const double now = foundation::Clock::timeIntervalSinceReferenceDate();
    // A user cached at 1000 survives a run at 1600 and is removed by the first one after it.
    usersByUsername_.removeIf(
        [now](const auto &entry) { return now - entry.value()->cacheTime() > kUserCacheLifetime; });
}

// --- avatar -------------------------------------------------------------------------------------

QImage PliroAccount::profileImage() {
    // Returns at once, with a null image when none is loaded yet; the picture is announced later
    // by postAvatar. The flag keeps repeated reads, such as those of a redrawing view, from
    // starting a download each.
    if (profileImage_.isNull() && !requestingAvatar_) requestProfileImageWithCallback(nullptr);
    return profileImage_;
}

void PliroAccount::requestProfileImageWithCallback(const ObjectRef &) {
    if (!user_) return;
    const QUrl url(user_->profileLargeImageUrl());
    // Returns before the flag is set, so an account whose user has no usable address yet tries
    // again on the next read.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return;
    requestingAvatar_ = true;
    auto request = PliroHTTPRequest::requestWithURL(url);
    // The reply must arrive as raw bytes, because the callback looks for a boxed QByteArray and
    // drops any other result.
    request->setParsesJSON(false);
    // Weak: a download in flight does not keep a removed account alive.
    std::weak_ptr<PliroAccount> weak = self();
    request->setResponseCallback(PliroCallbackForBlock([weak](const ObjectRef &result, const ObjectRef &) {
        const auto account = weak.lock();
        if (!account) return;
        // Cleared for failures as well; otherwise one failed download would stop profileImage()
        // from ever trying again.
        account->requestingAvatar_ = false;
        if (auto data = std::dynamic_pointer_cast<foundation::Box<QByteArray>>(result))
            account->postAvatar(data->value());
    }));
    request->startRequest();
}

void PliroAccount::postAvatar(const QByteArray &data) {
    QImage image = QImage::fromData(data);
    // Bytes that are not an image leave the present picture as it is and announce nothing.
    if (image.isNull()) return;
    // Larger pictures are reduced, smaller ones keep their pixels and are adjusted by the ratio
    // alone.
    if (image.width() > kAvatarSide || image.height() > kAvatarSide)
        image = scaleImage(image, QSize(kAvatarSide, kAvatarSide));
    image.setDevicePixelRatio(std::max(image.width(), image.height()) / kAvatarDisplaySide);
    setProfileImage(image);
    foundation::NotificationCenter::defaultCenter().post(PliroAccountAvatarDidUpdateNotification,
                                                         foundation::Box<QImage>::make(image));
}

QImage PliroAccount::scaleImage(const QImage &image, const QSize &size) {
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clearing it leaves the strips beside a picture that is
    // not square transparent.
    out.fill(Qt::transparent);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0 || size.isEmpty()) return out;
    const double w = image.width(), h = image.height();
    const double W = size.width(), H = size.height();
    // Fits the longer side and keeps the proportions: 200 by 100 on a 100 by 100 canvas is drawn
    // 100 wide and 100 * 100 / 200 = 50 high, at x 0 and y 25.
    const double drawnW = w > h ? W : w * W / h;
    const double drawnH = w > h ? h * H / w : H;
    const float x = (float(W) - float(drawnW)) / 2.0f;
    const float y = (float(H) - float(drawnH)) / 2.0f;
    // The ratio is reset on a copy, so the picture is measured in plain pixels and the caller's
    // image keeps its own ratio.
    QImage source = image;
    source.setDevicePixelRatio(1.0);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRectF(x, y, drawnW, drawnH), source);
    return out;
}

// Activity -----------------------------------------------------------------------------

#include "Dispatch.h"
#include "PliroBaseStatus.h"
#include "PliroComment.h"
#include "PliroCommentMentionsStream.h"
#include "PliroCommentsByMeStream.h"
#include "PliroCommentsToMeStream.h"
#include "PliroComposition.h"
#include "PliroConcreteStatusesStream.h"
#include "PliroDirectMessagesConversationManager.h"
#include "PliroFavoritesStream.h"
#include "PliroFileManager.h"
#include "PliroMentionsStream.h"
#include "PliroReceivedDirectMessageStream.h"
#include "PliroStatus.h"
#include "PliroTimelineStream.h"
#include "PliroUserNotificationCenter.h"
#include "PliroWeightedTextLength.h"
#include "PrivateFiles.h"

#include <QFile>

// This and the next two carry the account as their object. The first two announce settings that
// the accounts file keeps, so a change made past the methods that post them is not announced for
// saving.
const QString PliroAccountSavedSearchesDidChangeNotification =
    QStringLiteral("PliroAccountSavedSearchesDidChangeNotification");
const QString PliroAccountSettingsDidChangeNotification =
    QStringLiteral("PliroAccountSettingsDidChangeNotification");
const QString PliroAccountListsDidUpdateNotification =
    QStringLiteral("PliroAccountListsDidUpdateNotification");

namespace {
using CompositionBox = foundation::Box<std::shared_ptr<PliroComposition>>;
constexpr double kDirectMessageStreamingAfterSend = 90.0;
// Answers that are more than plain failures: listsResponse turns the first into a flag for the
// screens, and favoriteActionResponse reads the other two as the status's actual state.
constexpr int64_t kListsAccessDeniedCode = 21330;
constexpr int64_t kAlreadyFavoriteCode = 20704;
constexpr int64_t kNotFavoriteCode = 20705;
} // namespace

void PliroAccount::refreshTimelines() {
    // The newest status held locally is sent along, so the service counts from there; 0 is sent if
    // there is no stream.
    const auto home = timelineStream();
    authenticatedRequest(PliroCallbackForTarget(self(), &PliroAccount::unreadCountResponse,
                                                QStringLiteral("unreadCountResponse"), nullptr))
        ->unreadCountSinceID(home ? home->newestStatusID() : 0);
    if (auto d = delegate()) d->accountDidCheckingUnreadCount(self());
}

void PliroAccount::unreadCountResponse(const ObjectRef &result, const ObjectRef &) {
    // A failed poll changes nothing; a rejected token was marked by the call object.
    const auto unread = std::dynamic_pointer_cast<PliroUnread>(result);
    if (!unread) return;
    // Keeps the account alive until the end of the method, since the streams, the notification
    // center and the delegate called below may lead to the last outside reference being dropped.
    auto keep = self();
    setNewStatusesCount(int64_t(unread->newStatus()));
    setNewStatusMentionsCount(int64_t(unread->newStatusMentions()));
    setNewCommentMentionsCount(int64_t(unread->newCommentMentions()));
    setNewCommentsCount(int64_t(unread->newComments()));
    // A number above zero also refreshes the direct messages when the account is authorized for
    // them, which in turn resets this counter.
    setNewDirectMessagesCount(int64_t(unread->newDirectMessages()));
    // Must run before the new number is stored, as it compares with the last poll. Going from 3 to
    // 5 notifies with 5; a repeated 5 or a fall to 4 stays silent.
    if (unread->newFollowers() > uint64_t(newFollowersCount_)) {
        if (auto center = PliroUserNotificationCenter::defaultUserNotificationCenter())
            center->scheduleNotificationForNewFollowersCount(int64_t(unread->newFollowers()), keep);
    }
    setNewFollowersCount(int64_t(unread->newFollowers()));
    // New statuses have no reset call, unlike the three kinds below: their count is asked for
    // relative to the newest status, so loading newer ones is enough.
    if (unread->newStatus() != 0)
        if (auto s = timelineStream()) s->loadNewer();
    if (unread->newStatusMentions() != 0) {
        if (auto s = statusMentionsStream()) s->loadNewer();
        // After the load is started the count is cleared on the service, so the next poll does not
        // report and load the same items again. The types are the numbers of the switch in
        // resetUnreadCountWithType.
        resetUnreadCountWithType(2);
    }
    if (unread->newCommentMentions() != 0) {
        if (auto s = commentMentionsStream()) s->loadNewer();
        resetUnreadCountWithType(5);
    }
    if (unread->newComments() != 0) {
        if (auto s = commentsToMeStream()) s->loadNewer();
        resetUnreadCountWithType(1);
    }
    // The delegate gets the counts as the service sent them, although some of the account's own
    // counters are back at 0 by now.
    if (auto d = delegate()) d->accountFinishCheckingUnreadCount(keep, unread);
}

void PliroAccount::resetUnreadCountWithType(uint64_t type) {
    // Sent without a callback. If it fails, the local counter is still cleared, and the next poll
    // brings the service's number back. An unknown type is sent as well but changes no local
    // counter.
    authenticatedRequest(nullptr)->resetUnreadWithType(type);
    switch (type) {
    case 1:
        newCommentsCount_ = 0;
        break;
    case 2:
        newStatusMentionsCount_ = 0;
        break;
    case 3:
        newDirectMessagesCount_ = 0;
        break;
    case 4:
        newFollowersCount_ = 0;
        break;
    case 5:
        newCommentMentionsCount_ = 0;
        break;
    default:
        break;
    }
}

// Once the stream has data its own unread count is used, which falls as items are read; until then
// the last polled number serves. The next three getters work the same way.
int64_t PliroAccount::newStatusesCount() {
    const auto s = timelineStream();
    return s && s->hasData() ? s->unreadCount() : newStatusesCount_;
}

int64_t PliroAccount::newStatusMentionsCount() {
    const auto s = statusMentionsStream();
    return s && s->hasData() ? s->unreadCount() : newStatusMentionsCount_;
}

int64_t PliroAccount::newCommentMentionsCount() {
    const auto s = commentMentionsStream();
    return s && s->hasData() ? s->unreadCount() : newCommentMentionsCount_;
}

int64_t PliroAccount::newCommentsCount() {
    const auto s = commentsToMeStream();
    return s && s->hasData() ? s->unreadCount() : newCommentsCount_;
}

int64_t PliroAccount::newDirectMessagesCount() {
    // Counts conversations with unread messages, not messages. The polled number, which the
    // service counts, is used only while there is no manager.
    if (const auto m = directMessagesManager()) return int64_t(m->unreadConversations().size());
    return newDirectMessagesCount_;
}

void PliroAccount::setNewDirectMessagesCount(int64_t v) {
    newDirectMessagesCount_ = v;
    // The manager is tested first, so an account without privileged access keeps the polled number
    // instead of having it reset.
    if (v != 0 && directMessagesManager()) refreshDirectMessages();
}

bool PliroAccount::hasAnythingUnread() {
    // Ignores the notification options, unlike the two tests that follow.
    return hasFreshTweets() || hasFreshMentions() || hasFreshComments() || hasFreshDirectMessages() ||
           hasNewFollowers();
}

bool PliroAccount::hasFreshAnythingApplicableToStatusItem() {
    // Tested in this order, each only when its bit is set.
    if ((notificationOptions_ & kStatusItemBits[0]) && hasFreshTweets()) return true;
    if ((notificationOptions_ & kStatusItemBits[1]) && hasFreshMentions()) return true;
    if ((notificationOptions_ & kStatusItemBits[2]) && hasFreshComments()) return true;
    if ((notificationOptions_ & kStatusItemBits[3]) && hasFreshDirectMessages()) return true;
    return (notificationOptions_ & kStatusItemBits[4]) && hasNewFollowers();
}

bool PliroAccount::hasFreshAnythingApplicableToDockBadge() {
    if ((notificationOptions_ & kDockBadgeBits[0]) && hasFreshTweets()) return true;
    if ((notificationOptions_ & kDockBadgeBits[1]) && hasFreshMentions()) return true;
    if ((notificationOptions_ & kDockBadgeBits[2]) && hasFreshComments()) return true;
    if ((notificationOptions_ & kDockBadgeBits[3]) && hasFreshDirectMessages()) return true;
    return (notificationOptions_ & kDockBadgeBits[4]) && hasNewFollowers();
}

int64_t PliroAccount::unreadCountForDockBadge() {
    // Adds the categories whose dock bit is set. With options 0x82 (statuses and comments), 4
    // unread statuses and 3 comments give 7, however many mentions wait.
    int64_t sum = 0;
    if (notificationOptions_ & kDockBadgeBits[0]) sum += newStatusesCount();
    if (notificationOptions_ & kDockBadgeBits[1]) sum += newMentionsCount();
    if (notificationOptions_ & kDockBadgeBits[2]) sum += newCommentsCount();
    if (notificationOptions_ & kDockBadgeBits[3]) sum += newDirectMessagesCount();
    if (notificationOptions_ & kDockBadgeBits[4]) sum += newFollowersCount();
    return sum;
}

void PliroAccount::refreshMentions() {
    if (auto s = statusMentionsStream()) s->loadNewer();
    if (auto s = commentMentionsStream()) s->loadNewer();
}

void PliroAccount::refreshComments() {
    if (auto s = commentsToMeStream()) s->loadNewer();
    // The account's own comments are not part of the unread poll; this is where they are brought
    // up to date.
    if (auto s = commentsByMeStream()) s->loadNewer();
}

void PliroAccount::forceRefreshTimelines() {
    // Loads the four streams without asking for counts first, so it works even when the poll would
    // report nothing new. Direct messages are left out.
    if (auto s = timelineStream()) s->loadNewer();
    if (auto s = statusMentionsStream()) s->loadNewer();
    if (auto s = commentMentionsStream()) s->loadNewer();
    if (auto s = commentsToMeStream()) s->loadNewer();
}

void PliroAccount::refreshDirectMessages() {
    const auto manager = directMessagesManager();
    if (!manager) return;
    // The service's count is not reset while received messages are still loading. The refresh is
    // asked for in either case.
    if (!manager->receivedStream() || !manager->receivedStream()->isLoading()) resetUnreadCountWithType(3);
    manager->refresh();
}

void PliroAccount::refreshTimelineForType(int64_t type) {
    // Handles home statuses (0) and direct messages (3) and ignores other types. Unlike
    // refreshDirectMessages, it does not reset the service's count.
    if (type == 0) {
        if (auto s = timelineStream()) s->loadNewer();
    } else if (type == 3) {
        if (auto m = directMessagesManager()) m->refresh();
    }
}

// --- sending ---

QString PliroAccount::appendQuotationToText(const QString &text,
                                            const std::shared_ptr<PliroBaseStatus> &status) {
    if (!status) return text;
    // The two-argument arg() fills both places in one pass, so a "%1" inside a name or a text is
    // not taken for a placeholder.
    const QString quotation =
        QStringLiteral(" //@%1:%2")
            .arg(status->user() ? status->user()->screenName() : QString(), status->text());
    // All or nothing: a quotation is never shortened. A text of weight 100 takes a quotation of
    // weight 40 but is returned unchanged for one of 41.
    if (PliroWeightedTextLength(text) + PliroWeightedTextLength(quotation) <= 140) return text + quotation;
    return text;
}

void PliroAccount::sendCompletedComposition(const std::shared_ptr<PliroComposition> &c) {
    if (!c) return;
    // The composition travels in a box as the callback's info, so didSendCompletedComposition
    // knows which one an answer belongs to even when several are being sent.
    const auto cb = PliroCallbackForTarget(self(), &PliroAccount::didSendCompletedComposition,
                                           QStringLiteral("didSendCompletedComposition:info:"),
                                           std::make_shared<CompositionBox>(c));
    // Type 3 is a direct message, 2 a repost, 1 a reply; any other value is sent as a new post.
    switch (c->type()) {
    case 3: {
        const auto manager = directMessagesManager();
        // Asks for faster polling before the message goes out and is paired with the one
        // endStreaming() below, so overlapping sends each end their own request.
        if (manager) manager->requestStreaming();
        const auto to = c->directMessageUser();
        authenticatedSuperpowerRequest(cb)->sendDirectMessage(c->text(), to ? to->userID() : 0);
        // The poll this send asked for ends on the same manager, even if the
        // account has another one by then (or none).
        const std::weak_ptr<PliroDirectMessagesConversationManager> weak = manager;
        if (manager)
            foundation::dispatch::after(kDirectMessageStreamingAfterSend, [weak] {
                if (auto m = weak.lock()) m->endStreaming();
            });
        break;
    }
    case 2: {
        // When the status being reposted is also the reply target, one call does both: the service
        // is asked to comment as well. A missing status is sent as ID 0.
        const auto reposted = c->retweetingStatus();
        const bool alsoComment =
            reposted && c->replyToStatus() && c->replyToStatus()->isEqual(reposted.get());
        authenticatedRequest(cb)->repost(c->text(), reposted ? reposted->sid() : 0, alsoComment);
        break;
    }
    case 1: {
        std::shared_ptr<PliroBaseStatus> target = c->replyToStatus();
        std::shared_ptr<PliroComment> comment;
        // A reply to a comment needs both IDs, so the comment is set aside and the target becomes
        // the status it belongs to. Answering comment 9 on status 5 sends 5 and 9; answering the
        // status itself sends 5 and 0.
        if (target && target->isComment()) {
            comment = std::dynamic_pointer_cast<PliroComment>(target);
            target = comment ? comment->replyToStatus() : nullptr;
        }
        authenticatedRequest(cb)->reply(c->text(), target ? target->sid() : 0, comment ? comment->sid() : 0);
        const auto reposting = c->retweetingStatus();
        // The user also chose to repost the status being answered. The quotations are added
        // innermost first: the comment, then the target's own text if it is itself a repost. Each
        // one that would pass the length limit is left out.
        if (target && reposting && target->isEqual(reposting.get())) {
            QString text = c->text();
            if (comment) text = appendQuotationToText(text, comment);
            if (target->quotedBaseStatus()) text = appendQuotationToText(text, target);
            // Sent without a callback, so the composition's outcome depends on the reply alone.
            authenticatedRequest(nullptr)->repost(text, target->sid(), false);
        }
        break;
    }
    default:
        authenticatedRequest(cb)->updateWithComposition(c);
        break;
    }
}

void PliroAccount::didSendCompletedComposition(const ObjectRef &result, const ObjectRef &info) {
    const auto box = std::dynamic_pointer_cast<CompositionBox>(info);
    const auto composition = box ? box->value() : nullptr;
    if (!composition) return;
    if (const auto error = std::dynamic_pointer_cast<PliroRequestError>(result)) {
        composition->errorSending();
        if (auto d = delegate()) d->accountDidFailToPost(self(), composition, error->errorString(), error);
    }
    composition->didSend(result);
}

// --- status actions ---

void PliroAccount::toggleFavoriteOfStatus(const std::shared_ptr<PliroStatus> &status) {
    if (!status) return;
    // The old state is kept for the answer. The status is changed and announced before the request
    // is sent, so the screen reacts at once, and favoriteActionResponse corrects it later if
    // needed.
    const bool was = status->favorited();
    const QVariantMap info{{QStringLiteral("status"), foundation::toVariant(status)},
                           {QStringLiteral("favorite-state"), was}};
    status->setFavorited(!was);
    postStatusFavoriteStateChangedNotification(status);
    auto api = authenticatedRequest(PliroCallbackForTarget(self(), &PliroAccount::favoriteActionResponse,
                                                           QStringLiteral("favoriteActionResponse:info:"),
                                                           foundation::Box<QVariantMap>::make(info)));
    if (was)
        api->unfavoriteStatusID(status->sid());
    else
        api->favoriteStatusID(status->sid());
}

void PliroAccount::favoriteActionResponse(const ObjectRef &result, const ObjectRef &info) {
    const auto box = std::dynamic_pointer_cast<foundation::Box<QVariantMap>>(info);
    if (!box) return;
    const auto status = foundation::fromVariantAs<PliroStatus>(box->value().value(QStringLiteral("status")));
    if (!status) return;
    const bool was = box->value().value(QStringLiteral("favorite-state")).toBool();
    if (const auto error = std::dynamic_pointer_cast<PliroRequestError>(result)) {
        // The service says which state it is in.
        if (error->code() == kAlreadyFavoriteCode)
            status->setFavorited(true);
        else if (error->code() == kNotFavoriteCode)
            status->setFavorited(false);
        else
            status->setFavorited(was);
    } else {
        // On success the state in the answer replaces the assumed one. An answer that is not a
        // JSON object leaves the assumed state in place.
        const QJsonValue json = PliroAPI::jsonValue(result);
        if (json.isObject()) {
            const auto answered = PliroModel::objectWithJSONObject<PliroStatus>(
                json.toObject().value(QStringLiteral("status")), self());
            status->setFavorited(answered && answered->favorited());
        }
    }
    // Posted a second time because the views already show the assumed state and must follow a
    // correction.
    postStatusFavoriteStateChangedNotification(status);
}

void PliroAccount::postStatusFavoriteStateChangedNotification(const std::shared_ptr<PliroStatus> &status) {
    foundation::NotificationCenter::defaultCenter().post(
        PliroStatusFavoriteStateDidChangeNotifiaction, self(),
        {{QStringLiteral("status"), foundation::toVariant(status)}});
}

void PliroAccount::toggleLikeOfStatus(const std::shared_ptr<PliroStatus> &status) {
    if (!status) return;
    // Switched at once like a favorite, but simpler: no notification is posted here, and an error
    // just puts the old value back. The callback holds the status, so it is still there when the
    // answer comes.
    const bool was = status->liked();
    status->setLiked(!was);
    auto api = authenticatedSuperpowerRequestWithCompletion(
        [status, was](const ObjectRef &result, const ObjectRef &) {
            if (std::dynamic_pointer_cast<PliroRequestError>(result)) status->setLiked(was);
        });
    if (was)
        api->unlikeStatusID(status->sid());
    else
        api->likeStatusID(status->sid());
}

void PliroAccount::deleteStatus(const std::shared_ptr<PliroBaseStatus> &status) {
    if (!status) return;
    // Picks the call by the kind of object, and returns without an announcement for kinds that
    // cannot be deleted here.
    if (std::dynamic_pointer_cast<PliroStatus>(status))
        authenticatedRequest(nullptr)->destoryStatus(status->sid());
    else if (status->isComment())
        authenticatedRequest(nullptr)->destoryComment(status->sid());
    else
        return;
    // Posted right after the request is sent, without waiting for the answer, so views drop the
    // status at once.
    foundation::NotificationCenter::defaultCenter().post(PliroStatusDeleteNotification, status);
}

// --- settings ---

void PliroAccount::setNotificationOptions(int64_t options) {
    // Setting the same value posts nothing and so asks for no save. New values must keep the bits
    // above the low 31 set, or the next restore converts them as if they were in the older layout.
    if (options == notificationOptions_) return;
    notificationOptions_ = options;
    foundation::NotificationCenter::defaultCenter().post(PliroAccountSettingsDidChangeNotification, self());
}

void PliroAccount::setFilterAdvertisements(bool v) {
    if (v == filterAdvertisements_) return;
    filterAdvertisements_ = v;
    foundation::NotificationCenter::defaultCenter().post(PliroAccountSettingsDidChangeNotification, self());
}

// --- saved searches ---

QStringList &PliroAccount::savedSearchKeywords() {
    // Created on first use. The caller gets a reference to the list itself; after editing it
    // directly, notifiesSavedSearchChanged() must be called to have the change announced.
    if (!savedSearchKeywords_) savedSearchKeywords_ = QStringList();
    return *savedSearchKeywords_;
}

QString PliroAccount::searchKeywordForSearchKey(const QString &key) {
    if (isUserSearch(key)) return key.mid(1);
    // A topic key loses its first and last character, so five characters give the middle three. A
    // key shorter than three has nothing between its marks and gives an empty text.
    if (isTopicSearch(key)) return key.size() < 3 ? QStringLiteral("") : key.mid(1, key.size() - 2);
    return key;
}

void PliroAccount::saveSearchWithSearchKey(const QString &key) {
    // The newest search goes first. An equal key already in the list is not looked for;
    // removeSavedSearchWithSearchKey removes all equal ones together.
    savedSearchKeywords().insert(0, key);
    notifiesSavedSearchChanged();
}

void PliroAccount::removeSavedSearchWithSearchKey(const QString &key) {
    savedSearchKeywords().removeAll(key);
    notifiesSavedSearchChanged();
}

void PliroAccount::notifiesSavedSearchChanged() {
    foundation::NotificationCenter::defaultCenter().post(PliroAccountSavedSearchesDidChangeNotification,
                                                         self());
}

// --- friend groups ---

std::vector<std::shared_ptr<PliroList>> &PliroAccount::lists() {
    if (!lists_) lists_.emplace();
    return *lists_;
}

void PliroAccount::updateLists() {
    if (loadingLists_) return;
    loadingLists_ = true;
    // The flag is cleared while a load runs, and its old value is kept so that a failure unrelated
    // to access can put it back.
    deniedBeforeLoad_ = listsAccessDenied_;
    listsAccessDenied_ = false;
    authenticatedRequest(PliroCallbackForTarget(self(), &PliroAccount::listsResponse,
                                                QStringLiteral("listsResponse:info:"), nullptr))
        ->lists();
}

void PliroAccount::listsResponse(const ObjectRef &result, const ObjectRef &) {
    loadingLists_ = false;
    if (const auto array = std::dynamic_pointer_cast<foundation::ObjectArray>(result)) {
        listsLoaded_ = true;
        auto &groups = lists();
        // The answer replaces the whole list. Clearing also removes the entry made below, which is
        // archived with the others and would otherwise appear twice after a restart.
        groups.clear();
        // This group does not come from the service. It is made here under a fixed ID and placed
        // first, so it is there even when the service returns no groups.
        auto circle = std::make_shared<PliroList>();
        circle->setListID(QStringLiteral("__friend_circle__"));
        circle->setName(QStringLiteral("好友圈"));
        circle->setDescription(QStringLiteral("最新好友动态"));
        circle->setMemberCount(std::numeric_limits<int64_t>::max());
        groups.push_back(circle);
        for (const auto &list : array->as<PliroList>())
            groups.push_back(list);
        for (const auto &list : groups)
            list->setAccount(self());
    } else if (const auto error = std::dynamic_pointer_cast<PliroRequestError>(result);
               error && error->code() == kListsAccessDeniedCode) {
        // The groups already held are kept; the flag tells the screens why there are no new ones.
        listsAccessDenied_ = true;
    } else {
        // Any other failure keeps what was shown, but still ends the load for the
        // screens waiting on it (a pull would spin for ever otherwise).
        listsAccessDenied_ = deniedBeforeLoad_;
        QVariantMap info;
        if (const auto error = std::dynamic_pointer_cast<PliroRequestError>(result))
            info.insert(QStringLiteral("error"), foundation::toVariant(error));
        foundation::NotificationCenter::defaultCenter().post(PliroAccountListsDidUpdateNotification, self(),
                                                             info);
        // Returns early because the notification has been posted with its error; the line below
        // would post it again without one.
        return;
    }
    foundation::NotificationCenter::defaultCenter().post(PliroAccountListsDidUpdateNotification, self());
}

// --- direct messages ---

std::shared_ptr<PliroDirectMessagesConversationManager> PliroAccount::directMessagesManager() {
    // A manager that already exists is hidden, not released, while the account is not authorized,
    // and comes back with its conversations afterwards. Callers must therefore test for null each
    // time instead of keeping an earlier result.
    if (!superpowerAuthorized()) return nullptr;
    if (!directMessagesManager_)
        directMessagesManager_ = PliroDirectMessagesConversationManager::managerWithAccount(self());
    return directMessagesManager_;
}

QString PliroAccount::directMessageCachePath() const {
    // One file per user, "42.zip" for user 42. Without a user the name is "0.zip", so the user
    // must be set before messages are saved or restored.
    const uint64_t id = user_ ? user_->userID() : 0;
    return PliroFileManager::subCacheDirectory(QStringLiteral("messages")) +
           QStringLiteral("/%1.zip").arg(id);
}

void PliroAccount::saveDirectMessages() {
    // Nothing is written while the account is not authorized, and an archive from earlier stays on
    // disk.
    const auto manager = directMessagesManager();
    if (!manager) return;
    const QByteArray data = foundation::KeyedArchiver::archivedData(manager);
    // A failed write is logged and goes no further, so the rest of a save carries on.
    if (!foundation::PrivateFiles::writeAtomically(directMessageCachePath(), data))
        foundation::log(QStringLiteral("could not write the direct-message archive"));
}

std::shared_ptr<PliroDirectMessagesConversationManager> PliroAccount::restoreDirectMessageManager() {
    QFile file(directMessageCachePath());
    // No file is the normal case for a new account; the getter then makes an empty manager on
    // first use.
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const auto manager =
        foundation::KeyedUnarchiver::unarchive<PliroDirectMessagesConversationManager>(file.readAll());
    // The link to the account is set after decoding, because requests made by the restored manager
    // need the live account.
    if (manager) manager->setAccount(self());
    return manager;
}

void PliroAccount::didRestoreFromDisk() {
    // Kept even while not authorized; the getter hides it until authorized again.
    directMessagesManager_ = restoreDirectMessageManager();
    refreshDirectMessages();
}

void PliroAccount::willSaveToDisk() {
    saveDirectMessages();
}

void PliroAccount::stopDirectMessageStreaming() {
    // Uses the field rather than the getter, so that polling can be stopped even after the
    // authorization is gone.
    if (directMessagesManager_) {
        // Relies on each endStreaming() lowering the count, and is followed by one more call once
        // it has reached zero.
        while (directMessagesManager_->streamingRequestCount() > 0)
            directMessagesManager_->endStreaming();
        directMessagesManager_->endStreaming();
    }
}

// Filters ------------------------------------------------------------------------

#include "Clock.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "PliroStatusAccountMentionFilter.h"
#include "PliroStatusAdvertisementFilter.h"
#include "PliroStatusKeywordFilter.h"
#include "PliroStatusSourceFilter.h"
#include "PliroStatusUserHighlighter.h"

const QString PliroAccountFilterSetDidChangeNotification =
    QStringLiteral("PliroAccountFilterSetDidChangeNotification");

namespace {

// The one step every add goes through. The filter is complete before it joins
// the list, so a walk that later receives it never sees it change.
template <class F>
void addFilterToArray(const std::shared_ptr<F> &filter, std::vector<std::shared_ptr<F>> &list,
                      double effectiveTime) {
    // Both times come from one reading of the clock, so their distance is exactly effectiveTime:
    // added at 1000 for 3600 seconds, a filter expires at 4600. The callers set the keyword, user
    // or source first and announce afterwards.
    const double now = foundation::Clock::timeIntervalSinceReferenceDate();
    filter->setCreateTime(now);
    filter->setExpireTime(now + effectiveTime);
    list.push_back(filter);
}

template <class F> void appendAll(PliroStatusFilterList &out, const std::vector<std::shared_ptr<F>> &list) {
    out.insert(out.end(), list.begin(), list.end());
}

template <class F> bool removeEqual(std::vector<std::shared_ptr<F>> &list, const PliroStatusFilter &filter) {
    return std::erase_if(list, [&](const std::shared_ptr<F> &f) { return filter.isEqual(f.get()); }) > 0;
}

template <class F> bool removeExpired(std::vector<std::shared_ptr<F>> &list) {
    const double now = foundation::Clock::timeIntervalSinceReferenceDate();
    return std::erase_if(list, [now](const std::shared_ptr<F> &f) {
               // A filter whose duration is not positive has no end and is never removed here. The
               // others go once the time is past the expiry, not at that very second.
               return f->duration() > 0 && now > f->expireTime();
           }) > 0;
}

template <class F>
std::shared_ptr<F> firstForUser(const std::vector<std::shared_ptr<F>> &list,
                                const std::shared_ptr<PliroUser> &user) {
    if (!user) return nullptr;
    // Compares IDs, not names, so a user who has since changed the screen name is still found.
    for (const auto &f : list)
        if (f->userID() == user->userID()) return f;
    return nullptr;
}

template <class F>
void storeFilterArray(std::vector<std::shared_ptr<F>> &list, const foundation::ObjectRef &array) {
    // The list is emptied first, so null and a wrong kind of object both end as an empty list, the
    // second with a log line. Nothing is announced.
    list.clear();
    if (!array) return;
    const auto objects = std::dynamic_pointer_cast<foundation::ObjectArray>(array);
    if (!objects) {
        foundation::log(QStringLiteral("wrong!!"));
        return;
    }
    list = objects->as<F>();
}

} // namespace

PliroStatusFilterList PliroAccount::allFilters() {
    // Returns a new list, so filters added or removed later do not disturb a walk over this one.
    // The order is fixed: keywords, users, highlighters, clients, the mention marker,
    // advertisements. The reserve adds two places for the last two.
    PliroStatusFilterList all;
    all.reserve(keywordFilters_.size() + userFilters_.size() + userHighlighters_.size() +
                clientFilters_.size() + 2);
    appendAll(all, keywordFilters_);
    appendAll(all, userFilters_);
    appendAll(all, userHighlighters_);
    appendAll(all, clientFilters_);

    // The marker is reused while the account's user is the same; a walk may still
    // hold the old one, so a changed user gets a new marker rather than an edit.
    const uint64_t userID = user_ ? user_->userID() : 0;
    const QString screenName = user_ ? user_->screenName() : QString();
    if (!mentionHighlighter_ || mentionHighlighter_->userID() != userID ||
        mentionHighlighter_->screenName() != screenName)
        mentionHighlighter_ = std::make_shared<PliroStatusAccountMentionFilter>(
            std::static_pointer_cast<PliroAccount>(shared_from_this()), userID, screenName);
    all.push_back(mentionHighlighter_);

    if (filterAdvertisements_) {
        // Made once and kept when the option is switched off, so switching it on again reuses the
        // same object.
        if (!advertisementFilter_) advertisementFilter_ = std::make_shared<PliroStatusAdvertisementFilter>();
        all.push_back(advertisementFilter_);
    }
    return all;
}

void PliroAccount::addFilterWithKeyword(const QString &keyword, double effectiveTime) {
    // An empty keyword is refused. Equal filters are not looked for, so adding the same keyword
    // twice keeps two entries, which removeFilter removes together.
    if (keyword.isEmpty()) return;
    auto filter = std::make_shared<PliroStatusKeywordFilter>();
    filter->setKeyword(keyword);
    addFilterToArray(filter, keywordFilters_, effectiveTime);
    filterSetDidChange();
}

void PliroAccount::addFilterWithUser(const std::shared_ptr<PliroUser> &user, double effectiveTime) {
    // Both name and ID are required, since the filter stores both and filterForUser finds it by
    // the ID. An incomplete user is ignored without a notification.
    if (!user || user->screenName().isNull() || user->userID() == 0) return;
    auto filter = std::make_shared<PliroStatusUserFilter>();
    filter->setScreenname(user->screenName());
    filter->setUserID(user->userID());
    addFilterToArray(filter, userFilters_, effectiveTime);
    filterSetDidChange();
}

void PliroAccount::addHighlighterWithUser(const std::shared_ptr<PliroUser> &user, double effectiveTime) {
    if (!user || user->screenName().isNull() || user->userID() == 0) return;
    auto filter = std::make_shared<PliroStatusUserHighlighter>();
    filter->setScreenname(user->screenName());
    filter->setUserID(user->userID());
    addFilterToArray(filter, userHighlighters_, effectiveTime);
    filterSetDidChange();
}

void PliroAccount::addFilterWithClientName(const QString &clientName, double effectiveTime) {
    // Tests for null only, so an empty client name is accepted, unlike an empty keyword.
    if (clientName.isNull()) return;
    auto filter = std::make_shared<PliroStatusSourceFilter>();
    filter->setSource(clientName);
    addFilterToArray(filter, clientFilters_, effectiveTime);
    filterSetDidChange();
}

std::shared_ptr<PliroStatusUserFilter>
PliroAccount::filterForUser(const std::shared_ptr<PliroUser> &user) const {
    return firstForUser(userFilters_, user);
}

std::shared_ptr<PliroStatusUserHighlighter>
PliroAccount::highlighterForUser(const std::shared_ptr<PliroUser> &user) const {
    return firstForUser(userHighlighters_, user);
}

void PliroAccount::removeFilter(std::shared_ptr<PliroStatusFilter> filter) {
    // Held by value: the caller may pass an element of the very list it empties.
    if (!filter) return;
    // The caller does not say which list holds the filter, so all four are tried. The change is
    // announced even when none of them had it.
    removeEqual(keywordFilters_, *filter);
    removeEqual(clientFilters_, *filter);
    removeEqual(userHighlighters_, *filter);
    removeEqual(userFilters_, *filter);
    filterSetDidChange();
}

void PliroAccount::pruneFilters() {
    bool removed = false;
    // The |= matters: a chain with || would stop at the first list that lost a filter and leave
    // the later ones unpruned. The announcement waits until all four are done and is skipped when
    // nothing expired, so a regular run causes no needless work.
    removed |= removeExpired(keywordFilters_);
    removed |= removeExpired(userFilters_);
    removed |= removeExpired(userHighlighters_);
    removed |= removeExpired(clientFilters_);
    if (removed) filterSetDidChange();
}

void PliroAccount::filterSetDidChange() {
    foundation::NotificationCenter::defaultCenter().post(PliroAccountFilterSetDidChangeNotification,
                                                         shared_from_this());
}

void PliroAccount::setFilterArray(const foundation::ObjectRef &array, const QString &keyPath) {
    // An unknown path is ignored without a log line, so these names must match the ones
    // initWithCoder passes.
    if (keyPath == QLatin1String("keywordFilters"))
        storeFilterArray(keywordFilters_, array);
    else if (keyPath == QLatin1String("userFilters"))
        storeFilterArray(userFilters_, array);
    else if (keyPath == QLatin1String("userHighlighters"))
        storeFilterArray(userHighlighters_, array);
    else if (keyPath == QLatin1String("clientFilters"))
        storeFilterArray(clientFilters_, array);
}
// --- end of Filters

// Streams ------------------------------------------------------------------------

#include "PliroCommentMentionsStream.h"
#include "PliroCommentsByMeStream.h"
#include "PliroCommentsToMeStream.h"
#include "PliroFavoritesStream.h"
#include "PliroLikesStream.h"
#include "PliroMentionsStream.h"
#include "PliroRepliesStream.h"
#include "PliroRepostsStream.h"
#include "PliroTimelineStream.h"
#include "PliroUserTimelineStream.h"

namespace {

template <class S> const std::shared_ptr<S> &ownedStream(std::shared_ptr<S> &slot, PliroAccount &account) {
    if (!slot) {
        slot = std::make_shared<S>();
        // The account owns the stream, so the link back must be weak; a strong one would make a
        // cycle and neither would ever be freed.
        slot->setAccountWeakly(std::static_pointer_cast<PliroAccount>(account.shared_from_this()));
    }
    return slot;
}

template <class S>
std::shared_ptr<S> streamForStatus(PliroAccount &account, const std::shared_ptr<PliroStatus> &status) {
    // A new stream on each call, which the account does not keep. It may therefore hold the
    // account strongly, and it lives as long as the caller keeps it.
    auto stream = std::make_shared<S>();
    stream->setBaseStatus(status);
    stream->setAccount(std::static_pointer_cast<PliroAccount>(account.shared_from_this()));
    return stream;
}

} // namespace

std::shared_ptr<PliroTimelineStream> PliroAccount::timelineStream() {
    return ownedStream(timelineStream_, *this);
}

std::shared_ptr<PliroMentionsStream> PliroAccount::statusMentionsStream() {
    return ownedStream(statusMentionsStream_, *this);
}

std::shared_ptr<PliroCommentMentionsStream> PliroAccount::commentMentionsStream() {
    return ownedStream(commentMentionsStream_, *this);
}

std::shared_ptr<PliroCommentsToMeStream> PliroAccount::commentsToMeStream() {
    return ownedStream(commentsToMeStream_, *this);
}

std::shared_ptr<PliroCommentsByMeStream> PliroAccount::commentsByMeStream() {
    return ownedStream(commentsByMeStream_, *this);
}

std::shared_ptr<PliroFavoritesStream> PliroAccount::favoritesStream() {
    return ownedStream(favoritesStream_, *this);
}

std::shared_ptr<PliroUserTimelineStream>
PliroAccount::timelineStreamForUser(const std::shared_ptr<PliroUser> &user) {
    if (!user_ || !user) return nullptr;
    const QString key = user->screenName() + QStringLiteral("/timeline");
    // operator[] adds an empty entry for an unknown key, which is filled a few lines below. Asking
    // twice for the same user gives the same stream until pruneStatusCache drops it.
    if (auto cached = std::dynamic_pointer_cast<PliroUserTimelineStream>(userDetailsStreamsCache_[key]))
        return cached;
    auto stream = std::make_shared<PliroUserTimelineStream>();
    // The cache is the account's, so the stream links back weakly.
    stream->setAccountWeakly(std::static_pointer_cast<PliroAccount>(shared_from_this()));
    stream->setUser(user);
    userDetailsStreamsCache_[key] = stream;
    return stream;
}

std::shared_ptr<PliroRepliesStream>
PliroAccount::repliesStreamForStatus(const std::shared_ptr<PliroStatus> &status) {
    return streamForStatus<PliroRepliesStream>(*this, status);
}

std::shared_ptr<PliroRepostsStream>
PliroAccount::repostsStreamForStatus(const std::shared_ptr<PliroStatus> &status) {
    return streamForStatus<PliroRepostsStream>(*this, status);
}

std::shared_ptr<PliroLikesStream>
PliroAccount::likesStreamForStatus(const std::shared_ptr<PliroStatus> &status) {
    return streamForStatus<PliroLikesStream>(*this, status);
}

void PliroAccount::pruneStatusCache() {
    const double now = foundation::Clock::timeIntervalSinceReferenceDate();
    std::erase_if(userDetailsStreamsCache_, [now](const auto &entry) {
        // Drops empty entries and streams whose cache time is more than ten minutes old. A screen
        // that still holds such a stream keeps it, but the next request for that user makes a new
        // one.
        return !entry.second || now - entry.second->cacheTime() > 600;
    });
}
