#pragma once

// The cipher of stored tokens. The key text comes from a key-generation closure
// that the application installs at launch (machine- and salt-dependent); the
// cipher text is AES-256-CBC with PKCS#7 padding, keyed and initialised from the
// SHA-384 of the key text, written as standard Base64.

#include "Object.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class PliroCryptographer : public foundation::Object {
public:
    // Takes the salt (a null text when none) and answers the key text.
    using KeyGeneration = std::function<QString(const QString &salt)>;

    static PliroCryptographer &sharedCryptographer();

    void setKeyGeneration(KeyGeneration generation);
    KeyGeneration keyGeneration() const;

    // The installed closure's key text for the salt; without one, the salt put
    // into the fallback key format (a setting).
    QString cryptoKeyWithSalt(const QString &salt) const;
    // Null for a null text.
    QString encryptText(const QString &text, const QString &salt) const;
    // Null for a null text and for a text that does not decipher (bad Base64, bad
    // padding, not UTF-8), e.g. because the machine or the salt changed.
    QString decryptText(const QString &text, const QString &salt) const;

    PliroCryptographer() = default;

private:
    mutable std::mutex mutex_;
    KeyGeneration keyGeneration_;
};

// A masking aid for diagnostics: the text itself when shorter than 9
// characters, else its first 4, "****" and its last 4.
QString stringForLogging(const QString &text);
