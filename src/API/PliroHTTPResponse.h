#pragma once

// The sorted outcome of one HTTP request of the service: success only for a
// status-200 answer that could be read.

#include "Object.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class QNetworkReply;
class PliroRequestError;

class PliroHTTPResponse : public foundation::Object {
public:
    // Builds the outcome of a finished reply whose body, already read out of it,
    // is `body`. With `parsesJSON` the body is read as JSON (a PliroJSONAnswer),
    // else the raw bytes are the result (a boxed QByteArray).
    static std::shared_ptr<PliroHTTPResponse>
    responseWithRequestOperation(QNetworkReply &reply, const QByteArray &body, bool parsesJSON);

    // The outcome of a reply whose body passed the size bound: an unreadable
    // answer, as a malformed one, with nothing of the body kept.
    static std::shared_ptr<PliroHTTPResponse> responseWithOversizedAnswer(QNetworkReply &reply);

    // The same from the parts of an answer. `statusCode` 0 means no HTTP answer
    // arrived (connection failure, time-out, cancellation).
    static std::shared_ptr<PliroHTTPResponse> responseWith(int64_t statusCode, const QByteArray &body,
                                                           const QString &contentType, bool parsesJSON);

    // True when `contentType` (parameters ignored) is one of the media types read as JSON.
    static bool isAcceptedJSONContentType(const QString &contentType);

    foundation::ObjectRef responseObject() const { return responseObject_; }
    QString responseString() const { return responseString_; }
    QByteArray responseData() const { return responseData_; }
    int64_t statusCode() const { return statusCode_; }
    std::shared_ptr<PliroRequestError> error() const { return error_; }
    bool success() const { return statusCode_ == 200 && !error_; }

private:
    foundation::ObjectRef responseObject_;
    QString responseString_;
    QByteArray responseData_;
    int64_t statusCode_ = 0;
    std::shared_ptr<PliroRequestError> error_;
};
