#include "PliroHTTPRequest.h"

#include "Clock.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "PliroHTTPResponse.h"
#include "PliroRequestError.h"

#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <atomic>
#include <utility>

const QString PliroHTTPRequestDidSendNotification = QStringLiteral("PliroHTTPRequestDidSendNotification");
const QString PliroHTTPRequestDidCompleteNotification =
    QStringLiteral("PliroHTTPRequestDidCompleteNotification");

namespace {

// A manager always has a jar; this one keeps nothing and offers nothing, so no
// cookie of any answer is ever sent back, whatever a request's attributes say.
class ForgetfulCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

double clampedFraction(qint64 done, qint64 total) {
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

QByteArray contentDisposition(const QString &name, const QString *fileName) {
    QByteArray value = "form-data; name=\"" + name.toUtf8() + '"';
    if (fileName) value += "; filename=\"" + fileName->toUtf8() + '"';
    return value;
}

} // namespace

PliroHTTPRequestRef PliroHTTPRequest::requestWithURL(const QUrl &url) {
    return std::make_shared<PliroHTTPRequest>(url);
}

namespace {
thread_local int tUrgentDepth = 0;
std::atomic<qint64> gMaximumAnswerSize{PliroHTTPRequest::kDefaultMaximumAnswerSize};
} // namespace

qint64 PliroHTTPRequest::maximumAnswerSize() {
    return gMaximumAnswerSize.load(std::memory_order_relaxed);
}

void PliroHTTPRequest::setMaximumAnswerSize(qint64 bytes) {
    gMaximumAnswerSize.store(bytes > 0 ? bytes : kDefaultMaximumAnswerSize, std::memory_order_relaxed);
}

PliroHTTPRequest::UrgentScope::UrgentScope() {
    ++tUrgentDepth;
}

PliroHTTPRequest::UrgentScope::~UrgentScope() {
    --tUrgentDepth;
}

PliroHTTPRequest::PliroHTTPRequest(QUrl url) : url_(std::move(url)), urgent_(tUrgentDepth > 0) {}

PliroHTTPRequest::~PliroHTTPRequest() = default;

QNetworkAccessManager &PliroHTTPRequest::sharedNetworkManager() {
    // Owned by the application object, so it goes away before Qt shuts down.
    static auto &manager = *new QPointer<QNetworkAccessManager>;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setCookieJar(new ForgetfulCookieJar(manager));
        manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return *manager;
}

void PliroHTTPRequest::startRequest() {
    if (started_) return;
    started_ = true;

    const bool isGet = method_.compare(QLatin1String("GET"), Qt::CaseInsensitive) == 0;
    QUrl target = url_;
    if (!multiparts_ && isGet && !parameters_.isEmpty()) {
        // Built as encoded bytes: QUrlQuery would leave a "+" that the service reads as a blank.
        QByteArray encoded = url_.toEncoded(QUrl::RemoveFragment);
        encoded += url_.hasQuery() ? '&' : '?';
        encoded += parameters_.formEncoded();
        target = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    }

    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // The time-out runs on the program's clock (below), not on Qt's timer.
    request.setTransferTimeout(0);
    foundation::BoundedReader::prepareRequest(request);
    if (urgent_) request.setPriority(QNetworkRequest::HighPriority);
    if (!oAuth2Token_.isNull()) request.setRawHeader("Authorization", "OAuth2 " + oAuth2Token_.toUtf8());

    QNetworkAccessManager &manager = sharedNetworkManager();
    const QByteArray verb = method_.toUpper().toLatin1();
    QNetworkReply *reply = nullptr;
    if (multiparts_) {
        auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &[key, value] : parameters_.items()) {
            QHttpPart field;
            field.setRawHeader("Content-Disposition", contentDisposition(key, nullptr));
            field.setBody(value.toUtf8());
            multipart->append(field);
        }
        for (const auto &[name, data] : *multiparts_) {
            if (data.isNull()) continue;
            // Only the disposition header: the service takes the part without a content type.
            QHttpPart part;
            part.setRawHeader("Content-Disposition", contentDisposition(name, &name));
            part.setBody(data);
            multipart->append(part);
        }
        reply = manager.sendCustomRequest(request, verb, multipart);
        multipart->setParent(reply);
    } else if (isGet) {
        reply = manager.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded; charset=utf-8"));
        reply = manager.sendCustomRequest(request, verb, parameters_.formEncoded());
    }

    runningOperation_ = reply;
    // The completion holds the request until it has run; nothing else need keep it.
    auto self = std::static_pointer_cast<PliroHTTPRequest>(shared_from_this());
    using Reader = foundation::BoundedReader;
    Reader::Handlers handlers;
    handlers.uploadProgress = [this](qint64 sent, qint64 total) {
        if (total <= 0) return;
        if (uploadProgressBlock_) uploadProgressBlock_(clampedFraction(sent, total));
        // A long upload is no drip: the answer gets its whole deadline.
        if (sent >= total && reader_) reader_->restartDeadline();
    };
    handlers.downloadProgress = [this](qint64 received, qint64 total) {
        if (downloadProgressBlock_ && total > 0) downloadProgressBlock_(clampedFraction(received, total));
    };
    handlers.ended = [self, reply](Reader::Ending ending) { self->complete(reply, ending); };
    reader_ =
        Reader::start(reply, {maximumAnswerSize(), timeoutInterval_, deadlineInterval_}, std::move(handlers));

    foundation::NotificationCenter::defaultCenter().post(PliroHTTPRequestDidSendNotification);
}

void PliroHTTPRequest::cancelRequest() {
    if (!reader_ || completed_) return;
    reader_->cancel();
}

void PliroHTTPRequest::complete(QNetworkReply *reply, foundation::BoundedReader::Ending ending) {
    if (completed_) return;
    completed_ = true;
    runningOperation_.clear();
    const QByteArray answer = reader_->takeBody();
    reader_.reset();
    // An oversized answer was dropped unread with the reply; a time-out or a
    // cancel leaves the reply aborted, which reads as no answer (code 0).
    auto response = ending == foundation::BoundedReader::Ending::TooLarge
                        ? PliroHTTPResponse::responseWithOversizedAnswer(*reply)
                        : PliroHTTPResponse::responseWithRequestOperation(*reply, answer, parsesJSON_);
    auto keepAlive = shared_from_this();
    reply->deleteLater();

    foundation::NotificationCenter::defaultCenter().post(PliroHTTPRequestDidCompleteNotification);

    if (const PliroCallbackRef callback = responseCallback_) {
        if (response->success())
            callback->invoke(response->responseObject());
        else
            callback->invoke(response->error());
    }
}

QString PliroHTTPRequest::description() const {
    // Never the token, the parameters or the body.
    return QStringLiteral("<PliroHTTPRequest %1 %2>").arg(method_, url_.toString(QUrl::RemoveQuery));
}
