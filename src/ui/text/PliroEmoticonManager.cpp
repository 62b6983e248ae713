/*
 * Fills the emoticon catalogue from a JSON object and answers look-ups by phrase or by group.
 * Loading puts each accepted entry in one of three lists and also in a single phrase map, so both
 * share the same objects. Recent phrases are kept apart, as plain strings in the user defaults,
 * and are matched against the map only when read back. A manager made directly knows no phrase
 * until it is loaded; the shared one loads during its creation.
 */
#include "PliroEmoticonManager.h"

#include "LocalizedStrings.h"
#include "UserDefaults.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

const QString PliroEmoticonManager::kResourcePath = QStringLiteral(":/emoticons/emoticons.json");
const QString PliroEmoticonManager::kRecentsKey = QStringLiteral("com.vantri.recent_emoticons");
// The group keys serve twice, as member names in the JSON object and as keys of the localized
// group names, so renaming one means changing both.
const QString PliroEmoticonManager::kDefaultGroupKey =
    QStringLiteral(QT_TRANSLATE_NOOP("Pliro", "emoticon_groupname_Default"));
const QString PliroEmoticonManager::kEmojiGroupKey =
    QStringLiteral(QT_TRANSLATE_NOOP("Pliro", "emoticon_groupname_Emoji"));
const QString PliroEmoticonManager::kTamselGroupKey =
    QStringLiteral(QT_TRANSLATE_NOOP("Pliro", "emoticon_groupname_Tamsel"));

const std::shared_ptr<PliroEmoticonManager> &PliroEmoticonManager::sharedManager() {
    static const std::shared_ptr<PliroEmoticonManager> shared = [] {
        auto m = std::make_shared<PliroEmoticonManager>();
        m->loadEmotions();
        return m;
    }();
    return shared;
}

