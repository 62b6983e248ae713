/*
 * Builds the pane once, then fills it from stored values each time it is about to appear. The two
 * recorders store their own chords and call back so that the application delegate can take up the
 * change. The tray choice goes the other way round: the pane reads the index from the user
 * defaults but passes a new choice to the delegate and writes nothing itself. The update controls
 * are built disabled and are not refreshed later.
 */
#include "PMGeneralPreferencesController.h"

#include "LocalizedStrings.h"
#include "PMPreferencePaneIcons.h"
#include "PMShortcutRecorder.h"
#include "PUIApplicationDelegate.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

const QString PMGeneralPreferencesController::kMenuItemBehaviorKey = QStringLiteral("MenuItemBehavior");

// Building is split in two because setUp() calls weak_from_this(), which yields an empty pointer
// until a shared_ptr owns the pane. A pane made with the constructor alone has no controls, and
// viewWillAppear() would then use null pointers.
std::shared_ptr<PMGeneralPreferencesController> PMGeneralPreferencesController::create() {
    auto pane = std::make_shared<PMGeneralPreferencesController>();
    pane->setUp();
    return pane;
}

PMGeneralPreferencesController::PMGeneralPreferencesController() : view_(std::make_unique<QWidget>()) {}

QIcon PMGeneralPreferencesController::toolbarItemImage() const {
    return PMPreferencePaneIcons::icon(PMPreferencePaneIcons::Picture::General);
}

QString PMGeneralPreferencesController::toolbarItemLabel() const {
    return foundation::localized("General");
}

void PMGeneralPreferencesController::setUp() {
    view_->setObjectName(identifier());
    auto *layout = new QVBoxLayout(view_.get());
    auto *form = new QFormLayout;
    showAppRecorder_ = new PMShortcutRecorder(QStringLiteral("PMGlobalShortcutKeyHideShowApp"));
    newPliroRecorder_ = new PMShortcutRecorder(QStringLiteral("PMGlobalShortcutKeyNewPliro"));
    // A recorded shortcut works at once.
    const auto reregister = [] {
        if (auto *delegate = PUIApplicationDelegate::currentDelegate()) delegate->restoreGlobalHotKey();
    };
    // The recorder runs this after it has stored or removed the chord, and not when the chord is
    // unchanged.
    showAppRecorder_->setChangeHandler(reregister);
    newPliroRecorder_->setChangeHandler(reregister);
    form->addRow(foundation::localized("Show or hide Pliro:"), showAppRecorder_);
    form->addRow(foundation::localized("New status:"), newPliroRecorder_);

    menuBehaviorChooser_ = new QComboBox;
    menuBehaviorChooser_->setObjectName(QStringLiteral("menuBehaviorChooser"));
    // In the order of the stored index.
    menuBehaviorChooser_->addItems({foundation::localized("Tray icon with its menu"),
                                    foundation::localized("Tray icon that shows or hides the window"),
                                    foundation::localized("No tray icon")});
    form->addRow(foundation::localized("Tray icon:"), menuBehaviorChooser_);
    // Nesting the form in the view's layout makes view_ the parent of the widgets added so far, so
    // the raw member pointers stay valid as long as view_ does.
    layout->addLayout(form);

    // No update framework here: the controls show as with none loaded.
    const QString packages = foundation::localized("Updates come with the system's packages.");
    automaticallyChecksForUpdatesCheckbox_ =
        new QCheckBox(foundation::localized("Automatically check for updates"));
    automaticallyChecksForUpdatesCheckbox_->setChecked(automaticallyChecksForUpdates());
    automaticallyChecksForUpdatesCheckbox_->setEnabled(false);
    automaticallyChecksForUpdatesCheckbox_->setToolTip(packages);
    checkForUpdatesButton_ = new QPushButton(foundation::localized("Check for Updates"));
    checkForUpdatesButton_->setEnabled(false);
    checkForUpdatesButton_->setToolTip(packages);
    layout->addWidget(automaticallyChecksForUpdatesCheckbox_);
    layout->addWidget(checkForUpdatesButton_, 0, Qt::AlignLeft);
    layout->addStretch(1);

    // The slot holds the pane weakly: a shared pointer here would keep the pane alive through its
    // own view.
    std::weak_ptr<PMGeneralPreferencesController> weak = weak_from_this();
    QObject::connect(menuBehaviorChooser_, &QComboBox::activated, view_.get(), [weak] {
        if (auto self = weak.lock()) self->updateStatusBarItemBehavior();
    });
}

void PMGeneralPreferencesController::viewWillAppear() {
    showAppRecorder_->reload();
    newPliroRecorder_->reload();
    const int64_t stored =
        foundation::UserDefaults::standard().integerForKey(kMenuItemBehaviorKey); // 0 when missing
    // Showing the stored value is not a choice by the user, so the chooser stays silent meanwhile.
    // With three entries, a stored 2 selects the last and a stored 3 gives -1.
    const QSignalBlocker quiet(menuBehaviorChooser_);
    // An index out of range selects nothing.
    menuBehaviorChooser_->setCurrentIndex(stored >= 0 && stored < menuBehaviorChooser_->count() ? int(stored)
                                                                                                : -1);
}

void PMGeneralPreferencesController::updateStatusBarItemBehavior() {
    const int index = menuBehaviorChooser_->currentIndex();
    // Nothing is selected when the stored index was out of range, and -1 must not reach the
    // delegate.
    if (index < 0) return;
    if (auto *delegate = PUIApplicationDelegate::currentDelegate()) delegate->updateMenuItemBehavior(index);
}
