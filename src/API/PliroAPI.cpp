/*
 * Sends service calls and steers their answers, marking the account's token expired when the
 * service refuses it. GET and POST both go through request(), which wraps the endpoint's callback
 * so that the answer comes back to _responseReceived. There a result goes on to the endpoint's
 * step, while an error passes handleRequestError before it reaches responseCallback_. Failures
 * found before sending enter through deliverRequestError and get the same error handling. Once the
 * account is removed, neither way delivers anything.
 */
#include "PliroAPI.h"

#include "Dispatch.h"
#include "Log.h"
#include "NotificationCenter.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroAccountRemoval.h"
#include "PliroJSONAnswer.h"
#include "PliroRequestError.h"
#include "ServiceSettings.h"

#include <QUrl>

using foundation::ObjectRef;

const QString PliroAccessTokenExpriedNotification = QStringLiteral("PliroAccessTokenExpriedNotification");
const QString PliroAccountSuperpowerTokenExpiredNotification =
    QStringLiteral("PliroAccountSuperpowerTokenExpiredNotification");
const QString PliroAccountSuperpowerAuthorizeStateChangedNotification =
    QStringLiteral("PliroAccountSuperpowerAuthorizeStateChangedNotification");

namespace {
constexpr int64_t kExpiredTokenCode = 21327;
constexpr int64_t kInvalidTokenCode = 21332;
// While an answer's error is routed: the token its request carried (main thread only).
const QString *gRoutedToken = nullptr;
} // namespace

PliroAPIRef PliroAPI::requestWithAPIRoot(const QString &apiRoot, PliroCallbackRef callback) {
    return std::make_shared<PliroAPI>(nullptr, apiRoot, std::move(callback));
}

PliroAPIRef PliroAPI::authenticatedRequestWithAPIRoot(const QString &apiRoot,
                                                      std::shared_ptr<PliroAccount> account,
                                                      PliroCallbackRef callback) {
    return std::make_shared<PliroAPI>(std::move(account), apiRoot, std::move(callback));
}

PliroAPIRef PliroAPI::authenticatedRequestWithAPIRoot(const QString &apiRoot,
                                                      std::shared_ptr<PliroAccount> account,
                                                      PliroCallback::Block completion) {
    // An empty completion still makes a callback object; invoking it does nothing.
    return authenticatedRequestWithAPIRoot(apiRoot, std::move(account),
                                           PliroCallbackForBlock(std::move(completion), nullptr));
}

PliroAPI::PliroAPI(std::shared_ptr<PliroAccount> account, QString apiRoot, PliroCallbackRef callback)
    : account_(std::move(account)), apiRoot_(std::move(apiRoot)), responseCallback_(std::move(callback)) {}

PliroAPI::~PliroAPI() = default;

QString PliroAPI::keychainService() const {
    return Pliro::globalKeychainService();
}

PliroHTTPRequestRef PliroAPI::baseRequestWithPartialURL(const QString &path) const {
    // Standard relative resolution: "statuses/x.json" under ".../2/" gives ".../2/statuses/x.json";
    // an absolute URL stays as it is.
    const QUrl base(apiRoot_);
    // The root needs its closing slash: resolution replaces whatever follows the last slash, so
    // "statuses/x.json" under ".../2" gives ".../statuses/x.json". A path that begins with a slash
    // drops the root's whole path.
    return PliroHTTPRequest::requestWithURL(base.resolved(QUrl(path)));
}

QString PliroAPI::oauth2Token() const {
    return account_ ? account_->oAuth2Token() : QString();
}

void PliroAPI::request(const QString &path, const QString &method,
                       const foundation::ParameterList &parameters,
                       std::optional<PliroHTTPRequest::Multiparts> parts, PliroCallbackRef inner) {
    PliroCallbackRef wrapper = errorlessCallbackWithCallback(std::move(inner));
    PliroHTTPRequestRef httpRequest = baseRequestWithPartialURL(path);
    httpRequest->setResponseCallback(std::move(wrapper));
    httpRequest->setMethod(method);
    httpRequest->setParameters(parameters);
    httpRequest->setMultiparts(std::move(parts));
    httpRequest->setOAuth2Token(oauth2Token());
    // Set before sending, so that _responseReceived can read back the token this request carried.
    // The member is weak because the request holds this object through the wrapper; a strong
    // reference would close a cycle.
    runningRequest_ = httpRequest;
    PliroAccountRemoval::send(account_.get(), httpRequest);
}

void PliroAPI::GET(const QString &path, const foundation::ParameterList &parameters, PliroCallbackRef inner) {
    request(path, QStringLiteral("GET"), parameters, std::nullopt, std::move(inner));
}

void PliroAPI::POST(const QString &path, const foundation::ParameterList &parameters,
                    PliroCallbackRef inner) {
    request(path, QStringLiteral("POST"), parameters, std::nullopt, std::move(inner));
}

void PliroAPI::POST(const QString &path, const foundation::ParameterList &parameters,
                    PliroHTTPRequest::Multiparts parts, PliroCallbackRef inner) {
    request(path, QStringLiteral("POST"), parameters, std::move(parts), std::move(inner));
}

// The inner callback travels as the wrapper's info, and _responseReceived casts it back. It may be
// null: a success then reaches nobody, while an error still goes to responseCallback_.
PliroCallbackRef PliroAPI::errorlessCallbackWithCallback(PliroCallbackRef inner) {
    // The wrapper's target is this call object, so the request keeps it alive until delivery.
    return PliroCallbackForTarget(self(), &PliroAPI::_responseReceived, QStringLiteral("_responseReceived"),
                                  std::static_pointer_cast<foundation::Object>(std::move(inner)));
}

