#include "PliroHTTPResponse.h"

#include "Error.h"
#include "PliroJSONAnswer.h"
#include "PliroRequestError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// The network layer's own failures: nothing (or nothing whole) came from the
// service. A refused cross-origin redirect still carries its 3xx answer.
bool isFailureWithoutAnswer(QNetworkReply::NetworkError error) {
    if (error == QNetworkReply::NoError) return false;
    if (error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError)
        return false;
    const int code = int(error);
    return (code >= 1 && code <= 99) || (code >= 101 && code <= 199);
}

// Read once into the form the model factories walk; accepts and refuses what
// QJsonDocument does.
std::shared_ptr<const PliroJSONDocument> readJSON(const QByteArray &body) {
    return PliroJSONDocument::fromJson(body);
}

// A status-200 answer that is not JSON (a captive portal's page, a cut-off
// body) must not pass for a success with an empty result.
std::shared_ptr<PliroRequestError> unreadableAnswerError() {
    return PliroRequestError::errorWithHttpRequestError(foundation::Error(
        PliroRequestError::kDomain, 200, QStringLiteral("The answer of the service could not be read.")));
}

std::shared_ptr<PliroRequestError> oversizedAnswerError(int64_t code) {
    return PliroRequestError::errorWithHttpRequestError(
        foundation::Error(PliroRequestError::kDomain, code,
                          QStringLiteral("The answer of the service is too large to be read.")));
}

} // namespace

bool PliroHTTPResponse::isAcceptedJSONContentType(const QString &contentType) {
    const QString mediaType = contentType.section(u';', 0, 0).trimmed().toLower();
    static const QStringList &accepted = *new QStringList{
        QStringLiteral("application/json"), QStringLiteral("text/json"), QStringLiteral("text/javascript"),
        QStringLiteral("text/plain"), QStringLiteral("text/html")};
    return accepted.contains(mediaType);
}

std::shared_ptr<PliroHTTPResponse> PliroHTTPResponse::responseWith(int64_t statusCode, const QByteArray &body,
                                                                   const QString &contentType,
                                                                   bool parsesJSON) {
    auto response = std::make_shared<PliroHTTPResponse>();
    response->statusCode_ = statusCode;
    if (statusCode == 0) {
        // No answer: no texts, whatever bytes may have arrived.
        response->error_ = PliroRequestError::errorWithCode(0);
        return response;
    }
    response->responseData_ = body;
    response->responseString_ = QString::fromUtf8(body);

    std::shared_ptr<const PliroJSONDocument> json;
    if (parsesJSON && isAcceptedJSONContentType(contentType)) json = readJSON(body);
    if (!parsesJSON)
        response->responseObject_ = foundation::Box<QByteArray>::make(body);
    else if (json)
        response->responseObject_ = std::make_shared<PliroJSONAnswer>(json);

    if (statusCode != 200)
        response->error_ = PliroRequestError::errorWithResponseString(response->responseString_, statusCode);
    else if (parsesJSON && !json)
        response->error_ = unreadableAnswerError();
    return response;
}

std::shared_ptr<PliroHTTPResponse> PliroHTTPResponse::responseWithRequestOperation(QNetworkReply &reply,
                                                                                   const QByteArray &body,
                                                                                   bool parsesJSON) {
    if (isFailureWithoutAnswer(reply.error())) return responseWith(0, {}, {}, parsesJSON);
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int64_t statusCode = status.isValid() ? status.toLongLong() : 0;
    // A 200 whose transfer then failed is cut off: not a success, raw bytes or not.
    if (statusCode == 200 && reply.error() != QNetworkReply::NoError) {
        auto response = std::make_shared<PliroHTTPResponse>();
        response->statusCode_ = 200;
        response->error_ = unreadableAnswerError();
        return response;
    }
    return responseWith(statusCode, body, reply.header(QNetworkRequest::ContentTypeHeader).toString(),
                        parsesJSON);
}

std::shared_ptr<PliroHTTPResponse> PliroHTTPResponse::responseWithOversizedAnswer(QNetworkReply &reply) {
    auto response = std::make_shared<PliroHTTPResponse>();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    response->statusCode_ = status.isValid() && status.toLongLong() > 0 ? status.toLongLong() : 200;
    response->error_ = oversizedAnswerError(response->statusCode_);
    return response;
}
