// Feeds arbitrary bytes to the unarchiver; the seeds are archives of the service
// models, so mutations reach their decoders (statuses with nested users,
// reposts and pictures, users, lists, conversations).

#include "KeyedArchiver.h"
#include "PliroBaseStatus.h"
#include "PliroDirectMessageConversation.h"
#include "PliroList.h"
#include "PliroUser.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    auto object = foundation::KeyedUnarchiver::unarchiveObject(bytes);
    // Use what came back as its owners would.
    if (auto status = std::dynamic_pointer_cast<PliroBaseStatus>(object)) {
        status->displayPlainText();
        status->quotedBaseStatus();
    } else if (auto conversation = std::dynamic_pointer_cast<PliroDirectMessageConversation>(object)) {
        conversation->hasUnreadMessages();
        conversation->markAsRead();
    } else if (auto list = std::dynamic_pointer_cast<PliroList>(object)) {
        list->account();
    }
    if (object) foundation::KeyedArchiver::archivedData(object);
    foundation::KeyedUnarchiver::unarchiveArray(bytes);
    return 0;
}
