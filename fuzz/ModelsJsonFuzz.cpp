// Feeds arbitrary bytes through the JSON reader into the factories of the
// service models, then through their derived answers and an archive round trip.
// The answer's own reader must accept and refuse what QJsonDocument does, read
// the same values, and give the same models.

#include "KeyedArchiver.h"
#include "PliroComment.h"
#include "PliroDictionaryAdditions.h"
#include "PliroDirectMessage.h"
#include "PliroDirectMessageConversation.h"
#include "PliroFavoriteStatus.h"
#include "PliroJSONDocument.h"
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
#include <cstdlib>

namespace {

// Reads one input with both QJsonDocument and PliroJSONDocument and aborts if they differ in
// accepting it, in its values or in the status archives made from it. After that the QJsonValue
// goes through each model's factories, where the results are not compared and only have to come
// through without a crash. parseBoth hands what it gets to touchStatus, which asks for derived
// answers, and to roundTrip, which archives and unarchives it. Callers pass touchStatus the result
// of a dynamic cast, so it is null for any model that isn't a status.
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

// Drops the result: the point is that the unarchiver can get through what the archiver wrote.
void roundTrip(const foundation::ObjectRef &object) {
    if (!object) return;
    foundation::KeyedUnarchiver::unarchiveObject(foundation::KeyedArchiver::archivedData(object));
}

// Tries the same JSON as a list and as a single object whatever its shape, so each factory also
// meets input of the wrong kind.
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

// Both routes to the statuses give the same archives.
void compareRoutes(const QByteArray &bytes, const QJsonValue &json) {
    const auto direct = PliroModel::objectsWithJSONData<PliroStatus>(bytes, {});
    const auto converted = PliroModel::objectsWithJSONObject<PliroStatus>(json, {});
    if ((direct == nullptr) != (converted == nullptr)) std::abort();
    if (!direct) return;
    // Checked before the loop, which indexes both lists by the length of the first.
    if (direct->size() != converted->size()) std::abort();
    for (size_t i = 0; i < direct->size(); ++i)
        if (foundation::KeyedArchiver::archivedData(direct->at(i)) !=
            foundation::KeyedArchiver::archivedData(converted->at(i)))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Wraps the input without copying it, so the bytes are valid only during this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QJsonParseError qtError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &qtError);
    // After a failed parse the document is null and this becomes an empty object, so the factories
    // below still run.
    const QJsonValue json = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());

    const auto document = PliroJSONDocument::fromJson(bytes);
    if ((qtError.error == QJsonParseError::NoError) != (document != nullptr)) std::abort();
    if (document) {
        if (document->root().toJsonValue() != json) std::abort();
        compareRoutes(bytes, json);
    }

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
            // Marked as read before archiving, so the round trip covers the changed conversation.
            c->markAsRead();
            roundTrip(c);
        }
    }
    if (doc.isObject()) {
        PliroList::listWithDictionary(doc.object());
        // Gets the text of the whole input, not a date field from it.
        PliroDictionaryAdditions::parseServiceTime(QString::fromUtf8(bytes));
    }
    if (doc.isArray()) PliroUserMentionSuggestion::suggestionsWithJSONArray(doc.array());
    return 0;
}
