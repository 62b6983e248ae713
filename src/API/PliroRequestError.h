#pragma once

// The error every service call delivers in place of its result: the service's
// code and texts read from the answer's body, or the HTTP status alone.

#include "Error.h"

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>

class PliroRequestError;
using PliroRequestErrorRef = std::shared_ptr<PliroRequestError>;

class PliroRequestError : public foundation::Error {
  public:
    static const QString kDomain; // "PliroRequestErrorDomain"

    // An error of the domain with the code and no texts.
    static PliroRequestErrorRef errorWithCode(int64_t code);
    // Parsed from the answer's body (null when none) and the HTTP status (0 when
    // no answer arrived).
    static PliroRequestErrorRef errorWithResponseString(const QString &body, int64_t statusCode);
    // Keeps the platform error's domain and code; its text becomes errorString.
    static PliroRequestErrorRef errorWithHttpRequestError(const foundation::Error &error);

    PliroRequestError(const QString &body, int64_t statusCode);
    // Of any domain, with the text as both errorString and its Chinese form.
    PliroRequestError(QString domain, int64_t code, const QString &errorString);

    // The body's members: JSON for a text starting with "{", else a query string.
    static QVariantMap parseResponseToDictionaryWithString(const QString &body);
    static QVariantMap parseWithJSONString(const QString &body);
    static QVariantMap parseWithQueryString(const QString &body);

    // The text shown to the user.
    QString message() const;
    // The text written to logs.
    QString description() const override;

    const QString &requestURLString() const { return requestURLString_; }
    int64_t errorDetailCode() const { return errorDetailCode_; }
    const QString &errorString() const { return errorString_; }
    const QString &errorStringInChinese() const { return errorStringInChinese_; }

  private:
    QString requestURLString_;
    int64_t errorDetailCode_ = 0;
    QString errorString_;
    QString errorStringInChinese_;
};
