/*
 * Pins the crypto helpers to known answers and to the inputs they must refuse. Digests are
 * compared as hex, Base64 is checked for strictness, and AES-256-CBC is run in both directions
 * with a fixed key and IV so that its output is repeatable. Refusal is reported as an empty
 * optional, which the tests keep apart from a successful empty result.
 */
#include "Crypto.h"

#include <gtest/gtest.h>

using namespace foundation::crypto;

// Expected values were computed with the openssl command line tool.
TEST(Crypto, DigestsAndHmacKnownAnswers) {
    // A SHA-384 digest is 48 bytes, or 96 hex digits, split here into 64 and 32.
    EXPECT_EQ(sha384("abc").toHex(),
              QByteArray("cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed"
                         "8086072ba1e7cc2358baeca134c825a7"));
    EXPECT_EQ(sha384("").toHex(),
              QByteArray("38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da"
                         "274edebfe76f65fbd51ad2f14898b95b"));
    EXPECT_EQ(md5("abc").toHex(), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(hmacSha256Hex("salt.example.pliro", "message"),
              QStringLiteral("63ed16a38ce52e21a127958c0af94a4ff386a3ccf7fe1bf791eb11507f159a21"));
}

TEST(Crypto, StrictBase64) {
    struct Case {
        const char *text;
        std::optional<QByteArray> decoded;
    };
    // An empty optional means refused, whereas the first row expects a real, empty result. Five
    // bytes need 8 characters with one padding sign, and six fill 8 exactly. In "a===" the single
    // symbol carries 6 bits, too few for one byte.
    const Case cases[] = {
        {"", QByteArray("")},           {"aGVsbG8=", QByteArray("hello")}, {"aGVsbG8h", QByteArray("hello!")},
        {"aGVsbG8", std::nullopt},                                  // padding missing
        {"aGVs bG8=", std::nullopt},                                // blank inside
        {"aGVs\nbG8=", std::nullopt},                               // line break
        {"aGV*bG8=", std::nullopt},                                 // outside the alphabet
        {"aGVsbG8=aGVs", std::nullopt},                             // data after the padding
        {"a===", std::nullopt},         {"aGVsbG8-", std::nullopt}, // URL alphabet is not accepted
    };
    for (const auto &c : cases)
        EXPECT_EQ(base64Decode(c.text), c.decoded) << c.text;
    EXPECT_EQ(base64Encode("hello"), QByteArray("aGVsbG8="));
}

TEST(Crypto, Aes256CbcKnownAnswersAndFailures) {
    const QByteArray key =
        QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const QByteArray iv = QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    struct Case {
        QByteArray plain;
        QByteArray cipherBase64;
    };
    // Padding is always added: 16 bytes grow to 32, the empty text becomes one block of 16, and
    // "hello" gets 11 padding bytes to reach 16.
    const Case cases[] = {
        {"token-2.00abcdef",
         "6o7B0Dgns6HB/oupJxiFE+Rq6zyvBb39k7kvGTpYe3U="}, // a whole block adds a padding block
        {"", "7a+eV9BFrIV/Aj+dwjixTg=="},
        {"hello", "3ivmqo6aJpVqNC9Pg0eSqw=="},
    };
    for (const auto &c : cases) {
        const auto cipher = aes256CbcEncrypt(c.plain, key, iv);
        ASSERT_TRUE(cipher) << c.plain.constData();
        EXPECT_EQ(cipher->toBase64(), c.cipherBase64);
        // For the empty text this also requires a present but empty result, not a refusal.
        EXPECT_EQ(aes256CbcDecrypt(*cipher, key, iv), c.plain);
    }

    const QByteArray good = QByteArray::fromBase64("3ivmqo6aJpVqNC9Pg0eSqw==");
    // Lengths are off by one: a 31-byte key, then IVs of 15 and 17 bytes. They must be refused,
    // not padded or cut to fit.
    EXPECT_FALSE(aes256CbcEncrypt("x", key.left(31), iv));
    EXPECT_FALSE(aes256CbcEncrypt("x", key, iv.left(15)));
    EXPECT_FALSE(aes256CbcDecrypt(good, key, iv + "x"));
    // Even an empty text encrypts to one block, so empty input cannot be a valid ciphertext.
    EXPECT_FALSE(aes256CbcDecrypt(QByteArray(), key, iv));
    EXPECT_FALSE(aes256CbcDecrypt(good.left(15), key, iv)); // truncated
    QByteArray otherKey = key;
    otherKey[0] = char(0xff);
    // A wrong key almost always breaks the padding; when it does not, the text differs.
    const auto wrong = aes256CbcDecrypt(good, otherKey, iv);
    EXPECT_TRUE(!wrong || *wrong != QByteArray("hello"));
}
