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

namespace {
// Reads its host's attachments while it dies.
class Nosy : public Object {
public:
    explicit Nosy(std::shared_ptr<Object> host) : host_(std::move(host)) {}
    ~Nosy() override { seen = host_->attachment(kOther) != nullptr; }
    static inline bool seen = false;

private:
    std::shared_ptr<Object> host_;
};
} // namespace

TEST(Object, AValueLetGoMayReachAttachmentsAsItDies) {
    // Replaced, removed and cleared values die outside the attachments' lock, so a
    // destructor that reads them does not wait on itself.
    auto host = std::make_shared<Object>();
    host->setAttachment(kOther, std::make_shared<Box<int>>(1));
    for (int way = 0; way < 3; ++way) {
        Nosy::seen = false;
        host->setAttachment(kKey, std::make_shared<Nosy>(host));
        if (way == 0) host->setAttachment(kKey, std::make_shared<Box<int>>(2));
        if (way == 1) host->removeAttachment(kKey);
        if (way == 2) host->setAttachment(kKey, nullptr);
        EXPECT_TRUE(Nosy::seen) << "way " << way;
        host->removeAttachment(kKey);
    }
}

TEST(Object, AnObjectWithoutAttachmentsCostsAPointerForThem) {
    // Every model, styled text and row layout is an Object: no lock or table inline.
    EXPECT_LE(sizeof(Object), sizeof(void *) + sizeof(std::enable_shared_from_this<Object>) + sizeof(void *));
}
