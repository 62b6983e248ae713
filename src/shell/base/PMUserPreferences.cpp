/*
 * Holds the seven preferences in one variant map, each as a 64-bit integer or a boolean. The table
 * of default values decides which names exist and which of the two kinds each one has. Every
 * change, restoring included, goes through setStoredValue(), which converts the value, stores it
 * and tells observers. setValue() builds on that by writing the converted value to the user
 * defaults and, for display keys, posting the notification.
 */
#include "PMUserPreferences.h"

#include "NotificationCenter.h"
#include "UserDefaults.h"

#include <mutex>

const QString PMUserDisplayPreferenceSetDidChangeNotification =
    QStringLiteral("PMUserDisplayPreferenceSetDidChangeNotification");

namespace {

// Guards making and dropping the shared store, not the values inside it.
std::mutex gSharedMutex;
std::shared_ptr<PMUserPreferences> gShared;

const QString kFontSize = QStringLiteral("fontSize");
const QString kShowsThumbImage = QStringLiteral("showsThumbImage");
const QString kPlaceThumbImageOnSideOfCell = QStringLiteral("placeThumbImageOnSideOfCell");
const QString kThumbnailCacheOption = QStringLiteral("thumbnailCacheOption");
const QString kPrefetchImages = QStringLiteral("prefetchImages");
const QString kViewOriginalPictureByDefault = QStringLiteral("viewOriginalPictureByDefault");
const QString kDisablesEdgeWindowAutoHide = QStringLiteral("disablesEdgeWindowAutoHide");

// Tests the exact stored type, so a default held as a plain int would be treated as a boolean.
// That is why the table below builds its numbers with qlonglong.
bool isInteger(const QVariant &v) {
    return v.typeId() == QMetaType::LongLong;
}

// The value in the kind of the property's default.
QVariant converted(const QString &name, const QVariant &value) {
    // The default's kind wins over the incoming one: an int 1 becomes true for prefetchImages but
    // stays the number 1 for thumbnailCacheOption.
    const QVariant def = PMUserPreferences::defaultValues().value(name);
    if (isInteger(def)) return QVariant::fromValue<qlonglong>(value.toLongLong());
    return QVariant(value.toBool());
}

} // namespace

// Restoring happens under the lock, so a second thread cannot get a store that is still being
// filled. The returned reference is to gShared itself: copy the pointer to keep a store across
// resetSharedForTests().
const std::shared_ptr<PMUserPreferences> &PMUserPreferences::sharedPreferences() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) {
        gShared.reset(new PMUserPreferences());
        gShared->restoreFromUserDefaults();
    }
    return gShared;
}

void PMUserPreferences::resetSharedForTests() {
    std::lock_guard lock(gSharedMutex);
    gShared.reset();
}

const QStringList &PMUserPreferences::displayKeys() {
    static const QStringList keys{kFontSize, kShowsThumbImage, kPlaceThumbImageOnSideOfCell};
    return keys;
}

const QVariantMap &PMUserPreferences::userDefaultsKeys() {
    static const QVariantMap keys = [] {
        QVariantMap m;
        for (const QString &name :
             {kFontSize, kShowsThumbImage, kPlaceThumbImageOnSideOfCell, kThumbnailCacheOption,
              kPrefetchImages, kViewOriginalPictureByDefault, kDisablesEdgeWindowAutoHide})
            m.insert(name, name);
        return m;
    }();
    return keys;
}

const QVariantMap &PMUserPreferences::defaultValues() {
    // A new preference needs an entry here as well as in userDefaultsKeys(): a name without a
    // default is ignored by setStoredValue().
    static const QVariantMap defaults{
        {kFontSize, QVariant::fromValue<qlonglong>(14)},
        {kShowsThumbImage, true},
        {kPlaceThumbImageOnSideOfCell, true},
        {kThumbnailCacheOption, QVariant::fromValue<qlonglong>(0)},
        {kPrefetchImages, true},
        {kViewOriginalPictureByDefault, false},
        {kDisablesEdgeWindowAutoHide, false},
    };
    return defaults;
}

bool PMUserPreferences::isDisplayPreferenceForKeyPath(const QString &keyPath) {
    return displayKeys().contains(keyPath);
}

