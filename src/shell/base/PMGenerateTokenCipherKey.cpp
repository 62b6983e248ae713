/*
 * Turns a salt and the process-wide machine identifier into one HMAC, so equal inputs give the
 * same key again.
 */
#include "PMGenerateTokenCipherKey.h"

#include "Crypto.h"
#include "PMHardwarePlatform.h"
#include "ServiceSettings.h"

QString PMGenerateTokenCipherKeyForIdentity(const QString &salt, const QString &machineIdentity) {
    // Only a null salt selects the default one; an empty salt that is not null is used as it is.
    const QString key = salt.isNull() ? foundation::ServiceSettings::current()->defaultSalt() : salt;
    return foundation::crypto::hmacSha256Hex(key.toUtf8(), machineIdentity.toUtf8());
}

QString PMGenerateTokenCipherKey(const QString &salt) {
    return PMGenerateTokenCipherKeyForIdentity(salt, PMHardwarePlatform::uniqueIdentifier());
}
