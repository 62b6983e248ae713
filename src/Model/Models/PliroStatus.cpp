/*
 * Fills a status from one JSON record, flags top and advertised statuses across a page, and builds
 * a status's web address. Client text passes through parseSource and then sharedSourceText, whose
 * table is shared by all statuses and guarded by a mutex. Pictures come from the record's list if
 * it yields one, otherwise from the single-URL fields. processObjects matches by ID, so it needs
 * statuses that already have theirs. webLink takes its last part from midFromId, which encodes
 * digit groups with base62FromDouble.
 */
#include "PliroStatus.h"

#include "ClassRegistry.h"
#include "PliroDictionaryAdditions.h"
#include "PliroGeotag.h"
#include "PliroPicture.h"
#include "PliroUser.h"
#include "ServiceSettings.h"
#include "TextUtils.h"

#include <QSet>

#include <cmath>
#include <mutex>

PLIRO_MODEL_CLASS_IMPL(PliroStatus);

using R = PliroDictionaryAdditions;

namespace {

// A character's position is its digit value: 'a' is 10, 'A' is 36 and 'Z' is 61. Reordering them
// would change the keys in web links.
const char kBase62Digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The first index of an ASCII pattern at or after `from`, ignoring ASCII case;
// -1 when absent. Cheaper than a Unicode case-folding search on every status.
qsizetype findIgnoringCase(const QString &text, QLatin1StringView pattern, qsizetype from = 0) {
    const qsizetype n = pattern.size();
    const QChar *data = text.constData();
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    // The bound keeps data[i + j] inside the text. A pattern longer than what is left never enters
    // the loop and gives -1.
    for (qsizetype i = from; i + n <= text.size(); ++i) {
        qsizetype j = 0;
        while (j < n && lower(data[i + j].unicode()) == lower(char16_t(uchar(pattern[j].toLatin1()))))
            ++j;
        if (j == n) return i;
    }
    return -1;
}

// The client name and link of a "source" anchor such as <a href="LINK" ...>NAME</a>.
void parseSource(const QString &text, QString &name, QString &link) {
    // Both outputs are cleared first, so a null text leaves both null, and plain text without an
    // anchor becomes the name with a null link.
    name = QString();
    link = QString();
    if (text.isNull()) return;
    if (!text.contains(QLatin1String("<a href"))) {
        name = text;
        return;
    }
    const QLatin1StringView hrefOpen("<a href=\"");
    const qsizetype hrefAt = findIgnoringCase(text, hrefOpen);
    if (hrefAt >= 0) {
        const qsizetype start = hrefAt + hrefOpen.size();
        const qsizetype end = text.indexOf(QLatin1Char('"'), start);
        if (end >= 0) link = text.mid(start, end - start);
    }
    // The opening tag ends at the first quote directly followed by ">". In <a href="L"
    // rel="nofollow">Web</a> that is the quote after nofollow, so the link is L and the name is
    // Web.
    const qsizetype tagEndAt = text.indexOf(QLatin1String("\">"));
    const qsizetype closeAt = findIgnoringCase(text, QLatin1StringView("</a>"));
    // A closing tag before the end of the opening one names no client.
    if (tagEndAt >= 0 && closeAt >= tagEndAt + 2) name = text.mid(tagEndAt + 2, closeAt - tagEndAt - 2);
}

// One copy of each client name and link for every status that names it: a
// timeline keeps thousands of statuses from a handful of clients. Bounded, so a
// page of made-up clients cannot grow it without end; past the bound a text is
// kept as it came.
QString sharedSourceText(const QString &text) {
    constexpr qsizetype kMaxTexts = 512;
    if (text.isEmpty()) return text;
    static std::mutex mutex;
    // Allocated once and never freed, so no destructor runs at exit while another thread might
    // still be using the set. The lock below covers both the lookup and the insertion.
    static auto &texts = *new QSet<QString>();
    std::lock_guard lock(mutex);
    // Copies of a QString share one buffer, so handing back the stored entry lets the caller drop
    // its own characters by overwriting its string.
    if (auto it = texts.constFind(text); it != texts.constEnd()) return *it;
    if (texts.size() < kMaxTexts) texts.insert(text);
    return text;
}

} // namespace

PliroStatus::PliroStatus() = default;

PliroStatus::~PliroStatus() = default;

