// The command-line check: signs in against the stand-in, saves, and restores in
// a fresh process of this test program (the same test, run as a child), which
// must find the same accounts.

#include "AccountTestSupport.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>

using namespace accounttest;
using namespace servicetest;

namespace {

const char *kRootVariable = "PLIRO_ACCOUNTS_CHECK_ROOT";
const char *kExpectedVariable = "PLIRO_ACCOUNTS_CHECK_USERS";

// Set in the child: the folders of the parent's run.
bool isChild() {
    return !qgetenv(kRootVariable).isEmpty();
}

// The child uses the parent's folders and stand-in, so it sets up nothing itself.
class AccountCommandLineCheck : public AccountsLive {
protected:
    void SetUp() override {
        if (!isChild()) AccountsLive::SetUp();
    }
    void TearDown() override {
        if (!isChild()) AccountsLive::TearDown();
    }
};

// The child's half: a fresh process finds the same accounts.
void findTheSameAccounts() {
    const QByteArray root = qgetenv(kRootVariable);
    for (const char *sub : {"config", "cache", "data"}) {
        const QByteArray name = QByteArray("XDG_") + QByteArray(sub).toUpper() + "_HOME";
        setenv(name.constData(), (root + "/" + sub).constData(), 1);
    }
    QStringList expected = QString::fromLatin1(qgetenv(kExpectedVariable)).split(u',');

    CallsInFlight calls;
    // The program's launch order.
    Pliro::setGlobalKeychainService(kKeychainService);
    PliroCryptographer::sharedCryptographer().setKeyGeneration(PMGenerateTokenCipherKey);
    const auto &accounts = Pliro::sharedPliro()->accounts();
    ASSERT_EQ(int(accounts.size()), expected.size());
    for (size_t i = 0; i < accounts.size(); ++i) {
        const auto account = accounts[i];
        EXPECT_EQ(QString::number(account->user()->userID()), expected[qsizetype(i)]);
        EXPECT_NE(account->oAuth2Token(), QStringLiteral("can_not_restore_token"));
        // The deciphered token is accepted: the verification brings the user back.
        ASSERT_TRUE(waitFor([&] { return !account->user()->screenName().isEmpty(); }));
        EXPECT_FALSE(account->tokenExpired());
    }
    Pliro::resetSharedForTests();
    calls.finish();
}

TEST_F(AccountCommandLineCheck, SignInSaveAndRestoreInAFreshProcess) {
    if (isChild()) return findTheSameAccounts();
    const uint64_t other = server.userId("Alice_Chen");
    ASSERT_TRUE(std::dynamic_pointer_cast<PliroAccount>(signIn(q(server.issueToken(uid)), uid)));
    ASSERT_TRUE(std::dynamic_pointer_cast<PliroAccount>(signIn(q(server.issueToken(other)), other)));
    Pliro::sharedPliro()->shutdown();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kRootVariable, testsupport::sandboxRoot());
    env.insert(kExpectedVariable, QStringLiteral("%1,%2").arg(uid).arg(other));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=AccountCommandLineCheck.SignInSaveAndRestoreInAFreshProcess")});
    ASSERT_TRUE(child.waitForStarted());
    // The stand-in answers the child's verifications meanwhile.
    ASSERT_TRUE(waitFor([&] { return child.state() == QProcess::NotRunning; }, 60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace
