#pragma once

// One signed-in account of the service: its user, its API root and tokens, the
// call objects made for them, its settings, a cache of users looked up by screen
// name and the avatar of its own user. The root object keeps the ordered set and
// archives it; each account writes its own keys, the two tokens only as cipher
// text. Main thread only.

#include "KeyedArchiver.h"
#include "Object.h"
#include "PliroCallback.h"

#include <QHash>
#include <QImage>
#include <QSize>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class PliroAPI;
class PliroAccountDelegate;
class PliroBaseStatus;
class PliroComposition;
class PliroStatus;
class PliroDirectMessagesConversationManager;
class PliroList;
class PliroRequestError;
class PliroSuperpowerAPI;
class PliroUser;

// Posted with the account as object.
extern const QString PliroAccountDidUpdateNotification;
extern const QString PliroAccountSuperpowerAuthorizeFinishedNotification;
extern const QString PliroAccountSuperpowerAuthorizeFailedNotification; // "error": the PliroRequestError
// Posted with the new avatar image (a boxed QImage) as object.
extern const QString PliroAccountAvatarDidUpdateNotification;
// Activity
extern const QString PliroAccountSavedSearchesDidChangeNotification; // object: the account
// Object: the account. After a failed load other than a refusal, "error" holds
// the PliroRequestError and the lists and flags are as before the load.
extern const QString PliroAccountListsDidUpdateNotification;
// Object: the account; its notification options or its advertisement filtering changed.
extern const QString PliroAccountSettingsDidChangeNotification;
// --- end of Activity

// Filters
#include "PliroStatusFilter.h"

#include <vector>

class PliroStatusKeywordFilter;
class PliroStatusUserFilter;
class PliroStatusUserHighlighter;
class PliroStatusSourceFilter;
class PliroStatusAccountMentionFilter;
class PliroStatusAdvertisementFilter;

// Posted with the account as object whenever its filter lists change.
extern const QString PliroAccountFilterSetDidChangeNotification;
// --- end of Filters

// Streams
#include <map>

class PliroAccountStream;
class PliroTimelineStream;
class PliroMentionsStream;
class PliroCommentMentionsStream;
class PliroCommentsToMeStream;
class PliroCommentsByMeStream;
class PliroFavoritesStream;
class PliroUserTimelineStream;
class PliroRepliesStream;
class PliroRepostsStream;
class PliroLikesStream;
class PliroStatus;
// --- end of Streams

class PliroAccount : public foundation::Object, public foundation::Coding {
public:
    PliroAccount();
    ~PliroAccount() override;

    QString className() const override { return QStringLiteral("PliroAccount"); }

    // --- creation and coding -----------------------------------------------------
    // Defaults: the notification options of a new account and an empty user cache.
    std::shared_ptr<PliroAccount> init();
    // A browser sign-in: a user carrying only the ID, the token, advertisement
    // filtering on, the default API root.
    std::shared_ptr<PliroAccount> initWithUserID(uint64_t userID, const QString &oAuth2Token);
    std::shared_ptr<PliroAccount>
    initWithUsernamePasswordApiRoot(const QString &username, const QString &password, const QString &apiRoot);
    std::shared_ptr<PliroAccount> initWithUsername(const QString &username, const QString &password);
    // The sixteen keys "username" ... "superpower-token", in that order.
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;
    static const QStringList &archiveKeys();
    // The default of a new account: 0xFFFFFFFF80005B69.
    static constexpr int64_t kDefaultNotificationOptions = int64_t(0xFFFFFFFF80005B69ull);
    // Converts the older two-bit option layout (values up to 0x7FFFFFFF) to the
    // three-bit one; newer values come back unchanged.
    static int64_t versionNotificationOptions(int64_t options);

    // --- identity ------------------------------------------------------------------
    // By user name when this account has one, else by user ID; an account with
    // neither equals nothing, not even itself.
    bool isEqualToAccount(const PliroAccount *account) const;
    bool isEqual(const foundation::Object *object) const;
    // The root object's keychain service name.
    QString keychainService() const;
    // "AccessToken:<user ID>": the older keychain place of the access token.
    static QString keyChainAccountForUserID(uint64_t userID);

