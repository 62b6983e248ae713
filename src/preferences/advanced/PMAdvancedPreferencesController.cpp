/*
 * Builds the Advanced pane and ties its controls to stored settings in both directions. User
 * actions write one setting at once through the signal handlers, while viewWillAppear copies every
 * stored value back into the controls. The handlers are chosen so that this copying does not write
 * anything back. Each check box carries its setting's key as object name, which serves for lookup
 * and for refilling. One key lives in UserDefaults, the rest in PMUserPreferences, so reads and
 * writes must branch on it alike.
 */
#include "PMAdvancedPreferencesController.h"

#include "LocalizedStrings.h"
#include "PMPreferencePaneIcons.h"
#include "PMUserPreferences.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Read by the status timeline; not one of the store's seven.
const QString kScrollToTopKey = QStringLiteral("scroll-to-top-automatically");
} // namespace

// Use this rather than the constructor, which makes just an empty widget. Until setUp has run the
// control pointers are null and viewWillAppear would dereference them.
std::shared_ptr<PMAdvancedPreferencesController> PMAdvancedPreferencesController::create() {
    auto pane = std::make_shared<PMAdvancedPreferencesController>();
    pane->setUp();
    return pane;
}

PMAdvancedPreferencesController::PMAdvancedPreferencesController() : view_(std::make_unique<QWidget>()) {}

QIcon PMAdvancedPreferencesController::toolbarItemImage() const {
    return PMPreferencePaneIcons::icon(PMPreferencePaneIcons::Picture::Advanced);
}

QString PMAdvancedPreferencesController::toolbarItemLabel() const {
    return foundation::localized("Advanced");
}

QCheckBox *PMAdvancedPreferencesController::checkBoxForKey(const QString &key) const {
    return checkBoxes_ ? checkBoxes_->findChild<QCheckBox *>(key) : nullptr;
}

// Needs checkBoxes_ with its layout in place. The key must be the exact setting name, because
// viewWillAppear reads it back from the object name.
QCheckBox *PMAdvancedPreferencesController::addCheckBox(const QString &key, const QString &title) {
    auto *box = new QCheckBox(title, checkBoxes_);
    box->setObjectName(key);
    checkBoxes_->layout()->addWidget(box);
    // The clicked signal comes from the user and not from setChecked, so refilling the boxes
    // stores nothing. The key is captured by value because the handler outlives this call.
    QObject::connect(box, &QCheckBox::clicked, view_.get(), [key](bool on) {
        if (key == kScrollToTopKey)
            foundation::UserDefaults::standard().setBool(on, key);
        else
            PMUserPreferences::sharedPreferences()->setValue(key, on);
    });
    return box;
}

void PMAdvancedPreferencesController::setUp() {
    view_->setObjectName(identifier());
    auto *layout = new QVBoxLayout(view_.get());
    auto *form = new QFormLayout;
    fontSize_ = new QSpinBox;
    fontSize_->setObjectName(QStringLiteral("fontSize"));
    // Set before valueChanged is connected: raising the spin box's initial 0 to the minimum of 10
    // emits that signal, which would otherwise store 10 over the user's size.
    fontSize_->setRange(kMinimumFontSize, kMaximumFontSize);
    // Holds valueChanged back while digits are typed, so a half-entered number does not reach the
    // preferences.
    fontSize_->setKeyboardTracking(false);
    fontSize_->setSuffix(foundation::localized(" pt"));
    form->addRow(foundation::localized("Text size:"), fontSize_);
    thumbnailCache_ = new QComboBox;
    thumbnailCache_->setObjectName(QStringLiteral("thumbnailCacheOption"));
    // By the stored option: 0 keeps thumbnails in memory too.
    thumbnailCache_->addItems(
        {foundation::localized("In memory and on disk"), foundation::localized("On disk only")});
    form->addRow(foundation::localized("Keep thumbnails:"), thumbnailCache_);
    layout->addLayout(form);

    checkBoxes_ = new QWidget;
    auto *boxes = new QVBoxLayout(checkBoxes_);
    boxes->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(checkBoxes_);
    addCheckBox(QStringLiteral("showsThumbImage"), foundation::localized("Show thumbnails in statuses"));
    addCheckBox(QStringLiteral("placeThumbImageOnSideOfCell"),
                foundation::localized("Place thumbnails beside the text"));
    addCheckBox(QStringLiteral("prefetchImages"), foundation::localized("Load pictures ahead"));
    addCheckBox(QStringLiteral("viewOriginalPictureByDefault"),
                foundation::localized("Open pictures at their original size"));
    addCheckBox(QStringLiteral("disablesEdgeWindowAutoHide"),
                foundation::localized("Keep a window docked at a screen edge shown"));
    addCheckBox(kScrollToTopKey, foundation::localized("Scroll to the top when new statuses arrive"));
    layout->addStretch(1);

    // Pressing Return or leaving the field commits; each step of the arrows too.
    QObject::connect(fontSize_, &QSpinBox::valueChanged, view_.get(), [](int size) {
        auto prefs = PMUserPreferences::sharedPreferences();
        // Skips the write, and the relayout that goes with it, when the size is already stored.
        if (prefs->fontSize() != size)
            prefs->setValue(QStringLiteral("fontSize"), QVariant::fromValue<qlonglong>(size));
    });
    // The activated signal fires for a user's choice, not for setCurrentIndex. The item index is
    // itself the stored option, so the order of the items must not change.
    QObject::connect(thumbnailCache_, &QComboBox::activated, view_.get(), [](int option) {
        PMUserPreferences::sharedPreferences()->setValue(QStringLiteral("thumbnailCacheOption"),
                                                         QVariant::fromValue<qlonglong>(option));
    });
    // Comes last because it touches every control created above.
    viewWillAppear();
}

void PMAdvancedPreferencesController::viewWillAppear() {
    auto prefs = PMUserPreferences::sharedPreferences();
    {
        // Unlike the other controls' signals, valueChanged also fires for changes made by code. If
        // the store held 30, the field would clamp it to 24 and, without the blocker, write 24
        // back.
        const QSignalBlocker quiet(fontSize_);
        fontSize_->setValue(int(prefs->fontSize()));
    }
    // Any option other than 0 shows as the second item, so a stored 2 still selects a valid entry.
    thumbnailCache_->setCurrentIndex(prefs->thumbnailCacheOption() == 0 ? 0 : 1);
    for (QCheckBox *box : checkBoxes_->findChildren<QCheckBox *>()) {
        const QString key = box->objectName();
        box->setChecked(key == kScrollToTopKey ? foundation::UserDefaults::standard().boolForKey(key)
                                               : prefs->valueForKeyPath(key).toBool());
    }
}
