/*
 * Checks the two keychains behind one process-wide access point: the system one, which finds
 * nothing here, and one in memory. A test installs its keychain with setShared() and then works
 * through shared(), as other code would.
 */
#include "Keychain.h"
#include "MemoryKeychain.h"
#include "SystemKeychain.h"

#include <gtest/gtest.h>

using desktop::Keychain;

TEST(Keychain, SystemKeychainFindsAndDeletesNothing) {
    // Null brings back the default, which the cast below shows to be the system keychain.
    Keychain::setShared(nullptr);
    auto k = Keychain::shared();
    ASSERT_TRUE(std::dynamic_pointer_cast<desktop::SystemKeychain>(k));
    EXPECT_FALSE(k->findGenericPassword("svc", "acct").has_value());
    EXPECT_FALSE(k->deleteGenericPassword("svc", "acct"));
}

TEST(Keychain, MemoryKeychainKeysByServiceAndAccount) {
    auto memory = std::make_shared<desktop::MemoryKeychain>();
    Keychain::setShared(memory);
    memory->setPassword("svc", "acct", "secret");
    // Same service, other account: the two entries must not overwrite each other.
    memory->setPassword("svc", "other", "");

    auto k = Keychain::shared();
    EXPECT_EQ(k->findGenericPassword("svc", "acct").value_or("-"), "secret");
    EXPECT_EQ(k->findGenericPassword("svc", "other").value_or("-"), ""); // stored empty differs from missing
    EXPECT_FALSE(k->findGenericPassword("other", "acct").has_value());

    EXPECT_TRUE(k->deleteGenericPassword("svc", "acct"));
    // A second delete reports false, as nothing was left to remove.
    EXPECT_FALSE(k->deleteGenericPassword("svc", "acct"));
    EXPECT_FALSE(k->findGenericPassword("svc", "acct").has_value());

    // The shared keychain outlives the test, so it is put back for the next one.
    Keychain::setShared(nullptr);
    EXPECT_FALSE(Keychain::shared()->findGenericPassword("svc", "other").has_value());
}
