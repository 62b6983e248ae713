#pragma once

// The Advanced pane: the seven display and picture preferences (set through
// the preferences store's key-value interface, so that font and thumbnail
// changes relayout the open columns) and whether new statuses scroll a stream
// to the top.

#include "PMPreferencePane.h"

#include <QString>

#include <memory>

class QCheckBox;
class QComboBox;
class QSpinBox;

class PMAdvancedPreferencesController : public PMPreferencePane,
                                        public std::enable_shared_from_this<PMAdvancedPreferencesController> {
public:
    static std::shared_ptr<PMAdvancedPreferencesController> create();
    PMAdvancedPreferencesController();

    // PMPreferencePane
    QString identifier() const override { return QStringLiteral("AdvancedPreferences"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;
    QWidget *view() override { return view_.get(); }
    void viewWillAppear() override;

    QSpinBox *fontSizeField() const { return fontSize_; }
    QComboBox *thumbnailCacheChooser() const { return thumbnailCache_; }
    // The check box of a boolean preference by its name, or of "scroll-to-top-automatically".
    QCheckBox *checkBoxForKey(const QString &key) const;

    static constexpr int kMinimumFontSize = 10;
    static constexpr int kMaximumFontSize = 24;

private:
    void setUp();
    QCheckBox *addCheckBox(const QString &key, const QString &title);

    std::unique_ptr<QWidget> view_;
    QSpinBox *fontSize_ = nullptr;
    QComboBox *thumbnailCache_ = nullptr;
    QWidget *checkBoxes_ = nullptr;
};