bool PliroStatus::updateWithJSONDictionary(const PliroJSONObject &d) {
    if (!PliroBaseStatus::updateWithJSONDictionary(d)) return false;
    // A status read from JSON shows its repost as quoted until told otherwise; one built in code
    // starts with false.
    treatRetweetedStatusAsQuoted_ = true;
    parseSource(R::stringForKey(d, "source", QString()), source_, sourceUrl_);
    source_ = sharedSourceText(source_);
    sourceUrl_ = sharedSourceText(sourceUrl_);
    favorited_ = R::boolForKey(d, "favorited", false);
    liked_ = false;
    truncated_ = R::boolForKey(d, "truncated", false);
    // The default of -1 turns into 2^64 - 1 in the cast, so a reply ID missing from the record is
    // all ones, while a status never read from JSON holds 0.
    inReplyToStatusID_ = uint64_t(R::longlongForKey(d, "in_reply_to_status_id", -1));
    inReplyToUserID_ = uint64_t(R::longlongForKey(d, "in_reply_to_user_id", -1));
    inReplyToScreenname_ = R::stringForKey(d, "in_reply_to_screen_name", QLatin1String(""));
    setThumbnailPic(R::stringForKey(d, "thumbnail_pic", QString()));
    setMiddlePic(R::stringForKey(d, "bmiddle_pic", QString()));
    setOriginalPic(R::stringForKey(d, "original_pic", QString()));

    std::vector<std::shared_ptr<PliroPicture>> pictures;
    const PliroJSONValue picUrls = d.value("pic_urls");
    const QJsonValue::Type picUrlsType = picUrls.type();
    if (picUrlsType == QJsonValue::Array) {
        // What the array factory makes of a plain array, without its result array
        // (the usual form, read for every status of a page).
        const PliroJSONArray elements = picUrls.toArray();
        pictures.reserve(size_t(elements.size()));
        for (const PliroJSONValue element : elements) {
            if (!element.isObject()) continue;
            auto picture = std::make_shared<PliroPicture>();
            // A picture that refuses its record, for example for lack of a thumbnail, is left out,
            // so the list can be shorter than the array.
            if (picture->initWithJSONDictionary(element.toObject(), weakAccount()))
                pictures.push_back(std::move(picture));
        }
    } else if (picUrlsType != QJsonValue::Undefined) {
        // No root key: the array's elements are the pictures.
        if (auto parsed =
                PliroModel::objectsWithJSONObject<PliroPicture>(picUrls, weakAccount(), QLatin1String("")))
            pictures = parsed->as<PliroPicture>();
    }
    // This also covers a list whose entries were all dropped. The picture is built without
    // initWithJSONDictionary, so its account has to be set here.
    if (pictures.empty() && !thumbnailPic().isEmpty()) {
        auto picture = std::make_shared<PliroPicture>();
        picture->setAccount(weakAccount());
        picture->setThumbnailImage(thumbnailPic());
        picture->setMiddleImage(middlePic());
        picture->setOriginalImage(originalPic());
        pictures.push_back(std::move(picture));
    }
    setPics(std::move(pictures));

    const PliroJSONValue retweeted = d.value("retweeted_status");
    // Without the key, the current retweetedStatus_ is kept. With it, the parsed result replaces
    // the old one and can be null, hence the check before setQuoted.
    if (!retweeted.isUndefined()) {
        retweetedStatus_ = PliroModel::objectWithJSONObject<PliroStatus>(retweeted, weakAccount());
        if (retweetedStatus_) retweetedStatus_->setQuoted(true);
    }
    return true;
}

PliroCodingTable PliroStatus::ownCodingProperties() {
    using S = PliroStatus;
    // Each getter is paired with its setter under a name. geo is listed although
    // updateWithJSONDictionary above does not assign it.
    return {
        property<S>("truncated", &S::truncated, &S::setTruncated),
        property<S>("retweetedStatus", &S::retweetedStatus, &S::setRetweetedStatus),
        property<S>("inReplyToStatusID", &S::inReplyToStatusID, &S::setInReplyToStatusID),
        property<S>("geo", &S::geo, &S::setGeo),
        property<S>("favorited", &S::favorited, &S::setFavorited),
        property<S>("liked", &S::liked, &S::setLiked),
        property<S>("inReplyToUserID", &S::inReplyToUserID, &S::setInReplyToUserID),
        property<S>("inReplyToScreenname", &S::inReplyToScreenname, &S::setInReplyToScreenname),
        property<S>("source", &S::source, &S::setSource),
        property<S>("sourceUrl", &S::sourceUrl, &S::setSourceUrl),
        property<S>("treatRetweetedStatusAsQuoted", &S::treatRetweetedStatusAsQuoted,
                    &S::setTreatRetweetedStatusAsQuoted),
    };
}

