#pragma once

// The result of an answer read as JSON: the parsed document, which the model
// factories read in place, and its QJsonValue, made on first use for callers
// that read the answer themselves.

#include "Object.h"
#include "PliroJSONDocument.h"

#include <QJsonValue>

#include <memory>
#include <mutex>
#include <optional>

class PliroJSONAnswer : public foundation::Object {
public:
    explicit PliroJSONAnswer(std::shared_ptr<const PliroJSONDocument> document)
        : document_(std::move(document)) {}

    const std::shared_ptr<const PliroJSONDocument> &document() const { return document_; }
    // The answer's object or array; safe from any thread.
    QJsonValue value() const;

private:
    std::shared_ptr<const PliroJSONDocument> document_;
    mutable std::once_flag once_;
    mutable QJsonValue value_;
};
