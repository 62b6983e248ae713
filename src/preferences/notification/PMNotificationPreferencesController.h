#pragma once

// The Notification pane: for one chosen account, through which channels (the
// tray icon's highlight, the launcher badge, system notifications) each of
// five categories is announced. Option bit = 3 × category + channel; only bits
// 0 to 14 are touched.

#include "NotificationCenter.h"
#include "PMPreferencePane.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class PliroAccount;
class QAction;
class QComboBox;
class QToolButton;

class PMNotificationPreferencesController
    : public PMPreferencePane,
      public std::enable_shared_from_this<PMNotificationPreferencesController> {
public:
    // `supportsNotificationCenter` answers whether system notifications are
    // offered (default: the notification service is on the session bus).
    static std::shared_ptr<PMNotificationPreferencesController>
    create(std::function<bool()> supportsNotificationCenter = {});
    PMNotificationPreferencesController();

    // PMPreferencePane
    QString identifier() const override { return QStringLiteral("NotificationPreferences"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;
    QWidget *view() override { return view_.get(); }
    void viewWillAppear() override;

    std::shared_ptr<PliroAccount> selectedAccount() const { return selectedAccount_; }
    bool supportsNotificationCenter() const;
    bool supportsNotificationCenterForButton(const QToolButton *button) const;

    void chooseAccount();
    // The item chosen in one of the pull-downs' menus.
    void chooseOption(QAction *item);

    // The five pull-downs in category order.
    const std::vector<QToolButton *> &popupButtons() const { return buttons_; }
    QComboBox *accountChooser() const { return accountChooser_; }
    void setupDropdownMenus();
    void setupDropdownMenuForButton(QToolButton *button);
    // Every item of the button's menu but the title item.
    QList<QAction *> menuItemsForButton(const QToolButton *button) const;
    int optionItemCountForButton(const QToolButton *button) const;
    int bitShiftForDropdownButton(const QToolButton *button) const;
    void updateDropdown(QToolButton *button, int64_t options);
    void updateDropdownStates();

private:
    void setUp(std::function<bool()> supports);

    std::unique_ptr<QWidget> view_;
    std::shared_ptr<PliroAccount> selectedAccount_;
    std::function<bool()> supportsNotificationCenter_;
    QComboBox *accountChooser_ = nullptr;
    std::vector<QToolButton *> buttons_;
    std::vector<foundation::ObserverToken> observers_;
};
