/*
 * Issues and checks access tokens without keeping a list of them: the token text carries all its
 * fields, and an HMAC keyed with the secret vouches for them. issue builds the body and signs it;
 * check signs the body again, compares, and only then reads the fields. A token therefore reads
 * Unknown unless the same secret is set at both ends. Memory holds just the expiry marks and the
 * running nonce.
 */
#include "TokenBook.h"

#include "Codec.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>
#include <vector>

namespace sandbox {

// Layout: "2.00" kind "_" uid "_" issued "_" lifetime "_" nonce "_" signature, kind
// "o" or "p"; the nonce keeps two tokens of one second apart.
std::string TokenBook::issue(uint64_t uid, bool privileged, int64_t lifetime, int64_t now) {
    // The low bit keeps the random start from being 0, which would read as "not yet seeded" on the
    // next call.
    if (serial_ == 0) serial_ = std::random_device()() | 1u;
    const std::string body = std::string("2.00") + (privileged ? "p" : "o") + "_" + std::to_string(uid) +
                             "_" + std::to_string(now) + "_" + std::to_string(lifetime) + "_" +
                             std::to_string(++serial_);
    return body + "_" + sign(body);
}

TokenBook::Check TokenBook::check(const std::string &token, int64_t now) const {
    Check result;
    const size_t cut = token.rfind('_');
    if (token.size() < 6 || token.compare(0, 4, "2.00") != 0 || cut == std::string::npos) {
        return result;
    }
    const std::string body = token.substr(0, cut);
    const std::string expected = sign(body);
    const std::string given = token.substr(cut + 1);
    // CRYPTO_memcmp needs equal lengths, so the sizes are compared first; its running time does
    // not depend on where the bytes differ.
    if (given.size() != expected.size() ||
        CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0) {
        return result;
    }
    std::vector<std::string> fields;
    size_t start = 5;
    // Index 4 holds the kind and index 5 the first separator, so "2.00o_7_1000_60_5" splits from
    // index 6 into 7, 1000, 60 and 5.
    if (body.size() < 6 || body[5] != '_') return result;
    start = 6;
    while (true) {
        const size_t end = body.find('_', start);
        fields.push_back(body.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    if (fields.size() != 4) return result;
    const auto uid = Codec::parseUnsigned(fields[0]);
    const auto issued = Codec::parseSigned(fields[1]);
    const auto lifetime = Codec::parseSigned(fields[2]);
    if (!uid || !issued || !lifetime) return result;
    // Filled in before expiry is decided, so an expired token still tells whose it was.
    result.uid = *uid;
    result.privileged = body[4] == 'p';
    const auto user = expiredUsers_.find(*uid);
    const auto nonce = Codec::parseUnsigned(fields[3]);
    // Within the cut's second the nonce tells earlier tokens from later ones.
    const bool userExpired = user != expiredUsers_.end() &&
                             (*issued < user->second.at ||
                              (*issued == user->second.at && (!nonce || *nonce <= user->second.serial)));
    // Issued at 1000 with a lifetime of 60, a token is valid at 1059 and expired at 1060.
    result.state =
        (expired_.count(token) || userExpired || *issued + *lifetime <= now) ? State::Expired : State::Valid;
    return result;
}

std::string TokenBook::sign(const std::string &text) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()),
         reinterpret_cast<const unsigned char *>(text.data()), text.size(), digest, &length);
    return Codec::hex(digest, 16);
}

} // namespace sandbox
