#pragma once

// The token cipher's key generation: 64 lower-case hexadecimal digits of an
// HMAC-SHA256 keyed with the salt (the default salt when the salt is null) over
// the machine identity. Built at run time, never stored or logged.

#include <QString>

QString PMGenerateTokenCipherKey(const QString &salt);

// The same over a given machine identity.
QString PMGenerateTokenCipherKeyForIdentity(const QString &salt, const QString &machineIdentity);
