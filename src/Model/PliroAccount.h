#pragma once

// One signed-in account of the service. Only the members the models need are
// here so far: the account's own user, which identifies it.

#include "Object.h"
#include "PliroCallback.h"

#include <cstdint>
#include <memory>

class PliroAPI;
class PliroSuperpowerAPI;
class PliroUser;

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

class PliroAccount : public foundation::Object {
public:
    PliroAccount() = default;
    ~PliroAccount() override;

    QString className() const override { return QStringLiteral("PliroAccount"); }

    // The account's own user; its userID identifies the account.
    std::shared_ptr<PliroUser> user() const { return user_; }
    void setUser(const std::shared_ptr<PliroUser> &user) { user_ = user; }

    // --- service access (read by the call objects) ---------------------------------
    // Root of every endpoint path: the service API host followed by "/2/" (a setting).
    QString apiRoot() const;
    void setApiRoot(const QString &root) { apiRoot_ = root; }
    // The access token sent in the "Authorization" header; null when none.
    QString oAuth2Token() const { return oAuth2Token_; }
    void setOAuth2Token(const QString &token) { oAuth2Token_ = token; }
    // The privileged token; null when the account has none.
    QString superpowerToken() const { return superpowerToken_; }
    void setSuperpowerToken(const QString &token) { superpowerToken_ = token; }
    // Set when the service rejected the respective token.
    bool tokenExpired() const { return tokenExpired_; }
    void setTokenExpired(bool expired) { tokenExpired_ = expired; }
    bool superpowerTokenExpired() const { return superpowerTokenExpired_; }
    void setSuperpowerTokenExpired(bool expired) { superpowerTokenExpired_ = expired; }

    // --- request factories and activity hooks the endpoint catalogue calls ---------
    // (the accounts and activity work completes these)
    // A fresh call object bound to this account and `callback` (null: nobody is told).
    std::shared_ptr<PliroAPI> authenticatedRequest(PliroCallbackRef callback);
    std::shared_ptr<PliroAPI> authenticatedRequestWithCompletion(PliroCallback::Block completion);
    // The same carrying the privileged token when the account has one.
    std::shared_ptr<PliroSuperpowerAPI> authenticatedSuperpowerRequest(PliroCallbackRef callback);
    std::shared_ptr<PliroSuperpowerAPI>
    authenticatedSuperpowerRequestWithCompletion(PliroCallback::Block completion);
    // A privileged token is held and the service has not rejected it.
    bool superpowerAuthorized() const { return !superpowerTokenExpired_ && !superpowerToken_.isNull(); }
    // Called after a successful post: 0 the home timeline, 3 the direct messages.
    // The streams are not part of the account yet, so nothing loads so far.
    virtual void refreshTimelineForType(int64_t type);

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
    void setFilterAdvertisements(bool v) { filterAdvertisements_ = v; }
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

private:
    std::shared_ptr<PliroUser> user_;
    QString apiRoot_;
    QString oAuth2Token_;
    QString superpowerToken_;
    bool tokenExpired_ = false;
    bool superpowerTokenExpired_ = false;
    // Filters
    std::vector<std::shared_ptr<PliroStatusKeywordFilter>> keywordFilters_;
    std::vector<std::shared_ptr<PliroStatusUserFilter>> userFilters_;
    std::vector<std::shared_ptr<PliroStatusUserHighlighter>> userHighlighters_;
    std::vector<std::shared_ptr<PliroStatusSourceFilter>> clientFilters_;
    bool filterAdvertisements_ = false;
    std::shared_ptr<PliroStatusAccountMentionFilter> mentionHighlighter_;
    std::shared_ptr<PliroStatusAdvertisementFilter> advertisementFilter_;
};
