#pragma once

// Generic passwords by service and account name. The program only reads it as an
// older place of tokens and deletes what it moved elsewhere. Thread-safe.

#include <QString>

#include <memory>
#include <optional>

namespace desktop {

class Keychain {
public:
    virtual ~Keychain();

    virtual std::optional<QString> findGenericPassword(const QString &service,
                                                       const QString &account) const = 0;
    // Answers whether an entry was there.
    virtual bool deleteGenericPassword(const QString &service, const QString &account) = 0;

    // The keychain in use: the SystemKeychain unless a test set another.
    static std::shared_ptr<Keychain> shared();
    // Null restores the SystemKeychain.
    static void setShared(std::shared_ptr<Keychain> keychain);
};

} // namespace desktop
