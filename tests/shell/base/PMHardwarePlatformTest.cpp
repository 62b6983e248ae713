/*
 * Checks how a machine identity is chosen from files under a root folder, hashed with a salt and
 * turned into cipher keys. The fixture builds a temporary root and fixes the salt, so digests can
 * be compared with constants, and one test adds sources from the weakest to the strongest. The
 * last two tests use the real machine, where the form, repeatability and difference of keys are
 * checked instead, along with a round trip through the shared cryptographer.
 */
#include "PMHardwarePlatform.h"
#include "PMGenerateTokenCipherKey.h"

#include "PliroCryptographer.h"
#include "ServiceSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool isHex64(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern.match(text).hasMatch();
}

// A folder laid out like the root of a machine, with a known default salt.
class MachineRoot : public ::testing::Test {
protected:
    // The expected digests depend on this salt and this fallback identity, so both are set before
    // an identity is asked for.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        foundation::ServiceSettings::overrideForTests(QJsonObject{
            {"defaultSalt", "org.example.test.salt"}, {"fallbackIdentity", "pliroplaceholderident"}});
    }
    void TearDown() override { foundation::ServiceSettings::overrideForTests(QJsonObject()); }

    QString root() const { return dir_.path(); }
    void write(const QString &relative, const QByteArray &content) {
        const QString path = dir_.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A "device" entry beside the address is what marks an interface as physical; br0 and docker0
    // are made without one.
    void addInterface(const QString &name, const QByteArray &address, bool physical) {
        write("sys/class/net/" + name + "/address", address + "\n");
        if (physical) QDir().mkpath(dir_.filePath("sys/class/net/" + name + "/device"));
    }

private:
    QTemporaryDir dir_;
};

} // namespace

// Expected identities: printf '%s' IDENTITY | openssl dgst -sha256 -hmac org.example.test.salt
TEST_F(MachineRoot, IdentityComesFromTheFirstReadableSourceInOrder) {
    // Nothing readable: the fallback identity.
    EXPECT_EQ(PMHardwarePlatform::uniqueIdentifierForRoot(root()),
              "583f623a9de551649ef4babf2681c027845f0997ca9e34111b3abf5502d72f77");

    // Only virtual interfaces, and a physical one with an unusable address: still nothing.
    addInterface("br0", "02:42:ac:11:00:02", false);
    addInterface("docker0", "02:42:ac:11:00:03", false);
    addInterface("eth9", "00:00:00:00:00:00", true);
    EXPECT_TRUE(PMHardwarePlatform::MACForRoot(root()).isNull());

    // The first physical interface in name order, upper-cased.
    addInterface("wlp2s0", "11:22:33:44:55:66", true);
    // Added after wlp2s0 but sorted before it, so the choice cannot come from the order of
    // creation.
    addInterface("enp3s0", "a0:b1:c2:d3:e4:f5", true);
    EXPECT_EQ(PMHardwarePlatform::MACForRoot(root()), "A0:B1:C2:D3:E4:F5");
    EXPECT_EQ(PMHardwarePlatform::uniqueIdentifierForRoot(root()),
              "d06f221178cb20f3279e1ec680a1a5fb9cc4137096c668a6cfffb0a863f97e7d");

    // The interfaces are still there, so the changed digest shows that the serial number is
    // preferred to a MAC address.
    write("sys/class/dmi/id/product_serial", "SERIAL-XYZ\n");
    EXPECT_EQ(PMHardwarePlatform::uniqueIdentifierForRoot(root()),
              "2fcda336665b03420637478420cf1103418ecff37360ea96048aa992b4f83be9");

    // A blank machine-id does not count; a real one wins over everything else.
    write("etc/machine-id", "  \n");
    EXPECT_TRUE(PMHardwarePlatform::UUIDForRoot(root()).isNull());
    write("etc/machine-id", "0123456789abcdef0123456789abcdef\n");
    EXPECT_EQ(PMHardwarePlatform::UUIDForRoot(root()), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(PMHardwarePlatform::uniqueIdentifierForRoot(root()),
              "529abd2c8e1affa96345130ac0cebbfee44b31fca5efc1685643bef2ea2f2deb");
}

TEST_F(MachineRoot, CipherKeyIsTheSaltedHmacOfTheIdentity) {
    // This is the digest that the machine-id in the test above gives under the same salt, so the
    // two steps join up: identity first, then key.
    const QString identity = "529abd2c8e1affa96345130ac0cebbfee44b31fca5efc1685643bef2ea2f2deb";
    EXPECT_EQ(PMGenerateTokenCipherKeyForIdentity("1234567", identity),
              "2defe3dfa419c1bae1b94f0dd3435c57c254143005a8a38b1bd6a053b93eed7f");
    // A null salt is the default salt; the empty salt is a salt of its own.
    EXPECT_EQ(PMGenerateTokenCipherKeyForIdentity(QString(), identity),
              "1212e857233e3fe72eb66976c81855508e07b0d37b7bad5b0caab59bec5ffd33");
    // QStringLiteral("") is empty but not null, while QString() is null; code that tests with
    // isEmpty() would mix them up.
    EXPECT_NE(PMGenerateTokenCipherKeyForIdentity(QStringLiteral(""), identity),
              PMGenerateTokenCipherKeyForIdentity(QString(), identity));
}

TEST(PMHardwarePlatform, ThisMachineHasAStableIdentityAndKeys) {
    const QString first = PMHardwarePlatform::uniqueIdentifier();
    EXPECT_TRUE(isHex64(first));
    // A null root stands for the real machine.
    EXPECT_EQ(PMHardwarePlatform::uniqueIdentifierForRoot(QString()), first);
    EXPECT_EQ(PMHardwarePlatform::uniqueIdentifier(), first);

    const QString key = PMGenerateTokenCipherKey("1234567");
    EXPECT_TRUE(isHex64(key));
    EXPECT_EQ(PMGenerateTokenCipherKey("1234567"), key);
    EXPECT_NE(PMGenerateTokenCipherKey("7654321"), key);
}

TEST(PMHardwarePlatform, InstalledKeyGenerationDeciphersWhatItEnciphered) {
    auto &cipher = PliroCryptographer::sharedCryptographer();
    cipher.setKeyGeneration(PMGenerateTokenCipherKey);
    const QString stored = cipher.encryptText("2.00token", "1234567");
    EXPECT_EQ(cipher.decryptText(stored, "1234567"), "2.00token");
    // Deciphering with another account's key may give null or some other text; both count, as long
    // as the token does not come back.
    EXPECT_TRUE(cipher.decryptText(stored, "7654321").isNull() ||
                cipher.decryptText(stored, "7654321") != "2.00token");
    // The cryptographer is shared, so the key function installed here is taken out again at the
    // end.
    cipher.setKeyGeneration(nullptr);
}