    // The account's own user; its userID identifies the account. Setting it
    // starts loading the avatar.
    std::shared_ptr<PliroUser> user() const { return user_; }
    void setUser(const std::shared_ptr<PliroUser> &user);
    // Only when the two users are equal: takes over the other account's token,
    // user, legacy token pair, expired flag and lifetime.
    void updateWithAccount(const std::shared_ptr<PliroAccount> &account);
    // Asks the service for the account's user; the callback then receives this
    // account, whatever the answer.
    void verifyCredentials(PliroCallbackRef callback);
    void verifyCredentialsResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    // Posts PliroAccountDidUpdateNotification.
    void myUserDidUpdate(const foundation::ObjectRef &user);

    // --- service access (read by the call objects) ---------------------------------
    // Root of every endpoint path: the service API host followed by "/2/" (a setting).
    QString apiRoot() const;
    void setApiRoot(const QString &root) { apiRoot_ = root; }
    // The access token sent in the "Authorization" header; null when none.
    QString oAuth2Token() const { return oAuth2Token_; }
    void setOAuth2Token(const QString &token) { oAuth2Token_ = token; }
    // The token's lifetime in seconds as the service gave it; stored, not enforced.
    double expireTime() const { return expireTime_; }
    void setExpireTime(double seconds) { expireTime_ = seconds; }
    // The privileged token; null when the account has none.
    QString superpowerToken() const { return superpowerToken_; }
    void setSuperpowerToken(const QString &token) { superpowerToken_ = token; }
    // Set when the service rejected the respective token.
    bool tokenExpired() const { return tokenExpired_; }
    void setTokenExpired(bool expired) { tokenExpired_ = expired; }
    bool superpowerTokenExpired() const { return superpowerTokenExpired_; }
    void setSuperpowerTokenExpired(bool expired) { superpowerTokenExpired_ = expired; }
    // The user name of a password sign-in (null otherwise) and its password,
    // held in memory only.
    QString username() const { return username_; }
    QString password() const { return password_; }
    void setPassword(const QString &password) { password_ = password; }
    // The legacy token pair: only a merge sets it, and nothing stores it.
    QString oAuthToken() const { return oAuthToken_; }
    void setOAuthToken(const QString &token) { oAuthToken_ = token; }
    QString oAuthTokenSecret() const { return oAuthTokenSecret_; }
    void setOAuthTokenSecret(const QString &secret) { oAuthTokenSecret_ = secret; }

    // --- request factories and activity hooks the endpoint catalogue calls ---------
    // A fresh call object bound to this account and `callback` (null: nobody is told).
    std::shared_ptr<PliroAPI> authenticatedRequest(PliroCallbackRef callback);
    std::shared_ptr<PliroAPI> authenticatedRequestWithCompletion(PliroCallback::Block completion);
    // A call object without token.
    std::shared_ptr<PliroAPI> request(PliroCallbackRef callback);
    // The same carrying the privileged token when the account has one.
    std::shared_ptr<PliroSuperpowerAPI> authenticatedSuperpowerRequest(PliroCallbackRef callback);
    std::shared_ptr<PliroSuperpowerAPI>
    authenticatedSuperpowerRequestWithCompletion(PliroCallback::Block completion);
    // A privileged token is held and the service has not rejected it.
    bool superpowerAuthorized() const { return !superpowerTokenExpired_ && !superpowerToken_.isNull(); }
    // Called after a successful post: 0 the home timeline, 3 the direct messages.
    // The streams are not part of the account yet, so nothing loads so far.
    virtual void refreshTimelineForType(int64_t type);

    // --- privileged authorization ----------------------------------------------------
    // Sends the password grant unless one is in flight. The password goes into that
    // one request and is kept nowhere.
    void authorizeSuperpowerWithUsername(const QString &username, const QString &password);
    void superpowerAuthorizeResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void superpowerAuthorizeFailedWithError(const std::shared_ptr<PliroRequestError> &error);
    // Drops the privileged token and its keychain place, saves, announces it.
    void deauthorizeSuperpower();
    bool isSuperpowerAuthorizing() const { return superpowerAuthorizing_; }
    // "superpower_token:<user ID>": the older keychain place of the privileged token.
    QString superpowerKeychainAccount() const;
    void restoreSuperpowerTokenFromKeychain();
    // Null deletes the keychain place; this system never stores one there.
    void updateSuperpowerTokenToKeychain(const QString &token);

    // --- users -----------------------------------------------------------------------
    // A cached user is handed over at once; otherwise the service is asked.
    void userWithUsername(const QString &screenName, PliroCallbackRef callback);
    void userResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    // Only a PliroUser is cached, under its screen name, stamped with the time.
    void cacheUser(const foundation::ObjectRef &object);
    const QHash<QString, std::shared_ptr<PliroUser>> &usersByUsername() const { return usersByUsername_; }
    // Drops users cached more than 600 seconds ago.
    void pruneUserCache();

    // --- avatar ----------------------------------------------------------------------
    // The avatar; while there is none and no download runs, starts one.
    QImage profileImage();
    void setProfileImage(const QImage &image) { profileImage_ = image; }
    bool isRequestingAvatar() const { return requestingAvatar_; }
    // Downloads the user's large avatar, fitted into 100 x 100 and shown at 50 x 50.
    void requestProfileImageWithCallback(const foundation::ObjectRef &ignored);
    // The image fitted by aspect and centred in a new image of `size`.
    static QImage scaleImage(const QImage &image, const QSize &size);

    // Activity -----------------------------------------------------------------------
    std::shared_ptr<PliroAccountDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<PliroAccountDelegate> &delegate) { delegate_ = delegate; }
    // Three bits per category (status-bar item, dock badge, system notification)
    // for statuses, mentions, comments, direct messages and new followers.
    int64_t notificationOptions() const { return notificationOptions_; }
    // Announces a change (PliroAccountSettingsDidChangeNotification).
    void setNotificationOptions(int64_t options);

    // The unread poll: its answer loads the streams with news and resets the
    // service counters those streams now count.
    void refreshTimelines();
    void unreadCountResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    // Resets one service counter (1 comments, 2 status mentions, 3 direct
    // messages, 4 followers, 5 comment mentions) and the local one.
    void resetUnreadCountWithType(uint64_t type);

    // Once a stream holds data its own unread count replaces the service counter.
    int64_t newStatusesCount();
    void setNewStatusesCount(int64_t v) { newStatusesCount_ = v; }
    int64_t newStatusMentionsCount();
    void setNewStatusMentionsCount(int64_t v) { newStatusMentionsCount_ = v; }
    int64_t newCommentMentionsCount();
    void setNewCommentMentionsCount(int64_t v) { newCommentMentionsCount_ = v; }
    int64_t newMentionsCount() { return newStatusMentionsCount() + newCommentMentionsCount(); }
    int64_t newCommentsCount();
    void setNewCommentsCount(int64_t v) { newCommentsCount_ = v; }
    // The manager's unread conversations while it exists.
    int64_t newDirectMessagesCount();
    // A non-zero count refreshes the direct messages.
    void setNewDirectMessagesCount(int64_t v);
    int64_t newFollowersCount() const { return newFollowersCount_; }
    void setNewFollowersCount(int64_t v) { newFollowersCount_ = v; }
    bool hasFreshTweets() { return newStatusesCount() > 0; }
    bool hasFreshStatusMentions() { return newStatusMentionsCount() > 0; }
    bool hasFreshCommentMentions() { return newCommentMentionsCount() > 0; }
    bool hasFreshMentions() { return hasFreshStatusMentions() || hasFreshCommentMentions(); }
    bool hasFreshComments() { return newCommentsCount() > 0; }
    bool hasFreshDirectMessages() { return newDirectMessagesCount() > 0; }
    bool hasNewFollowers() const { return newFollowersCount() > 0; }
    bool hasAnythingUnread();
    bool hasFreshAnythingApplicableToStatusItem();
    bool hasFreshAnythingApplicableToDockBadge();
    int64_t unreadCountForDockBadge();

    void refreshMentions();
    void refreshComments();
    void forceRefreshTimelines();
    void refreshDirectMessages();

    // Sends a finished composition of any type; its outcome reaches the
    // composition through errorSending() and didSend().
    void sendCompletedComposition(const std::shared_ptr<PliroComposition> &composition);
    // " //@name:text" appended when both weighted lengths together stay within 140.
    static QString appendQuotationToText(const QString &text, const std::shared_ptr<PliroBaseStatus> &status);
    // `info` is a Box<std::shared_ptr<PliroComposition>>.
    void didSendCompletedComposition(const foundation::ObjectRef &result, const foundation::ObjectRef &info);

    // Flips the flag at once and announces it, then settles it by the answer.
    void toggleFavoriteOfStatus(const std::shared_ptr<PliroStatus> &status);
    // `info` is a Box<QVariantMap> with "status" and "favorite-state".
    void favoriteActionResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void postStatusFavoriteStateChangedNotification(const std::shared_ptr<PliroStatus> &status);
    // Flips the flag at once; a failure flips it back silently.
    void toggleLikeOfStatus(const std::shared_ptr<PliroStatus> &status);
    // Sends the delete and announces it without waiting for the answer.
    void deleteStatus(const std::shared_ptr<PliroBaseStatus> &status);

    // Search keys, newest first; savedSearches() stays null until one was made.
    const std::optional<QStringList> &savedSearches() const { return savedSearchKeywords_; }
    QStringList &savedSearchKeywords();
    static QString searchKeyForKeyword(const QString &keyword) { return keyword; }
    static QString searchKeyForUsername(const QString &username) { return QStringLiteral("@") + username; }
    static QString searchKeyForTopicName(const QString &topic) { return QStringLiteral("#%1#").arg(topic); }
    static bool isUserSearch(const QString &key) { return key.startsWith(u'@'); }
    static bool isTopicSearch(const QString &key) { return key.startsWith(u'#') && key.endsWith(u'#'); }
    static bool isKeywordSearch(const QString &key) { return !isUserSearch(key) && !isTopicSearch(key); }
    static QString searchKeywordForSearchKey(const QString &key);
    void saveSearchWithSearchKey(const QString &key);
    void removeSavedSearchWithSearchKey(const QString &key);
    void saveSearchWithKeyword(const QString &v) { saveSearchWithSearchKey(searchKeyForKeyword(v)); }
    void saveSearchWithTopicName(const QString &v) { saveSearchWithSearchKey(searchKeyForTopicName(v)); }
    void saveSearchWithUsername(const QString &v) { saveSearchWithSearchKey(searchKeyForUsername(v)); }
    void removeSavedSearchWithKeyword(const QString &v) {
        removeSavedSearchWithSearchKey(searchKeyForKeyword(v));
    }
    void removeSavedSearchWithTopicName(const QString &v) {
        removeSavedSearchWithSearchKey(searchKeyForTopicName(v));
    }
    void removeSavedSearchWithUsername(const QString &v) {
        removeSavedSearchWithSearchKey(searchKeyForUsername(v));
    }
    void notifiesSavedSearchChanged();

    // Friend groups, led by the "__friend_circle__" pseudo group once loaded.
    std::vector<std::shared_ptr<PliroList>> &lists();
    void updateLists();
    void listsResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    bool isLoadingLists() const { return loadingLists_; }
    bool listsLoaded() const { return listsLoaded_; }
    bool listsAccessDenied() const { return listsAccessDenied_; }

    // Null while the privileged token is missing; otherwise made on first read.
    std::shared_ptr<PliroDirectMessagesConversationManager> directMessagesManager();
    void setDirectMessagesManager(const std::shared_ptr<PliroDirectMessagesConversationManager> &m) {
        directMessagesManager_ = m;
    }
    // "messages/<user ID>.zip" in the caches folder: a plain keyed archive.
    QString directMessageCachePath() const;
    void saveDirectMessages();
    std::shared_ptr<PliroDirectMessagesConversationManager> restoreDirectMessageManager();
    // The direct-message archive hooks of the root object's restore and shutdown.
    void didRestoreFromDisk();
    void willSaveToDisk();
    // Stops direct-message polling; the account is leaving the set.
    void stopDirectMessageStreaming();
    // --- end of Activity

    // Filters --------------------------------------------------------------------
    // The four lists the account archives, each in the order filters were added.
    std::vector<std::shared_ptr<PliroStatusKeywordFilter>> &keywordFilters() { return keywordFilters_; }
    void setKeywordFilters(std::vector<std::shared_ptr<PliroStatusKeywordFilter>> v) {
        keywordFilters_ = std::move(v);
    }
    std::vector<std::shared_ptr<PliroStatusUserFilter>> &userFilters() { return userFilters_; }
    void setUserFilters(std::vector<std::shared_ptr<PliroStatusUserFilter>> v) {
        userFilters_ = std::move(v);
    }
    std::vector<std::shared_ptr<PliroStatusUserHighlighter>> &userHighlighters() { return userHighlighters_; }
    void setUserHighlighters(std::vector<std::shared_ptr<PliroStatusUserHighlighter>> v) {
        userHighlighters_ = std::move(v);
    }
    std::vector<std::shared_ptr<PliroStatusSourceFilter>> &clientFilters() { return clientFilters_; }
    void setClientFilters(std::vector<std::shared_ptr<PliroStatusSourceFilter>> v) {
        clientFilters_ = std::move(v);
    }
    // Hide advertisement statuses; posts nothing when switched.
    bool filterAdvertisements() const { return filterAdvertisements_; }
    // Announces a change (PliroAccountSettingsDidChangeNotification).
    void setFilterAdvertisements(bool v);
    std::shared_ptr<PliroStatusAccountMentionFilter> mentionHighlighter() const {
        return mentionHighlighter_;
    }
    void setMentionHighlighter(const std::shared_ptr<PliroStatusAccountMentionFilter> &f) {
        mentionHighlighter_ = f;
    }
    std::shared_ptr<PliroStatusAdvertisementFilter> advertisementFilter() const {
        return advertisementFilter_;
    }
    void setAdvertisementFilter(const std::shared_ptr<PliroStatusAdvertisementFilter> &f) {
        advertisementFilter_ = f;
    }

    // A fresh list for one filter walk: keyword, user, highlighter and client
    // filters, then the mention marker, then (when switched on) the advertisement
    // filter. The marker carries the account user's ID and name as they are now.
    PliroStatusFilterList allFilters();
    // Seconds of 0 (or less) add a filter for ever. Each add that adds posts
    // PliroAccountFilterSetDidChangeNotification.
    void addFilterWithKeyword(const QString &keyword, double effectiveTime); // empty: nothing
    void addFilterWithUser(const std::shared_ptr<PliroUser> &user, double effectiveTime);
    void addHighlighterWithUser(const std::shared_ptr<PliroUser> &user, double effectiveTime);
    void addFilterWithClientName(const QString &clientName, double effectiveTime); // null: nothing
    // The first filter for the user's ID, or null.
    std::shared_ptr<PliroStatusUserFilter> filterForUser(const std::shared_ptr<PliroUser> &user) const;
    std::shared_ptr<PliroStatusUserHighlighter>
    highlighterForUser(const std::shared_ptr<PliroUser> &user) const;
    bool containsFilterForUser(const std::shared_ptr<PliroUser> &user) const {
        return bool(filterForUser(user));
    }
    bool containsHighlighterForUser(const std::shared_ptr<PliroUser> &user) const {
        return bool(highlighterForUser(user));
    }
    // Removes every equal filter from all four lists (a user's mute and highlight
    // are equal by user ID) and posts the change, even when nothing matched.
    void removeFilter(std::shared_ptr<PliroStatusFilter> filter);
    // Drops filters whose time has run out; posts once when any went.
    void pruneFilters();
    void filterSetDidChange();
    // Stores a decoded list under "keywordFilters", "userFilters",
    // "userHighlighters" or "clientFilters": an ObjectArray keeps its filters of
    // the list's class; any other object empties the list and logs "wrong!!".
    void setFilterArray(const foundation::ObjectRef &array, const QString &keyPath);
    // --- end of Filters

    // Streams --------------------------------------------------------------------
    // The six streams the account owns, made on first use and kept for its
    // lifetime; they link back to the account weakly.
    std::shared_ptr<PliroTimelineStream> timelineStream();
    std::shared_ptr<PliroMentionsStream> statusMentionsStream();
    std::shared_ptr<PliroCommentMentionsStream> commentMentionsStream();
    std::shared_ptr<PliroCommentsToMeStream> commentsToMeStream();
    std::shared_ptr<PliroCommentsByMeStream> commentsByMeStream();
    std::shared_ptr<PliroFavoritesStream> favoritesStream();
    // The user's timeline stream, cached under "<screen name>/timeline"; null
    // while the account has no user of its own.
    std::shared_ptr<PliroUserTimelineStream> timelineStreamForUser(const std::shared_ptr<PliroUser> &user);
    // A new stream on every call, holding the account.
    std::shared_ptr<PliroRepliesStream> repliesStreamForStatus(const std::shared_ptr<PliroStatus> &status);
    std::shared_ptr<PliroRepostsStream> repostsStreamForStatus(const std::shared_ptr<PliroStatus> &status);
    std::shared_ptr<PliroLikesStream> likesStreamForStatus(const std::shared_ptr<PliroStatus> &status);
    const std::map<QString, std::shared_ptr<PliroAccountStream>> &userDetailsStreamsCache() const {
        return userDetailsStreamsCache_;
    }
    // Drops cached user-timeline streams no screen has shown for more than 600
    // seconds (never stamped counts as long ago).
    void pruneStatusCache();
    // --- end of Streams

