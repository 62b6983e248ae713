#include "Object.h"

#include <gtest/gtest.h>

using namespace foundation;

namespace {
const AttachmentKey kKey{"key"};
const AttachmentKey kOther{"key"}; // same name, other identity
} // namespace

TEST(Object, AttachmentsAreKeyedByIdentityAndOwnedOrWeak) {
    auto host = std::make_shared<Object>();
    auto value = std::make_shared<Box<int>>(7);
    host->setAttachment(kKey, value);
    EXPECT_EQ(host->attachmentAs<Box<int>>(kKey)->value(), 7);
    EXPECT_EQ(host->attachment(kOther), nullptr);

    auto weakValue = std::make_shared<Box<int>>(9);
    host->setAttachment(kOther, weakValue, /*owned=*/false);
    EXPECT_EQ(host->attachmentAs<Box<int>>(kOther)->value(), 9);
    weakValue.reset();
    EXPECT_EQ(host->attachment(kOther), nullptr);

    host->setAttachment(kKey, nullptr);
    EXPECT_EQ(host->attachment(kKey), nullptr);
}
