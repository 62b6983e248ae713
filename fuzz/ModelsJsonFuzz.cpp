// Feeds arbitrary bytes through the JSON reader into the factories of the
// service models, then through their derived answers and an archive round trip.

#include "KeyedArchiver.h"
#include "PliroComment.h"
#include "PliroDictionaryAdditions.h"
#include "PliroDirectMessage.h"
#include "PliroDirectMessageConversation.h"
#include "PliroFavoriteStatus.h"
#include "PliroLikeStatus.h"
#include "PliroList.h"
#include "PliroPicture.h"
#include "PliroStatus.h"
#include "PliroUnread.h"
#include "PliroUser.h"
#include "PliroUserMentionSuggestion.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

void touchStatus(const std::shared_ptr<PliroBaseStatus> &status) {
    if (!status) return;
    status->displayPlainText();
    status->quotedBaseStatus();
    status->isMine();
    for (const auto &picture : status->pics()) {
        picture->middleImage();
        picture->originalImage();
    }
    PliroStatus::midFromId(status->sid());
}

void roundTrip(const foundation::ObjectRef &object) {
    if (!object) return;
    foundation::KeyedUnarchiver::unarchiveObject(foundation::KeyedArchiver::archivedData(object));
}

template <class T> void parseBoth(const QJsonValue &json) {
    if (auto array = PliroModel::objectsWithJSONObject<T>(json, {})) {
        for (const auto &object : array->items()) {
            touchStatus(std::dynamic_pointer_cast<PliroBaseStatus>(object));
            roundTrip(object);
        }
    }
    auto object = PliroModel::objectWithJSONObject<T>(json, {});
    touchStatus(std::dynamic_pointer_cast<PliroBaseStatus>(object));
    roundTrip(object);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonValue json = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());

    parseBoth<PliroStatus>(json);
    parseBoth<PliroComment>(json);
    parseBoth<PliroFavoriteStatus>(json);
    parseBoth<PliroLikeStatus>(json);
    parseBoth<PliroUser>(json);
    parseBoth<PliroDirectMessage>(json);
    parseBoth<PliroUnread>(json);
    parseBoth<PliroPicture>(json);
    if (auto conversations = PliroModel::objectsWithJSONObject<PliroDirectMessageConversation>(json, {})) {
        for (const auto &c : conversations->as<PliroDirectMessageConversation>()) {
            c->hasUnreadMessages();
            c->isRepliedTo();
            c->markAsRead();
            roundTrip(c);
        }
    }
    if (doc.isObject()) {
        PliroList::listWithDictionary(doc.object());
        PliroDictionaryAdditions::parseServiceTime(QString::fromUtf8(bytes));
    }
    if (doc.isArray()) PliroUserMentionSuggestion::suggestionsWithJSONArray(doc.array());
    return 0;
}
