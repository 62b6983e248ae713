#include "PliroHTTPRequest.h"

#include "Clock.h"
#include "Dispatch.h"
#include "NotificationCenter.h"
#include "PliroHTTPResponse.h"
#include "PliroRequestError.h"
#include "Timer.h"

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

PliroHTTPRequest::~PliroHTTPRequest() {
    if (timeoutTimer_) timeoutTimer_->invalidate();
}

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

    // The network thread reads no further ahead than this. It takes the size only
    // from a reply that has started: a GET starts at once, one with a body on the
    // next turn of the queue, so it is given again then.
    reply->setReadBufferSize(kReadBufferSize);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(kReadBufferSize); }, Qt::QueuedConnection);
    runningOperation_ = reply;
    // The completion holds the request until it has run; nothing else need keep it.
    auto self = std::static_pointer_cast<PliroHTTPRequest>(shared_from_this());
    QObject::connect(reply, &QNetworkReply::finished, reply, [self, reply] {
        if (self->cancelling_) {
            // abort() emits finished() before it returns: deliver on a later turn,
            // so a cancel never re-enters its caller.
            foundation::dispatch::mainAsync([self, reply] { self->complete(reply); });
            return;
        }
        self->complete(reply);
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [this](qint64 sent, qint64 total) {
        noteActivity();
        if (uploadProgressBlock_ && total > 0) uploadProgressBlock_(clampedFraction(sent, total));
    });
    // An oversized answer is refused as soon as it shows: by its announced length,
    // or by what arrived when it announces none (or too little). What arrived is
    // taken out of the reply at once, which lets the network thread read on.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maximumAnswerSize()) refuseOversizedAnswer();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] {
        if (!takeArrivedAnswer(*reply)) refuseOversizedAnswer();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [this](qint64 received, qint64 total) {
        noteActivity();
        if (received > maximumAnswerSize()) {
            refuseOversizedAnswer();
            return;
        }
        if (downloadProgressBlock_ && total > 0) downloadProgressBlock_(clampedFraction(received, total));
    });

    noteActivity();
    if (timeoutInterval_ > 0) scheduleTimeoutCheck(timeoutInterval_);

    foundation::NotificationCenter::defaultCenter().post(PliroHTTPRequestDidSendNotification);
}

void PliroHTTPRequest::cancelRequest() {
    QNetworkReply *reply = runningOperation_.data();
    if (!reply || completed_ || cancelling_) return;
    cancelling_ = true;
    reply->abort();
}

void PliroHTTPRequest::refuseOversizedAnswer() {
    if (oversized_ || completed_ || cancelling_) return;
    oversized_ = true;
    answer_ = QByteArray();
    cancelRequest();
}

bool PliroHTTPRequest::takeArrivedAnswer(QNetworkReply &reply) {
    if (oversized_ || cancelling_ || !reply.isOpen()) return !oversized_;
    while (reply.bytesAvailable() > 0) {
        const qint64 room = std::max<qint64>(maximumAnswerSize() - answer_.size(), 0);
        // One byte past the bound is enough to know.
        const QByteArray piece = reply.read(std::min(reply.bytesAvailable(), room + 1));
        if (piece.isEmpty()) break;
        answer_ += piece;
        if (answer_.size() > maximumAnswerSize()) return false;
    }
    return true;
}

void PliroHTTPRequest::noteActivity() {
    lastActivity_ = foundation::Clock::current().now();
}

void PliroHTTPRequest::scheduleTimeoutCheck(double delay) {
    if (timeoutTimer_) timeoutTimer_->invalidate();
    std::weak_ptr<PliroHTTPRequest> weak = std::static_pointer_cast<PliroHTTPRequest>(shared_from_this());
    timeoutTimer_ = foundation::Timer::scheduled(delay, false, [weak](foundation::Timer &) {
        auto self = weak.lock();
        if (!self || self->completed_) return;
        // Activity since the check was set moves the deadline.
        const double idle = foundation::Clock::current().now() - self->lastActivity_;
        const double left = self->timeoutInterval_ - idle;
        if (left > 1e-6) {
            self->scheduleTimeoutCheck(left);
            return;
        }
        self->cancelRequest();
    });
}

void PliroHTTPRequest::complete(QNetworkReply *reply) {
    if (completed_) return;
    completed_ = true;
    runningOperation_.clear();
    if (timeoutTimer_) {
        timeoutTimer_->invalidate();
        timeoutTimer_.reset();
    }
    // The rest of the answer; an oversized one is dropped unread with the reply.
    if (!oversized_ && !cancelling_ && !takeArrivedAnswer(*reply)) {
        oversized_ = true;
        answer_ = QByteArray();
    }
    const QByteArray answer = std::exchange(answer_, QByteArray());
    auto response = oversized_ ? PliroHTTPResponse::responseWithOversizedAnswer(*reply)
                               : PliroHTTPResponse::responseWithRequestOperation(*reply, answer, parsesJSON_);
    // Dropping the connections releases the completion's hold on this request.
    auto keepAlive = shared_from_this();
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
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
