#pragma once

// One HTTP request of the service over the shared network manager of the main
// thread. It sets the token header, sends parameters as a query, a form body or
// multipart fields, forwards progress, and hands the sorted outcome (the result,
// or a PliroRequestError) to its callback, once, on the main thread.
//
// Every request runs at once on its own; there is no shared queue. Cookies are
// neither sent nor kept, stored credentials are never used, redirects are
// followed only within the same origin (so the token never reaches another
// host), and the default certificate trust applies.

#include "BoundedReader.h"
#include "Object.h"
#include "PliroCallback.h"
#include "TextUtils.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;

class PliroHTTPRequest;
using PliroHTTPRequestRef = std::shared_ptr<PliroHTTPRequest>;

class PliroHTTPRequest : public foundation::Object {
public:
    // Multipart data parts: (part name, bytes), in order. A null byte array is skipped.
    using Multiparts = std::vector<std::pair<QString, QByteArray>>;
    using ProgressBlock = std::function<void(double fraction)>;

    static constexpr double kDefaultTimeoutInterval = 60.0;
    // However steadily bytes still come: a dripping answer ends like a silent one.
    static constexpr double kDefaultDeadlineInterval = 120.0;
    // Far above the largest real page: a longer answer is refused unread.
    static constexpr qint64 kDefaultMaximumAnswerSize = 16 * 1024 * 1024;

    static PliroHTTPRequestRef requestWithURL(const QUrl &url);
    explicit PliroHTTPRequest(QUrl url);
    ~PliroHTTPRequest() override;

    QUrl url() const { return url_; }
    void setUrl(const QUrl &url) { url_ = url; }
    // "GET" (the default) or "POST".
    QString method() const { return method_; }
    void setMethod(const QString &method) { method_ = method; }
    const foundation::ParameterList &parameters() const { return parameters_; }
    void setParameters(foundation::ParameterList parameters) { parameters_ = std::move(parameters); }
    // When set (even empty) the request goes out as multipart form data.
    const std::optional<Multiparts> &multiparts() const { return multiparts_; }
    void setMultiparts(std::optional<Multiparts> parts) { multiparts_ = std::move(parts); }
    // A null token sends no "Authorization" header.
    QString oAuth2Token() const { return oAuth2Token_; }
    void setOAuth2Token(const QString &token) { oAuth2Token_ = token; }
    bool parsesJSON() const { return parsesJSON_; }
    void setParsesJSON(bool parses) { parsesJSON_ = parses; }
    // Fractions 0..1 on the main thread; an unknown total gives no call.
    const ProgressBlock &uploadProgressBlock() const { return uploadProgressBlock_; }
    void setUploadProgressBlock(ProgressBlock block) { uploadProgressBlock_ = std::move(block); }
    const ProgressBlock &downloadProgressBlock() const { return downloadProgressBlock_; }
    void setDownloadProgressBlock(ProgressBlock block) { downloadProgressBlock_ = std::move(block); }
    PliroCallbackRef responseCallback() const { return responseCallback_; }
    void setResponseCallback(PliroCallbackRef callback) { responseCallback_ = std::move(callback); }
    // Seconds without any transfer after which the request fails with code 0;
    // measured on foundation::Clock, so tests advance a virtual clock.
    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
    // Seconds, on the same clock, after which the request fails with code 0 however
    // much is still arriving; counted from the start, or from the end of an upload.
    double deadlineInterval() const { return deadlineInterval_; }
    void setDeadlineInterval(double seconds) { deadlineInterval_ = seconds; }

    // Builds and sends the request; called once. Posts
    // "PliroHTTPRequestDidSendNotification".
    void startRequest();
    // Cancels the running request: its callback then fires once, with a code-0
    // error, on a later turn of the main queue. Does nothing when not running.
    void cancelRequest();
    // The network reply while the request runs, else null.
    QNetworkReply *runningOperation() const { return runningOperation_.data(); }
    bool isRunning() const { return !runningOperation_.isNull(); }

    // Bytes of an answer body beyond which a request stops reading and fails
    // with an unreadable-answer error; for all requests (tests lower it).
    static qint64 maximumAnswerSize();
    static void setMaximumAnswerSize(qint64 bytes);

    // The manager every request shares (made on first use, on the main thread).
    static QNetworkAccessManager &sharedNetworkManager();

    // Requests made on this thread while one lives go out ahead of the others
    // waiting for a connection to the host (there are six): a screen waiting
    // for its first rows must not queue behind the accounts' background loads.
    class UrgentScope {
    public:
        UrgentScope();
        ~UrgentScope();
        UrgentScope(const UrgentScope &) = delete;
        UrgentScope &operator=(const UrgentScope &) = delete;
    };
    bool isUrgent() const { return urgent_; }

    QString description() const override;

private:
    void complete(QNetworkReply *reply, foundation::BoundedReader::Ending ending);

    QUrl url_;
    QString method_ = QStringLiteral("GET");
    foundation::ParameterList parameters_;
    std::optional<Multiparts> multiparts_;
    QString oAuth2Token_;
    bool parsesJSON_ = true;
    ProgressBlock uploadProgressBlock_;
    ProgressBlock downloadProgressBlock_;
    PliroCallbackRef responseCallback_;
    double timeoutInterval_ = kDefaultTimeoutInterval;
    double deadlineInterval_ = kDefaultDeadlineInterval;

    QPointer<QNetworkReply> runningOperation_;
    foundation::BoundedReaderRef reader_;
    bool urgent_ = false;
    bool started_ = false;
    bool completed_ = false;
};

// Notification names.
extern const QString PliroHTTPRequestDidSendNotification;
extern const QString PliroHTTPRequestDidCompleteNotification;