bool PliroEmoticonManager::loadEmotions() {
    QFile file(kResourcePath);
    // A resource that can't be opened becomes empty bytes, which fail to parse; the catalogue then
    // stays empty and still counts as loaded.
    return loadEmotionsFromData(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

namespace {

// Surrogates (D800 to DFFF) are no characters of their own and 10FFFF is the last code point, so
// other values must not reach fromUcs4.
bool isScalarValue(uint32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Picture entries with both a phrase and a file name, in order.
void readPictures(const QJsonValue &value, std::vector<PUIEmoticonRef> &list,
                  QHash<QString, PUIEmoticonRef> &map) {
    // A missing group, or one that is not an array, reads as an empty array and adds nothing,
    // without failing the load.
    for (const QJsonValue &entry : value.toArray()) {
        const QJsonValue chs = entry.toObject().value(QLatin1String("chs"));
        const QJsonValue img = entry.toObject().value(QLatin1String("img"));
        if (!chs.isString() || !img.isString() || chs.toString().isEmpty()) continue;
        auto emoticon = PUIEmoticon::emoticonWithPhrase(chs.toString(), img.toString());
        // A repeated phrase replaces the earlier map entry while the list keeps both, so look-ups
        // find the last one read.
        map.insert(emoticon->phrase(), emoticon);
        list.push_back(std::move(emoticon));
    }
}

} // namespace

// Example: 0x1F600 has a high half of 0 and gives one character, while 0x0001F1F30001F1E8 gives
// U+1F1E8 followed by U+1F1F3, a flag made of two code points. One bad half discards the whole
// result, so no partial emoji comes out.
QString PliroEmoticonManager::emojiStringForCode(int64_t code) {
    if (code == 0) return QString();
    const uint64_t bits = uint64_t(code);
    const uint32_t halves[2] = {uint32_t(bits & 0xFFFFFFFFu), uint32_t(bits >> 32)};
    QString out;
    for (const uint32_t half : halves) {
        if (half == 0) continue;
        if (!isScalarValue(half)) return QString();
        const char32_t c = char32_t(half);
        out += QString::fromUcs4(&c, 1);
    }
    return out;
}

bool PliroEmoticonManager::loadEmotionsFromData(const QByteArray &json) {
    if (loaded_) return false;
    // Set before parsing, so a failed load is final too and a second call can't add the entries
    // twice.
    loaded_ = true;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
    const QJsonObject root = doc.object();

    readPictures(root.value(kDefaultGroupKey), defaultEmoticons_, phraseToEmoticonMap_);
    readPictures(root.value(kTamselGroupKey), tamselEmoticons_, phraseToEmoticonMap_);
    for (const QJsonValue &entry : root.value(kEmojiGroupKey).toArray()) {
        const QJsonValue code = entry.toObject().value(QLatin1String("code"));
        // Not an integer (a text, a fraction, out of range) reads as 0 and is skipped.
        const QString emoji = emojiStringForCode(code.toInteger(0));
        if (emoji.isEmpty()) continue;
        auto emoticon = PUIEmoticon::emoticonWithEmoji(emoji);
        // An emoji is its own phrase, so the map finds it by its characters. Emoji are read last
        // and would win over a picture with the same phrase.
        phraseToEmoticonMap_.insert(emoji, emoticon);
        emojiEmoticons_.push_back(std::move(emoticon));
    }
    return true;
}

bool PliroEmoticonManager::phraseExists(const QString &phrase) const {
    return phraseToEmoticonMap_.contains(phrase);
}

PUIEmoticonRef PliroEmoticonManager::emoticonForPhrase(const QString &phrase) const {
    return phraseToEmoticonMap_.value(phrase);
}

QString PliroEmoticonManager::emoticonsGroupNameAtIndex(int index) const {
    switch (index) {
    case 0:
        return foundation::localized(kDefaultGroupKey);
    case 1:
        return foundation::localized(kEmojiGroupKey);
    case 2:
        return foundation::localized(kTamselGroupKey);
    default:
        return QString(QLatin1String(""));
    }
}

// The index order must match emoticonsGroupNameAtIndex; it differs from the loading order, where
// emoji come last. The pointer leads into this manager and must not outlive it.
const std::vector<PUIEmoticonRef> *PliroEmoticonManager::emoticonsForGroupAtIndex(int index) const {
    switch (index) {
    case 0:
        return &defaultEmoticons_;
    case 1:
        return &emojiEmoticons_;
    case 2:
        return &tamselEmoticons_;
    default:
        return nullptr;
    }
}

namespace {
// The stored phrases; anything that is not a text is dropped.
QStringList storedRecents() {
    QStringList out;
    for (const QVariant &v :
         foundation::UserDefaults::standard().arrayForKey(PliroEmoticonManager::kRecentsKey))
        if (v.typeId() == QMetaType::QString) out.append(v.toString());
    return out;
}
} // namespace

void PliroEmoticonManager::markRecentEmoticon(const PUIEmoticonRef &emoticon) {
    if (!emoticon || emoticon->phrase().isEmpty()) return;
    QStringList recents = storedRecents();
    // Removing before prepending keeps each phrase once: with a, b, c stored, marking b gives b,
    // a, c. A new phrase on a full list of 40 pushes out the oldest.
    recents.removeAll(emoticon->phrase());
    recents.prepend(emoticon->phrase());
    while (recents.size() > kMaxRecents)
        recents.removeLast();
    QVariantList stored;
    for (const QString &phrase : recents)
        stored.append(phrase);
    foundation::UserDefaults::standard().setArray(stored, kRecentsKey);
}

std::vector<PUIEmoticonRef> PliroEmoticonManager::recentEmoticons() const {
    std::vector<PUIEmoticonRef> out;
    for (const QString &phrase : storedRecents()) {
        // Counts the emoticons found, not the phrases read: phrases the catalogue doesn't know are
        // passed over and take up none of the 40 places.
        if (out.size() >= size_t(kMaxRecents)) break;
        if (auto emoticon = emoticonForPhrase(phrase)) out.push_back(std::move(emoticon));
    }
    return out;
}
