#pragma once

// The platform's error value: a domain, a signed code and a text for people.

#include "Object.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace foundation {

class Error : public Object {
  public:
    Error(QString domain, int64_t code, QString localizedDescription = QString());

    static std::shared_ptr<Error> make(QString domain, int64_t code,
                                       QString localizedDescription = QString()) {
        return std::make_shared<Error>(std::move(domain), code, std::move(localizedDescription));
    }

    const QString &domain() const { return domain_; }
    int64_t code() const { return code_; }
    // The given text, or a generic one naming the domain and code.
    QString localizedDescription() const;
    QString description() const override;

  private:
    QString domain_;
    int64_t code_;
    QString localizedDescription_;
};

using ErrorRef = std::shared_ptr<Error>;

} // namespace foundation
