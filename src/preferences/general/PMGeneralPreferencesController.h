#pragma once

// The General pane: the two global shortcuts (show or hide the program, new
// status), the tray icon's behaviour, and the update controls, which stay off:
// updates come with the system's packages.

#include "PMPreferencePane.h"

#include <memory>

class PMShortcutRecorder;
class QCheckBox;
class QComboBox;
class QPushButton;

class PMGeneralPreferencesController : public PMPreferencePane,
                                       public std::enable_shared_from_this<PMGeneralPreferencesController> {
public:
    static std::shared_ptr<PMGeneralPreferencesController> create();
    PMGeneralPreferencesController();

    // PMPreferencePane
    QString identifier() const override { return QStringLiteral("GeneralPreferences"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;
    QWidget *view() override { return view_.get(); }
    void viewWillAppear() override;

    // Hands the pop-up's index to the application delegate.
    void updateStatusBarItemBehavior();
    // Without an update framework: never checks, reads false.
    bool automaticallyChecksForUpdates() const { return false; }

    PMShortcutRecorder *showAppRecorder() const { return showAppRecorder_; }
    PMShortcutRecorder *newPliroRecorder() const { return newPliroRecorder_; }
    QComboBox *menuBehaviorChooser() const { return menuBehaviorChooser_; }
    QCheckBox *automaticallyChecksForUpdatesCheckbox() const {
        return automaticallyChecksForUpdatesCheckbox_;
    }
    QPushButton *checkForUpdatesButton() const { return checkForUpdatesButton_; }

    static const QString kMenuItemBehaviorKey; // "MenuItemBehavior"

private:
    void setUp();

    std::unique_ptr<QWidget> view_;
    PMShortcutRecorder *showAppRecorder_ = nullptr;
    PMShortcutRecorder *newPliroRecorder_ = nullptr;
    QComboBox *menuBehaviorChooser_ = nullptr;
    QCheckBox *automaticallyChecksForUpdatesCheckbox_ = nullptr;
    QPushButton *checkForUpdatesButton_ = nullptr;
};
