/*
 * Converts the document once under a once_flag; concurrent callers wait.
 */
#include "PliroJSONAnswer.h"

QJsonValue PliroJSONAnswer::value() const {
    std::call_once(once_, [this] { value_ = document_ ? document_->root().toJsonValue() : QJsonValue(); });
    return value_;
}
