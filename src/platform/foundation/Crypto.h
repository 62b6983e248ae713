#pragma once

// Digests, message authentication, strict Base64 and the AES-256-CBC cipher.

#include <QByteArray>
#include <QString>

#include <optional>

namespace foundation::crypto {

QByteArray sha384(const QByteArray &data);
QByteArray md5(const QByteArray &data);
// Lower-case hexadecimal HMAC-SHA256 of the message under the key.
QString hmacSha256Hex(const QByteArray &key, const QByteArray &message);

// Standard alphabet with padding; answers nothing on any other character, on
// missing or misplaced padding, or on a length that is not a multiple of four.
std::optional<QByteArray> base64Decode(const QByteArray &text);
QByteArray base64Encode(const QByteArray &data);

// AES-256 in CBC mode with PKCS#7 padding. The key must be 32 bytes and the IV
// 16; any failure (sizes, a bad padding, a damaged cipher text) answers nothing.
std::optional<QByteArray> aes256CbcEncrypt(const QByteArray &plain, const QByteArray &key,
                                           const QByteArray &iv);
std::optional<QByteArray> aes256CbcDecrypt(const QByteArray &cipher, const QByteArray &key,
                                           const QByteArray &iv);

} // namespace foundation::crypto
