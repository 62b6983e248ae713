#include "PliroCryptographer.h"

#include "ServiceSettings.h"

#include <gtest/gtest.h>

namespace {

// Installs a key generation for one test and removes it afterwards.
class CryptographerTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = cipher().keyGeneration(); }
    void TearDown() override { cipher().setKeyGeneration(saved_); }
    static PliroCryptographer &cipher() { return PliroCryptographer::sharedCryptographer(); }
    static void installSaltedKey() {
        cipher().setKeyGeneration(
            [](const QString &salt) { return QStringLiteral("key-text-for-salt-") + salt; });
    }

private:
    PliroCryptographer::KeyGeneration saved_;
};

} // namespace

// Vectors made with: printf '%s' TEXT | openssl enc -aes-256-cbc -K <sha384 bytes 0-31> -iv <bytes 32-47>
// -base64 -A where the digest is the SHA-384 of "key-text-for-salt-42".
TEST_F(CryptographerTest, MatchesKnownAnswersOfTheCipherFormat) {
    installSaltedKey();
    struct Case {
        QString plain;
        QString cipherText;
    };
    const Case cases[] = {
        {QStringLiteral("2.00abcDEF_token+/="),
         QStringLiteral("7Z4/MQ65tR0zUopRfvuLBuuSww1LyaMho5Qvf7WQsP4=")},
        {QStringLiteral(""), QStringLiteral("wPlK78LBvotwSQCVTrETTw==")},
        {QStringLiteral("令牌"), QStringLiteral("0Qm3bcHK6e75soULQ1v2Qg==")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(cipher().encryptText(c.plain, QStringLiteral("42")), c.cipherText) << c.plain.toStdString();
        const QString back = cipher().decryptText(c.cipherText, QStringLiteral("42"));
        EXPECT_FALSE(back.isNull());
        EXPECT_EQ(back, c.plain);
    }
}

TEST_F(CryptographerTest, EmptyTextIsOneBlockOf24Base64Characters) {
    installSaltedKey();
    EXPECT_EQ(cipher().encryptText(QStringLiteral(""), QStringLiteral("7")).size(), 24);
}

TEST_F(CryptographerTest, RoundTripsWithTheSameSaltOnly) {
    installSaltedKey();
    const QString token = QStringLiteral("2.00ZmLxYzABCDEFabcdef0123456789");
    const QString stored = cipher().encryptText(token, QStringLiteral("1234567890"));
    EXPECT_EQ(cipher().decryptText(stored, QStringLiteral("1234567890")), token);
    EXPECT_NE(cipher().decryptText(stored, QStringLiteral("1234567891")), token);
}

TEST_F(CryptographerTest, UndecipherableTextsGiveNull) {
    installSaltedKey();
    const QString salt = QStringLiteral("42");
    EXPECT_TRUE(cipher().decryptText(QString(), salt).isNull());
    EXPECT_TRUE(cipher().encryptText(QString(), salt).isNull());
    // Not Base64, or Base64 of a wrong length.
    EXPECT_TRUE(cipher().decryptText(QStringLiteral("not base64!"), salt).isNull());
    EXPECT_TRUE(cipher().decryptText(QStringLiteral("wPlK78LBvotwSQCVTrETTw="), salt).isNull());
    EXPECT_TRUE(cipher().decryptText(QStringLiteral("wPlK78LBvotwSQCVTrETTw==令"), salt).isNull());
    // One block whose plain text ends in 0x00: no valid padding.
    EXPECT_TRUE(cipher().decryptText(QStringLiteral("zY2qt/Ldgniq6z1YQg+d4g=="), salt).isNull());
    // The bytes ff fe fd, padded correctly, are not UTF-8.
    EXPECT_TRUE(cipher().decryptText(QStringLiteral("yHOv/9av4AR6WD69a0XVyQ=="), salt).isNull());
}

TEST_F(CryptographerTest, FallbackKeyPutsTheSaltIntoTheFormatSetting) {
    cipher().setKeyGeneration(nullptr);
    const QString format = foundation::ServiceSettings::current()->cipherFallbackKeyFormat();
    EXPECT_EQ(format.size(), 26);
    EXPECT_EQ(cipher().cryptoKeyWithSalt(QStringLiteral("99")), format.arg(QStringLiteral("99")));

    // Texts made without a key generation cannot be read once one is installed.
    const QString stored = cipher().encryptText(QStringLiteral("token"), QStringLiteral("99"));
    EXPECT_EQ(cipher().decryptText(stored, QStringLiteral("99")), QStringLiteral("token"));
    installSaltedKey();
    EXPECT_NE(cipher().decryptText(stored, QStringLiteral("99")), QStringLiteral("token"));
}

TEST(StringForLogging, MasksTextsOfNineCharactersOrMore) {
    EXPECT_EQ(stringForLogging(QStringLiteral("abcdefgh")), QStringLiteral("abcdefgh"));
    EXPECT_EQ(stringForLogging(QStringLiteral("abcdefghi")), QStringLiteral("abcd****fghi"));
    EXPECT_EQ(stringForLogging(QStringLiteral("abcdefghijkl")), QStringLiteral("abcd****ijkl"));
    EXPECT_EQ(stringForLogging(QString()), QString());
}
