/*
 * Turns text into Base64 of AES-256-CBC ciphertext and back, deriving both key and IV from a salt.
 * Both directions take their key text from cryptoKeyWithSalt(), so a stored text deciphers only
 * while that still yields the same key text for its salt. Null in gives null out, and a failed
 * step also returns null.
 */
#include "PliroCryptographer.h"

#include "Crypto.h"
#include "ServiceSettings.h"

#include <QStringDecoder>

namespace {

struct KeyMaterial {
    QByteArray key;
    QByteArray iv;
};

KeyMaterial keyMaterial(const QString &keyText) {
    // SHA-384 yields 48 bytes: the first 32 become the AES-256 key, the last 16 the CBC IV. The IV
    // is thus recomputed for deciphering and not stored with the ciphertext.
    const QByteArray digest = foundation::crypto::sha384(keyText.toUtf8());
    return {digest.left(32), digest.mid(32, 16)};
}

} // namespace

PliroCryptographer &PliroCryptographer::sharedCryptographer() {
    // Never released: tokens may be deciphered until the very end of the process.
    static PliroCryptographer *shared = new PliroCryptographer();
    return *shared;
}

void PliroCryptographer::setKeyGeneration(KeyGeneration generation) {
    std::lock_guard lock(mutex_);
    keyGeneration_ = std::move(generation);
}

PliroCryptographer::KeyGeneration PliroCryptographer::keyGeneration() const {
    std::lock_guard lock(mutex_);
    return keyGeneration_;
}

QString PliroCryptographer::cryptoKeyWithSalt(const QString &salt) const {
    // keyGeneration() returns a copy, so the function runs after the mutex is released.
    if (const KeyGeneration generation = keyGeneration()) return generation(salt);
    return foundation::ServiceSettings::current()->cipherFallbackKeyFormat().arg(salt);
}

QString PliroCryptographer::encryptText(const QString &text, const QString &salt) const {
    if (text.isNull()) return QString();
    const KeyMaterial material = keyMaterial(cryptoKeyWithSalt(salt));
    const auto cipher = foundation::crypto::aes256CbcEncrypt(text.toUtf8(), material.key, material.iv);
    if (!cipher) return QString();
    return QString::fromLatin1(foundation::crypto::base64Encode(*cipher));
}

QString PliroCryptographer::decryptText(const QString &text, const QString &salt) const {
    if (text.isNull()) return QString();
    const auto cipher = foundation::crypto::base64Decode(text.toLatin1());
    if (!cipher) return QString();
    const KeyMaterial material = keyMaterial(cryptoKeyWithSalt(salt));
    const auto plain = foundation::crypto::aes256CbcDecrypt(*cipher, material.key, material.iv);
    if (!plain) return QString();
    // Stateless makes a UTF-8 sequence cut off at the end count as an error instead of being held
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(*plain);
    if (decoder.hasError()) return QString();
    // The empty text deciphers to an empty, not a null, text.
    if (decoded.isNull()) decoded = QLatin1String("");
    return decoded;
}

QString stringForLogging(const QString &text) {
    // Twelve characters "abcdefghijkl" become "abcd****ijkl"; up to eight are returned unchanged.
    if (text.size() < 9) return text;
    return text.left(4) + QStringLiteral("****") + text.right(4);
}