void PliroStatus::processObjects(const std::shared_ptr<foundation::ObjectArray> &objects,
                                 const std::optional<QJsonObject> &metadata) {
    if (!metadata || !objects) return;
    // A missing key or a value of another type turns into an empty array here, so neither needs
    // its own check.
    const QJsonArray marks = metadata->value(QLatin1StringView("marks")).toArray();
    const QJsonArray ads = metadata->value(QLatin1StringView("ad")).toArray();
    // Most pages mark nothing: no typed copy of the list for them.
    if (marks.isEmpty() && ads.isEmpty()) return;
    const auto statuses = objects->as<PliroBaseStatus>();

    for (const QJsonValue &mark : marks) {
        if (!mark.isString()) continue;
        const uint64_t id = uint64_t(foundation::leadingInt64(mark.toString()));
        if (id == 0) continue;
        // A mark flags the first status with its ID and stops, whereas an ad below flags each
        // status that carries the ID.
        for (const auto &status : statuses) {
            if (status->sid() == id) {
                status->setIsTopStatus(true);
                break;
            }
        }
    }

    for (const QJsonValue &ad : ads) {
        if (!ad.isObject()) continue;
        const uint64_t id = uint64_t(R::longlongForKey(ad.toObject(), "id", 0));
        if (id == 0) continue;
        for (const auto &status : statuses)
            if (status->sid() == id) status->setIsAdvertisement(true);
    }
}

std::shared_ptr<PliroBaseStatus> PliroStatus::quotedBaseStatus() const {
    // Clearing the flag only hides the repost here; retweetedStatus() still returns it.
    return treatRetweetedStatusAsQuoted_ ? retweetedStatus_ : nullptr;
}

QUrl PliroStatus::webLink() const {
    // The public web site is plain http.
    const QString root = QStringLiteral("http://") + foundation::ServiceSettings::current()->webHost();
    // A status without a user gets 0 as the author part, so the path keeps its shape.
    const uint64_t authorID = user() ? user()->userID() : 0;
    return QUrl(root + QLatin1Char('/') + QString::number(authorID) + QLatin1Char('/') + midFromId(sid()));
}

QString PliroStatus::base62FromDouble(double value) {
    if (!std::isfinite(value) || value < 1) return QString(QLatin1String(""));
    value = std::floor(value);
    QString out;
    // Digits come out lowest first, hence prepend: 125 gives 1, then 2, so the result is "21". The
    // floor after each division drops the fraction, so the loop ends once the value falls below 62
    // and its last digit is taken.
    while (value >= 1) {
        const int digit = int(std::fmod(value, 62.0));
        out.prepend(QLatin1Char(kBase62Digits[digit]));
        value = std::floor(value / 62.0);
    }
    return out;
}

QString PliroStatus::midFromId(uint64_t statusID) {
    // Unsigned, so IDs of 2^63 and above (and the all-ones null ID) stay positive.
    const QString digits = QString::number(statusID);
    QString out;
    qsizetype end = digits.size();
    QStringList groups;
    while (end > 0) {
        // Cutting from the right leaves the short group in front: 12345678 becomes "1" and
        // "2345678", which encode to "1" and "9Qdw", giving "19Qdw".
        const qsizetype start = std::max<qsizetype>(0, end - 7);
        groups.prepend(digits.mid(start, end - start));
        end = start;
    }
    for (qsizetype i = 0; i < groups.size(); ++i) {
        QString encoded = base62FromDouble(double(groups[i].toLongLong()));
        // A seven-digit group is at most 9999999, below 62^4, so four characters always hold it.
        // The padding keeps group borders fixed: 10000001 gives "1" and "0001", and a group of
        // zeros, which encodes to "", becomes "0000". The first group stays unpadded.
        if (i > 0) encoded = encoded.rightJustified(4, QLatin1Char('0'));
        out += encoded;
    }
    return out;
}
