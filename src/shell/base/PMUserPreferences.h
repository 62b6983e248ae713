#pragma once

// The one store of the seven display and picture preferences, kept in the user
// defaults under their own names. Observers see every change (foundation::Observable,
// keyed by property name); a change of a display preference made through
// setValue() is also announced by PMUserDisplayPreferenceSetDidChangeNotification.
// Main thread only; the shared store may be asked for from any thread.

#include "Object.h"
#include "Observable.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <memory>

// Object: the store; no user info.
extern const QString PMUserDisplayPreferenceSetDidChangeNotification;

class PMUserPreferences : public foundation::Object, public foundation::Observable {
public:
    // The one store, made on first use (its values are read then).
    static const std::shared_ptr<PMUserPreferences> &sharedPreferences();
    // Tests: the next sharedPreferences() makes and reads a new store.
    static void resetSharedForTests();

    QString className() const override { return QStringLiteral("PMUserPreferences"); }

    // Plain setters change the value and tell observers; they neither write the
    // user defaults nor post.
    int64_t fontSize() const;
    void setFontSize(int64_t size);
    bool showsThumbImage() const;
    void setShowsThumbImage(bool shows);
    bool placeThumbImageOnSideOfCell() const;
    void setPlaceThumbImageOnSideOfCell(bool onSide);
    int64_t thumbnailCacheOption() const;
    void setThumbnailCacheOption(int64_t option);
    bool prefetchImages() const;
    void setPrefetchImages(bool prefetch);
    bool viewOriginalPictureByDefault() const;
    void setViewOriginalPictureByDefault(bool original);
    bool disablesEdgeWindowAutoHide() const;
    void setDisablesEdgeWindowAutoHide(bool disables);

    // What controls call: sets the value (observers see it); for one of the
    // seven names also writes it to the user defaults and saves them at once;
    // for a display key also posts the notification.
    void setValue(const QString &keyPath, const QVariant &value);
    // The value of a property (invalid for an unknown name).
    QVariant valueForKeyPath(const QString &keyPath) const;
    QVariant valueForKey(const QString &key) const override { return valueForKeyPath(key); }

    static bool isDisplayPreferenceForKeyPath(const QString &keyPath);
    // The display keys; the property-to-defaults-key map; the defaults.
    static const QStringList &displayKeys();
    static const QVariantMap &userDefaultsKeys();
    static const QVariantMap &defaultValues();

    // Reads every preference; a missing one gets its default, written back
    // without saving the user defaults to disk.
    void restoreFromUserDefaults();

    PMUserPreferences(const PMUserPreferences &) = delete;
    PMUserPreferences &operator=(const PMUserPreferences &) = delete;

private:
    PMUserPreferences() = default;
    // The base setter: stores the value converted to the property's kind and
    // tells observers. Unknown names are ignored.
    void setStoredValue(const QString &name, const QVariant &value);

    QVariantMap values_;
};