void PMUserPreferences::restoreFromUserDefaults() {
    auto &defaults = foundation::UserDefaults::standard();
    const QVariantMap &keys = userDefaultsKeys();
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        const QString name = it.key();
        const QString key = it.value().toString();
        const QVariant def = defaultValues().value(name);
        QVariant value;
        if (defaults.contains(key)) {
            // The default's kind also picks the typed getter, so the stored value is read back the
            // way it was written.
            value = isInteger(def) ? QVariant::fromValue<qlonglong>(defaults.integerForKey(key))
                                   : QVariant(defaults.boolForKey(key));
        } else if (def.isValid()) {
            // Writing the default back means the key is present on the next restore, which then
            // takes the first branch.
            if (isInteger(def))
                defaults.setInteger(def.toLongLong(), key);
            else
                defaults.setBool(def.toBool(), key);
            value = def;
        }
        if (value.isValid()) setStoredValue(name, value);
    }
}

void PMUserPreferences::setStoredValue(const QString &name, const QVariant &value) {
    if (!defaultValues().contains(name)) return;
    // Invalid on the first restore, when the map is still empty; observers then get an invalid old
    // value.
    const QVariant old = values_.value(name);
    const QVariant now = converted(name, value);
    // Stored before observers are told, so one that reads the property in its callback gets the
    // new value. They are told even when old and new are equal.
    values_.insert(name, now);
    didChange(name, old, now);
}

void PMUserPreferences::setValue(const QString &keyPath, const QVariant &value) {
    setStoredValue(keyPath, value);
    // An unknown name was ignored above and has no key here, so nothing is written for it.
    const QString key = userDefaultsKeys().value(keyPath).toString();
    if (!key.isEmpty()) {
        auto &defaults = foundation::UserDefaults::standard();
        // Reads the value back instead of using the argument, so the user defaults receive the
        // converted kind.
        const QVariant stored = values_.value(keyPath);
        if (isInteger(stored))
            defaults.setInteger(stored.toLongLong(), key);
        else
            defaults.setBool(stored.toBool(), key);
        defaults.synchronize();
    }
    // Posted last: a receiver finds both the store and the user defaults already updated.
    if (isDisplayPreferenceForKeyPath(keyPath))
        foundation::NotificationCenter::defaultCenter().post(PMUserDisplayPreferenceSetDidChangeNotification,
                                                             shared_from_this());
}

QVariant PMUserPreferences::valueForKeyPath(const QString &keyPath) const {
    return values_.value(keyPath);
}

int64_t PMUserPreferences::fontSize() const {
    return values_.value(kFontSize).toLongLong();
}
void PMUserPreferences::setFontSize(int64_t size) {
    // int64_t is long on some platforms; naming qlonglong gives the variant the type that
    // isInteger() looks for.
    setStoredValue(kFontSize, QVariant::fromValue<qlonglong>(size));
}
bool PMUserPreferences::showsThumbImage() const {
    return values_.value(kShowsThumbImage).toBool();
}
void PMUserPreferences::setShowsThumbImage(bool shows) {
    setStoredValue(kShowsThumbImage, shows);
}
bool PMUserPreferences::placeThumbImageOnSideOfCell() const {
    return values_.value(kPlaceThumbImageOnSideOfCell).toBool();
}
void PMUserPreferences::setPlaceThumbImageOnSideOfCell(bool onSide) {
    setStoredValue(kPlaceThumbImageOnSideOfCell, onSide);
}
int64_t PMUserPreferences::thumbnailCacheOption() const {
    return values_.value(kThumbnailCacheOption).toLongLong();
}
void PMUserPreferences::setThumbnailCacheOption(int64_t option) {
    setStoredValue(kThumbnailCacheOption, QVariant::fromValue<qlonglong>(option));
}
bool PMUserPreferences::prefetchImages() const {
    return values_.value(kPrefetchImages).toBool();
}
void PMUserPreferences::setPrefetchImages(bool prefetch) {
    setStoredValue(kPrefetchImages, prefetch);
}
bool PMUserPreferences::viewOriginalPictureByDefault() const {
    return values_.value(kViewOriginalPictureByDefault).toBool();
}
void PMUserPreferences::setViewOriginalPictureByDefault(bool original) {
    setStoredValue(kViewOriginalPictureByDefault, original);
}
bool PMUserPreferences::disablesEdgeWindowAutoHide() const {
    return values_.value(kDisablesEdgeWindowAutoHide).toBool();
}
void PMUserPreferences::setDisablesEdgeWindowAutoHide(bool disables) {
    setStoredValue(kDisablesEdgeWindowAutoHide, disables);
}
