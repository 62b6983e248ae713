#pragma once

// One service call: made by an account for its API root, token and a caller's
// callback, it sends one request relative to the API root and routes the
// outcome. A success goes to the endpoint's own response step (the "inner"
// callback, which usually parses and then invokes responseCallback()); an error
// skips that step, is written to standard error, is tested for a rejected token
// and reaches the caller directly.
//
// Writing an endpoint operation (a member of PliroAPI, in its own source file):
//
//   void PliroAPI::homeTimeline(uint64_t sinceID, int count) {
//       foundation::ParameterList p;
//       p.appendUnsigned("since_id", sinceID);
//       p.append("count", count);
//       // Parse the answer first: the inner callback is one of our own response steps.
//       GET("statuses/home_timeline.json", p,
//           PliroCallbackForTarget(self(), &PliroAPI::statusesResponse, QStringLiteral("statusesResponse"),
//                                  nullptr));
//   }
//   void PliroAPI::statusesResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info) {
//       PliroModel::parseObjectsWithJSONObject<PliroStatus>(jsonValue(result), authenticateWithAccount(),
//                                                           responseCallback());
//   }
//
// or, to hand the raw JSON answer (a boxed QJsonValue) to the caller, pass
// responseCallback() itself as the inner callback:
//
//   POST("statuses/update.json", p, responseCallback());
//
// The caller need not keep the call object: the running request holds it (and
// through it the account and the caller's callback) until the answer has been
// delivered; everything is released afterwards. Everything runs on the main thread.

#include "Object.h"
#include "PliroAPI+DirectMessages.h"
#include "PliroAPI+StatusMethods.h"
#include "PliroAPI+UserMethods.h"
#include "PliroCallback.h"
#include "PliroHTTPRequest.h"
#include "TextUtils.h"

#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>

class PliroAccount;
class PliroJSONDocument;
class PliroRequestError;

class PliroAPI;
using PliroAPIRef = std::shared_ptr<PliroAPI>;

// The endpoint catalogue lives in the groups it derives from, one per source file.
class PliroAPI : public foundation::Object,
                 public PliroAPIStatusMethods,
                 public PliroAPIUserMethods,
                 public PliroAPIDirectMessages {
public:
    // --- construction -------------------------------------------------------------
    // A call object without account and token.
    static PliroAPIRef requestWithAPIRoot(const QString &apiRoot, PliroCallbackRef callback);
    // A call object bound to the account (its token is sent).
    static PliroAPIRef authenticatedRequestWithAPIRoot(const QString &apiRoot,
                                                       std::shared_ptr<PliroAccount> account,
                                                       PliroCallbackRef callback);
    // The same with a closure, wrapped with null info.
    static PliroAPIRef authenticatedRequestWithAPIRoot(const QString &apiRoot,
                                                       std::shared_ptr<PliroAccount> account,
                                                       PliroCallback::Block completion);
    // The designated initialiser; use the factories above (objects live in shared_ptr).
    PliroAPI(std::shared_ptr<PliroAccount> account, QString apiRoot, PliroCallbackRef callback);
    ~PliroAPI() override;

    QString apiRoot() const { return apiRoot_; }
    std::shared_ptr<PliroAccount> authenticateWithAccount() const { return account_; }
    PliroCallbackRef responseCallback() const { return responseCallback_; }
    // The request in flight; null before the start and after the answer.
    PliroHTTPRequestRef runningRequest() const { return runningRequest_.lock(); }
    // The root object's keychain service name.
    QString keychainService() const;

    // --- request core -------------------------------------------------------------
    // Sends `method` ("GET" or "POST") to `path` resolved against apiRoot() (an
    // absolute URL is used unchanged) with the token of oauth2Token(). GET
    // parameters go into the query, POST ones into a form body; with `parts` the
    // request is multipart. `inner` receives the successful answer (a boxed
    // QJsonValue); errors go to responseCallback() instead.
    void request(const QString &path, const QString &method, const foundation::ParameterList &parameters,
                 std::optional<PliroHTTPRequest::Multiparts> parts, PliroCallbackRef inner);
    void GET(const QString &path, const foundation::ParameterList &parameters, PliroCallbackRef inner);
    void POST(const QString &path, const foundation::ParameterList &parameters, PliroCallbackRef inner);
    void POST(const QString &path, const foundation::ParameterList &parameters,
              PliroHTTPRequest::Multiparts parts, PliroCallbackRef inner);
    // A request for the path resolved against apiRoot(), not yet configured.
    PliroHTTPRequestRef baseRequestWithPartialURL(const QString &path) const;
    // The token to send: the account's ordinary token (null without an account).
    virtual QString oauth2Token() const;

    // The wrapper callback: target this call object, operation _responseReceived,
    // info the inner callback.
    PliroCallbackRef errorlessCallbackWithCallback(PliroCallbackRef inner);
    // The wrapper around PliroCallbackForTarget(target, op, null).
    template <class T>
    PliroCallbackRef errorlessCallbackWithTarget(std::shared_ptr<T> target,
                                                 void (T::*op)(const foundation::ObjectRef &,
                                                               const foundation::ObjectRef &),
                                                 const QString &selectorName) {
        return errorlessCallbackWithCallback(
            PliroCallbackForTarget(std::move(target), op, selectorName, nullptr));
    }
    // The routing step; `callback` is the inner callback.
    void _responseReceived(const foundation::ObjectRef &result, const foundation::ObjectRef &callback);
    // Writes the error's description to standard error; 21327 and 21332 expire the token.
    virtual void handleRequestError(const std::shared_ptr<PliroRequestError> &error);
    // Marks the ordinary token expired and posts "PliroAccessTokenExpriedNotification".
    virtual void tokenDidExpire();

    // --- privileged token grant ----------------------------------------------------
    // The OAuth2 password grant for the privileged token; the caller's callback
    // receives the token endpoint's raw JSON answer (or the error).
    void superpowerTokenWithUsername(const QString &username, const QString &password);
    void superpowerTokenResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);

    // --- helpers for endpoint operations --------------------------------------------
    // This call object as a shared pointer (for callbacks aimed at it).
    PliroAPIRef self() { return std::static_pointer_cast<PliroAPI>(shared_from_this()); }
    // An inner callback aimed at a response step of one of the endpoint groups; it
    // keeps this call object alive like any callback aimed at it.
    template <class Group>
    PliroCallbackRef responseStep(void (Group::*op)(const foundation::ObjectRef &,
                                                    const foundation::ObjectRef &),
                                  const QString &selectorName, foundation::ObjectRef info = nullptr) {
        Group *group = this;
        return PliroCallbackForTarget(std::shared_ptr<Group>(self(), group), op, selectorName,
                                      std::move(info));
    }
    // A failure found before anything was sent: written like any request error,
    // then handed to the caller once, on a later turn of the main queue.
    void deliverRequestError(const std::shared_ptr<PliroRequestError> &error);
    // The JSON value of a successful answer (undefined when the result is not one).
    static QJsonValue jsonValue(const foundation::ObjectRef &result);
    // The same as the parsed document the model factories read (null when not one).
    static std::shared_ptr<const PliroJSONDocument> jsonDocument(const foundation::ObjectRef &result);

    QString description() const override;

private:
    std::shared_ptr<PliroAccount> account_;
    QString apiRoot_;
    PliroCallbackRef responseCallback_;
    std::weak_ptr<PliroHTTPRequest> runningRequest_;
};

// Notification names.
extern const QString PliroAccessTokenExpriedNotification;
extern const QString PliroAccountSuperpowerTokenExpiredNotification;
extern const QString PliroAccountSuperpowerAuthorizeStateChangedNotification;
