#pragma once

// The keychain on Linux: finds nothing and deletes nothing.
//
// Tokens are read from the keychain only as an older place that earlier versions
// wrote them to, and no earlier version on this platform ever did. Asking the
// Secret Service at every start would find nothing and could still make the
// desktop ask the user to unlock a keyring for no reason.

#include "Keychain.h"

namespace desktop {

class SystemKeychain : public Keychain {
public:
    std::optional<QString> findGenericPassword(const QString &service,
                                               const QString &account) const override {
        return std::nullopt;
    }
    bool deleteGenericPassword(const QString &service, const QString &account) override { return false; }
};

} // namespace desktop
