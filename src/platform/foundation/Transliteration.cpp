#include "Transliteration.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <mutex>

namespace foundation {

namespace {

struct Entry {
    std::mutex lock; // a transliterator is not safe to share between threads
    std::unique_ptr<icu::Transliterator> transliterator;
};

std::shared_ptr<Entry> entryFor(const QString &id) {
    // Never destroyed: a background task may still transliterate while the
    // program's statics go.
    static std::mutex mutex;
    static auto &cache = *new std::map<QString, std::shared_ptr<Entry>>;
    std::lock_guard guard(mutex);
    if (auto it = cache.find(id); it != cache.end()) return it->second;
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString uid(reinterpret_cast<const UChar *>(id.constData()), int32_t(id.size()));
    std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(uid, UTRANS_FORWARD, status));
    std::shared_ptr<Entry> entry;
    if (U_SUCCESS(status) && t) {
        entry = std::make_shared<Entry>();
        entry->transliterator = std::move(t);
    }
    cache.emplace(id, entry); // unknown ids are remembered as null
    return entry;
}

} // namespace

std::optional<QString> transliterate(const QString &text, const QString &transformId) {
    const auto entry = entryFor(transformId);
    if (!entry) return std::nullopt;
    icu::UnicodeString buffer(reinterpret_cast<const UChar *>(text.constData()), int32_t(text.size()));
    {
        std::lock_guard guard(entry->lock);
        entry->transliterator->transliterate(buffer);
    }
    return QString(reinterpret_cast<const QChar *>(buffer.getBuffer()), buffer.length());
}

} // namespace foundation