void PliroAPI::_responseReceived(const ObjectRef &result, const ObjectRef &callback) {
    // An account removed meanwhile acts no more: its answers reach nobody.
    if (PliroAccountRemoval::isRemoved(account_.get())) {
        runningRequest_.reset();
        return;
    }
    // Locked before the reset below, which drops this object's only link to the request and its
    // token. A call that never set runningRequest_, such as the privileged grant, finds null here.
    const auto sent = runningRequest_.lock();
    const QString sentToken = sent ? sent->oAuth2Token() : QString();
    runningRequest_.reset();
    auto inner = std::dynamic_pointer_cast<PliroCallback>(callback);
    if (auto error = std::dynamic_pointer_cast<PliroRequestError>(result)) {
        gRoutedToken = sent ? &sentToken : nullptr;
        handleRequestError(error);
        // Cleared before the caller's callback runs: sentToken is a local, and an error handled
        // later through deliverRequestError must not be compared with this request's token.
        gRoutedToken = nullptr;
        // The endpoint's response step never sees errors: the caller gets them directly.
        if (inner && inner != responseCallback_) inner->dissociateTarget();
        // When the endpoint passed responseCallback_ itself as the inner callback, the test above
        // leaves it armed; dissociating it would turn this invoke into a no-op and the caller
        // would never hear of the error.
        if (responseCallback_) responseCallback_->invoke(error);
        return;
    }
    if (inner) inner->invoke(result);
}

void PliroAPI::handleRequestError(const std::shared_ptr<PliroRequestError> &error) {
    foundation::logLine(error->description());
    if (error->code() != kExpiredTokenCode && error->code() != kInvalidTokenCode) return;
    // A new sign-in while the call was on its way: the refusal is of the old token.
    if (gRoutedToken && *gRoutedToken != oauth2Token()) return;
    // Reached when the refused token is still the current one, or when no request's token is
    // known. A request sent with token "A" and refused with 21327 after the account moved on to
    // "B" has already returned above.
    tokenDidExpire();
}

void PliroAPI::tokenDidExpire() {
    // The flag is set before the post, so observers already find the account marked. Without an
    // account nothing is marked, but the notification still goes out, with a null object.
    if (account_) account_->setTokenExpired(true);
    foundation::NotificationCenter::defaultCenter().post(PliroAccessTokenExpriedNotification, account_);
}

void PliroAPI::superpowerTokenWithUsername(const QString &username, const QString &password) {
    const auto settings = foundation::ServiceSettings::current();
    foundation::ParameterList parameters;
    parameters.append(QStringLiteral("client_id"), settings->superpowerClientId());
    parameters.append(QStringLiteral("client_secret"), settings->superpowerClientSecret());
    // A name whose escapes do not decode goes as it was typed.
    parameters.append(QStringLiteral("username"), foundation::percentDecode(username).value_or(username));
    parameters.append(QStringLiteral("password"), password);
    parameters.append(QStringLiteral("grant_type"), QStringLiteral("password"));

    // Made directly, without a token; not the call object's running request.
    PliroHTTPRequestRef grant = PliroHTTPRequest::requestWithURL(settings->oauthTokenURL());
    grant->setMethod(QStringLiteral("POST"));
    grant->setParameters(std::move(parameters));
    // The wrapper sends an error straight to the caller, so superpowerTokenResponse gets only
    // successful answers and can pass them on as they are.
    grant->setResponseCallback(errorlessCallbackWithTarget(self(), &PliroAPI::superpowerTokenResponse,
                                                           QStringLiteral("superpowerTokenResponse")));
    PliroAccountRemoval::send(account_.get(), grant);
}

void PliroAPI::superpowerTokenResponse(const ObjectRef &result, const ObjectRef &) {
    if (responseCallback_) responseCallback_->invoke(result);
}

void PliroAPI::deliverRequestError(const std::shared_ptr<PliroRequestError> &error) {
    if (PliroAccountRemoval::isRemoved(account_.get())) return;
    handleRequestError(error);
    // Later, never inside the caller's own call; the closure keeps this call object alive.
    foundation::dispatch::mainAsync([self = self(), error] {
        // Asked again because the account may be removed between the check above and this turn of
        // the queue.
        if (PliroAccountRemoval::isRemoved(self->account_.get())) return;
        if (self->responseCallback_) self->responseCallback_->invoke(error);
    });
}

// Undefined marks a result that is no JSON at all, which keeps it apart from an answer whose value
// is JSON null.
QJsonValue PliroAPI::jsonValue(const ObjectRef &result) {
    if (auto answer = std::dynamic_pointer_cast<PliroJSONAnswer>(result)) return answer->value();
    if (auto box = std::dynamic_pointer_cast<foundation::Box<QJsonValue>>(result)) return box->value();
    return QJsonValue(QJsonValue::Undefined);
}

// A PliroJSONAnswer is asked for its own document, while a boxed value has one built from it on
// each call, so callers should keep the pointer rather than ask repeatedly.
std::shared_ptr<const PliroJSONDocument> PliroAPI::jsonDocument(const ObjectRef &result) {
    if (auto answer = std::dynamic_pointer_cast<PliroJSONAnswer>(result)) return answer->document();
    if (auto box = std::dynamic_pointer_cast<foundation::Box<QJsonValue>>(result))
        return PliroJSONDocument::fromJsonValue(box->value());
    return nullptr;
}

QString PliroAPI::description() const {
    return QStringLiteral("<%1 %2>").arg(className(), apiRoot_);
}
