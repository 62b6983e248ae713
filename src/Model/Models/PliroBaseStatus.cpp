/*
 * Reads the fields shared by status-like items from JSON and derives identity, order, display text
 * and per-column layout caches from them. The base model reads first, then the ID decides whether
 * the item is accepted, and only then are the other fields written. Equality and order rest on
 * that ID alone, so changing it changes both. Pictures sit in a part that is absent until needed,
 * with one shared empty set answering in its place.
 */
#include "PliroBaseStatus.h"

#include "ClassRegistry.h"
#include "Log.h"
#include "PliroAccount.h"
#include "PliroDictionaryAdditions.h"
#include "PliroLayoutCache.h"
#include "PliroPicture.h"
#include "PliroUser.h"

PLIRO_MODEL_CLASS_IMPL(PliroBaseStatus);

using R = PliroDictionaryAdditions;

PliroBaseStatus::PliroBaseStatus() : text_(QLatin1String("")) {}

PliroBaseStatus::~PliroBaseStatus() = default;

const PliroBaseStatus::Pictures &PliroBaseStatus::noPictures() {
    // Allocated once and never destroyed, so the reference stays valid even while other statics
    // are torn down at exit. Statuses without pictures share it, hence the const.
    static const auto &none = *new Pictures();
    return none;
}

bool PliroBaseStatus::updateWithJSONDictionary(const PliroJSONObject &d) {
    if (!PliroModel::updateWithJSONDictionary(d)) return false;
    // Without a readable ID the item is left out: as 0 or all bits set it would
    // become a stream's newest or oldest and stop its paging.
    const auto id = R::identifierForKey(d, "id");
    if (!id) {
        foundation::log(QStringLiteral("A %1 without a readable ID was left out.").arg(className()));
        return false;
    }
    // Nothing of this class is written before the ID is accepted, so a refused update keeps its
    // earlier values. Time and text fall back to 0 and empty when absent, whereas the author below
    // is kept unless the JSON holds a user object.
    sid_ = *id;
    createdAt_ = R::timeForKey(d, "created_at", 0);
    text_ = R::stringForKey(d, "text", QLatin1String(""));
    const PliroJSONValue user = d.value("user");
    if (user.isObject()) user_ = PliroModel::objectWithJSONObject<PliroUser>(user, weakAccount());
    return true;
}

PliroCodingTable PliroBaseStatus::ownCodingProperties() {
    using S = PliroBaseStatus;
    // The picture setters ignore null or empty values while no picture part exists, so setting
    // absent pictures through this table allocates nothing.
    return {
        property<S>("createdAt", &S::createdAt, &S::setCreatedAt),
        property<S>("text", &S::text, &S::setText),
        property<S>("sid", &S::sid, &S::setSid),
        property<S>("user", &S::user, &S::setUser),
        property<S>("thumbnailPic", &S::thumbnailPic, &S::setThumbnailPic),
        property<S>("middlePic", &S::middlePic, &S::setMiddlePic),
        property<S>("originalPic", &S::originalPic, &S::setOriginalPic),
        property<S>("quoted", &S::quoted, &S::setQuoted),
        property<S>("pics", &S::pics, &S::setPics),
        property<S>("wasSeen", &S::wasSeen, &S::setWasSeen),
        property<S>("isSpecial", &S::isSpecial, &S::setIsSpecial),
        property<S>("isTopStatus", &S::isTopStatus, &S::setIsTopStatus),
        property<S>("isAdvertisement", &S::isAdvertisement, &S::setIsAdvertisement),
        property<S>("mentionedMe", &S::mentionedMe, &S::setMentionedMe),
    };
}

bool PliroBaseStatus::isMine() const {
    auto acc = account();
    auto mine = acc ? acc->user() : nullptr;
    // A missing account, account user or author gives false.
    return mine && user_ && mine->isEqual(user_.get());
}

QString PliroBaseStatus::displayPlainText() const {
    // Calls the virtual text(), so a subclass that overrides it also changes what is displayed.
    if (quoted_ && user_ && !user_->screenName().isEmpty())
        return QLatin1Char('@') + user_->screenName() + QLatin1Char(':') + text();
    return text();
}

int PliroBaseStatus::compare(const PliroBaseStatus &other) const {
    return sid_ < other.sid_ ? -1 : sid_ > other.sid_ ? 1 : 0;
}

bool PliroBaseStatus::isEqual(const foundation::Object *other) const {
    if (other == this) return true;
    // A null argument casts to null and so compares unequal.
    auto status = dynamic_cast<const PliroBaseStatus *>(other);
    return status && status->sid_ == sid_;
}

std::shared_ptr<PliroLayoutCache> PliroBaseStatus::layoutCacheWithIdentifier(const QString &identifier) {
    if (identifier.isNull()) return nullptr;
    for (const auto &[column, cache] : layoutCaches_)
        if (column == identifier) return cache;
    // The caller gets its own shared pointer, which stays valid when the vector grows or the entry
    // is removed later.
    return layoutCaches_.emplace_back(identifier, std::make_shared<PliroLayoutCache>()).second;
}

void PliroBaseStatus::removeLayoutCacheWithIdentifier(const QString &identifier) {
    if (identifier.isNull()) return;
    std::erase_if(layoutCaches_, [&](const auto &entry) { return entry.first == identifier; });
}