private:
    std::shared_ptr<PliroAccount> self() {
        return std::static_pointer_cast<PliroAccount>(shared_from_this());
    }
    void restoreTokens(foundation::KeyedUnarchiver &coder);
    void postAvatar(const QByteArray &data);

    QString username_;
    QString password_;
    QString oAuthToken_;
    QString oAuthTokenSecret_;
    QHash<QString, std::shared_ptr<PliroUser>> usersByUsername_;
    QString apiRoot_;
    std::shared_ptr<PliroUser> user_;
    std::weak_ptr<PliroAccountDelegate> delegate_;
    int64_t notificationOptions_ = kDefaultNotificationOptions;
    std::optional<std::vector<std::shared_ptr<PliroList>>> lists_;
    bool requestingAvatar_ = false;
    bool loadingLists_ = false;
    bool listsLoaded_ = false;
    bool deniedBeforeLoad_ = false; // listsAccessDenied_ when the running load began
    bool listsAccessDenied_ = false;
    bool superpowerAuthorizing_ = false;
    bool tokenExpired_ = false;
    bool superpowerTokenExpired_ = false;
    QString oAuth2Token_;
    double expireTime_ = 0;
    QImage profileImage_;
    int64_t newDirectMessagesCount_ = 0;
    int64_t newStatusesCount_ = 0;
    int64_t newStatusMentionsCount_ = 0;
    int64_t newCommentMentionsCount_ = 0;
    int64_t newCommentsCount_ = 0;
    int64_t newFollowersCount_ = 0;
    QString superpowerToken_;
    std::optional<QStringList> savedSearchKeywords_;
    // Activity
    std::shared_ptr<PliroDirectMessagesConversationManager> directMessagesManager_;
    // Filters
    std::vector<std::shared_ptr<PliroStatusKeywordFilter>> keywordFilters_;
    std::vector<std::shared_ptr<PliroStatusUserFilter>> userFilters_;
    std::vector<std::shared_ptr<PliroStatusUserHighlighter>> userHighlighters_;
    std::vector<std::shared_ptr<PliroStatusSourceFilter>> clientFilters_;
    bool filterAdvertisements_ = false;
    std::shared_ptr<PliroStatusAccountMentionFilter> mentionHighlighter_;
    std::shared_ptr<PliroStatusAdvertisementFilter> advertisementFilter_;
    // Streams
    std::shared_ptr<PliroTimelineStream> timelineStream_;
    std::shared_ptr<PliroMentionsStream> statusMentionsStream_;
    std::shared_ptr<PliroCommentMentionsStream> commentMentionsStream_;
    std::shared_ptr<PliroCommentsToMeStream> commentsToMeStream_;
    std::shared_ptr<PliroCommentsByMeStream> commentsByMeStream_;
    std::shared_ptr<PliroFavoritesStream> favoritesStream_;
    std::map<QString, std::shared_ptr<PliroAccountStream>> userDetailsStreamsCache_;
};
