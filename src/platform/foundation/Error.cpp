/*
 * Stores an error's domain, code and text and formats them for display on demand.
 */
#include "Error.h"

namespace foundation {

Error::Error(QString domain, int64_t code, QString localizedDescription)
    : domain_(std::move(domain)), code_(code), localizedDescription_(std::move(localizedDescription)) {}

QString Error::localizedDescription() const {
    // Only a null text selects the generic sentence; an empty but non-null one is returned as it
    // is.
    if (!localizedDescription_.isNull()) return localizedDescription_;
    return QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)").arg(domain_).arg(code_);
}

QString Error::description() const {
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"")
        .arg(domain_)
        .arg(code_)
        .arg(localizedDescription());
}

} // namespace foundation
