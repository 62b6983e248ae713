/*
 * Hashes, HMAC and Base64 go straight to Qt, while the AES pair calls libcrypto through a table of
 * function pointers filled at run time. Both AES entry points end in runCipher, which checks the
 * sizes, fetches the table from cipherLibrary and drives one context through init, update and
 * finish. An empty optional stands for each failure, so a caller cannot tell a wrong size from a
 * library that did not load.
 */
#include "Crypto.h"

#include "LazyLibrary.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <memory>

namespace foundation::crypto {

QByteArray sha384(const QByteArray &data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha384);
}

QByteArray md5(const QByteArray &data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

QString hmacSha256Hex(const QByteArray &key, const QByteArray &message) {
    // Qt takes the message first and the key second, the reverse of this function; both are byte
    // arrays, so a swap would still compile.
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toHex());
}

// "QQ==" decodes to "A", while "QQ" is refused by its length of two.
std::optional<QByteArray> base64Decode(const QByteArray &text) {
    // Qt's strict mode still accepts missing padding, so the length is checked here.
    if (text.size() % 4 != 0) return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding |
                                                           QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return std::nullopt;
    // A member of a local is not moved implicitly on return, hence the explicit move.
    return std::move(result.decoded);
}

QByteArray base64Encode(const QByteArray &data) {
    return data.toBase64();
}

namespace {

// libcrypto, opened at the first cipher: a start without a stored token never
// maps and initialises it (the hashes above are Qt's own).
struct CipherLibrary {
    // decltype takes the signatures from the OpenSSL headers without creating a link-time
    // reference to the functions.
    decltype(&::EVP_CIPHER_CTX_new) ctxNew = nullptr;
    decltype(&::EVP_CIPHER_CTX_free) ctxFree = nullptr;
    decltype(&::EVP_CipherInit_ex) init = nullptr;
    decltype(&::EVP_CipherUpdate) update = nullptr;
    decltype(&::EVP_CipherFinal_ex) finish = nullptr;
    decltype(&::EVP_aes_256_cbc) aes256cbc = nullptr;
};

// Opened once and kept; null (logged once) when it cannot be used. Never
// destroyed, as a cipher may still run while the process exits.
const CipherLibrary *cipherLibrary() {
    static CipherLibrary lib;
    // The file name follows the major version of the headers built against, since the signatures
    // come from them: major 3 opens libcrypto.so.3.
    static auto &library = *new LazyLibrary(
        "libcrypto.so." + QByteArray::number(OPENSSL_VERSION_MAJOR), QStringLiteral("crypto"),
        [](LazyLibrary::Symbols &resolve) {
            return resolve("EVP_CIPHER_CTX_new", lib.ctxNew) && resolve("EVP_CIPHER_CTX_free", lib.ctxFree) &&
                   resolve("EVP_CipherInit_ex", lib.init) && resolve("EVP_CipherUpdate", lib.update) &&
                   resolve("EVP_CipherFinal_ex", lib.finish) && resolve("EVP_aes_256_cbc", lib.aes256cbc);
        });
    return library.load() ? &lib : nullptr;
}

struct ContextFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { cipherLibrary()->ctxFree(ctx); }
};

std::optional<QByteArray> runCipher(const QByteArray &input, const QByteArray &key, const QByteArray &iv,
                                    bool encrypt) {
    // init receives bare pointers without lengths and reads 32 and 16 bytes from them.
    if (key.size() != 32 || iv.size() != 16) return std::nullopt;
    // EVP lengths are int. The largest input let through is 2147483615 bytes, and its buffer of
    // 2147483631 still fits.
    if (input.size() > INT32_MAX - 32) return std::nullopt;
    const CipherLibrary *lib = cipherLibrary();
    if (!lib) return std::nullopt;
    std::unique_ptr<EVP_CIPHER_CTX, ContextFree> ctx(lib->ctxNew());
    if (!ctx) return std::nullopt;
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    const auto *v = reinterpret_cast<const unsigned char *>(iv.constData());
    if (lib->init(ctx.get(), lib->aes256cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1) return std::nullopt;
    // Padding adds 1 to 16 bytes: 20 bytes of plain text need 32 of the 36 reserved, and 16 bytes
    // need all 32.
    QByteArray out(input.size() + 16, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int written = 0, final = 0;
    if (lib->update(ctx.get(), o, &written, reinterpret_cast<const unsigned char *>(input.constData()),
                    int(input.size())) != 1)
        return std::nullopt;
    // The last block goes behind what update wrote. When decrypting, this is the step that checks
    // the padding.
    if (lib->finish(ctx.get(), o + written, &final) != 1) return std::nullopt;
    out.truncate(written + final);
    return out;
}

} // namespace

std::optional<QByteArray> aes256CbcEncrypt(const QByteArray &plain, const QByteArray &key,
                                           const QByteArray &iv) {
    return runCipher(plain, key, iv, true);
}

std::optional<QByteArray> aes256CbcDecrypt(const QByteArray &cipher, const QByteArray &key,
                                           const QByteArray &iv) {
    // Padding makes even an empty plain text 16 bytes long, so a valid cipher text is one or more
    // whole blocks.
    if (cipher.isEmpty() || cipher.size() % 16 != 0) return std::nullopt;
    return runCipher(cipher, key, iv, false);
}

} // namespace foundation::crypto
