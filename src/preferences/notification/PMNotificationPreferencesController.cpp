/*
 * Shows and edits one account's notification options, a single integer in which each of the five
 * pull-downs owns three neighbouring bits. A button's position in buttons_ decides its bits, so
 * creation order, bit shift and labels have to agree. Choosing an account, showing the pane or a
 * change in the account set rebuilds the menus and then sets ticks and button texts from the
 * account. Choosing a menu item changes the bits, writes the whole integer back to the account and
 * refreshes that one button.
 */
#include "PMNotificationPreferencesController.h"

#include "LocalizedStrings.h"
#include "PMPreferencePaneIcons.h"
#include "PMPreferencesAccountChooser.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "UserNotificationCenter.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Bits the pane edits: five categories of three channels.
constexpr int kCategoryCount = 5;
} // namespace

// The pane must be owned by a shared_ptr before setUp() runs, since the slots and the observer
// made there take weak_from_this().
std::shared_ptr<PMNotificationPreferencesController>
PMNotificationPreferencesController::create(std::function<bool()> supportsNotificationCenter) {
    auto pane = std::make_shared<PMNotificationPreferencesController>();
    pane->setUp(std::move(supportsNotificationCenter));
    return pane;
}

PMNotificationPreferencesController::PMNotificationPreferencesController()
    : view_(std::make_unique<QWidget>()) {}

QIcon PMNotificationPreferencesController::toolbarItemImage() const {
    return PMPreferencePaneIcons::icon(PMPreferencePaneIcons::Picture::Notifications);
}

QString PMNotificationPreferencesController::toolbarItemLabel() const {
    return foundation::localized("Notification");
}

void PMNotificationPreferencesController::setUp(std::function<bool()> supports) {
    // Stored first, because building the menus further down already asks whether the third channel
    // is offered.
    supportsNotificationCenter_ = std::move(supports);
    view_->setObjectName(identifier());
    auto *layout = new QVBoxLayout(view_.get());
    auto *top = PMPreferencesAccountChooser::makeRow(accountChooser_);
    layout->addLayout(top);

    auto *form = new QFormLayout;
    // Names and labels run in parallel, and their order is the bit order of the stored options:
    // swapping two entries would show one category's settings under another's label.
    const char *const names[kCategoryCount] = {"newTweetsOptions", "newMentionsOptions", "newCommentsOptions",
                                               "newMessagesOptions", "newFollowersOptions"};
    const QString labels[kCategoryCount] = {
        foundation::localized("New statuses:"), foundation::localized("Mentions:"),
        foundation::localized("Comments:"), foundation::localized("Direct messages:"),
        foundation::localized("New followers:")};
    std::weak_ptr<PMNotificationPreferencesController> weak = weak_from_this();
    for (int i = 0; i < kCategoryCount; ++i) {
        auto *button = new QToolButton;
        button->setObjectName(QString::fromLatin1(names[i]));
        button->setPopupMode(QToolButton::InstantPopup);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setMinimumWidth(220);
        auto *menu = new QMenu(button);
        button->setMenu(menu);
        // Connected to the menu and not to its items, so the connection survives the items being
        // cleared and built again.
        QObject::connect(menu, &QMenu::triggered, view_.get(), [weak](QAction *item) {
            if (auto self = weak.lock()) self->chooseOption(item);
        });
        form->addRow(labels[i], button);
        buttons_.push_back(button);
    }
    layout->addLayout(form);
    layout->addStretch(1);

    // activated comes from the user's choice alone, so filling the chooser by code does not call
    // chooseAccount().
    QObject::connect(accountChooser_, &QComboBox::activated, view_.get(), [weak] {
        if (auto self = weak.lock()) self->chooseAccount();
    });
    // Accounts may come or go while the pane is open; the same path as on showing rebuilds the
    // chooser and refreshes everything that depends on it.
    observers_.push_back(foundation::NotificationCenter::defaultCenter().addObserver(
        PliroAccountSetDidChangeNotification, nullptr, [weak](const foundation::Notification &) {
            if (auto self = weak.lock()) self->viewWillAppear();
        }));
    // No account is selected yet, so this leaves the buttons disabled and reading "None" until
    // viewWillAppear() picks one.
    setupDropdownMenus();
    updateDropdownStates();
}

bool PMNotificationPreferencesController::supportsNotificationCenter() const {
    if (supportsNotificationCenter_) return supportsNotificationCenter_();
    auto center = desktop::UserNotificationCenter::defaultCenter();
    return center && center->isAvailable();
}

bool PMNotificationPreferencesController::supportsNotificationCenterForButton(const QToolButton *) const {
    return supportsNotificationCenter();
}

// The order matters: the account is settled first, then the items are made, then they are ticked.
// The previous selection is handed in and replaced by whatever the chooser returns, which may be
// null.
void PMNotificationPreferencesController::viewWillAppear() {
    selectedAccount_ = PMPreferencesAccountChooser::rebuild(*accountChooser_, selectedAccount_);
    setupDropdownMenus();
    updateDropdownStates();
}

void PMNotificationPreferencesController::chooseAccount() {
    auto account = PMPreferencesAccountChooser::accountAtIndex(accountChooser_->currentIndex());
    // An index without an account leaves the earlier selection in force.
    if (!account) return;
    selectedAccount_ = account;
    setupDropdownMenus();
    updateDropdownStates();
}

void PMNotificationPreferencesController::setupDropdownMenus() {
    for (QToolButton *button : buttons_)
        setupDropdownMenuForButton(button);
}

// Item order is what the other methods rely on: hidden title, two or three channels in bit order,
// separator, then All and None as the last two. Clearing deletes the old items, so QAction
// pointers must not be kept across a call, and the new ones start unticked.
void PMNotificationPreferencesController::setupDropdownMenuForButton(QToolButton *button) {
    QMenu *menu = button->menu();
    menu->clear();
    menu->addAction(QString())->setVisible(false); // the title item: the button's own text
    const auto option = [&](const QString &title) {
        QAction *item = menu->addAction(title);
        item->setCheckable(true);
    };
    option(foundation::localized("Highlight Menu Bar Icon"));
    option(foundation::localized("Badge Dock Icon"));
    if (supportsNotificationCenterForButton(button)) {
        QString title = foundation::localized("Notification Center");
        // The first button is the new-statuses category; its third channel carries an extra remark
        // in the title.
        if (button == buttons_.front())
            title += foundation::localized(" %@").replace(QStringLiteral("%@"),
                                                          foundation::localized("(Friend Circle Only)"));
        option(title);
    }
    menu->addSeparator();
    option(foundation::localized("All"));
    option(foundation::localized("None"));
}

QList<QAction *> PMNotificationPreferencesController::menuItemsForButton(const QToolButton *button) const {
    QList<QAction *> items = button->menu()->actions();
    // Dropping the hidden title makes an item's index equal its channel number.
    if (!items.isEmpty()) items.removeFirst();
    return items;
}

// Counts the channels on offer, which is also the width of the bit mask used for All and None.
int PMNotificationPreferencesController::optionItemCountForButton(const QToolButton *button) const {
    const int n = supportsNotificationCenterForButton(button) ? 3 : 2;
    return std::min(n, int(button->menu()->actions().size()));
}

// Three bits per button: the third button (index 2) starts at bit 6. A button that is not in
// buttons_ gives 0, the same as the first, so pass only the pane's own.
int PMNotificationPreferencesController::bitShiftForDropdownButton(const QToolButton *button) const {
    const auto it = std::find(buttons_.begin(), buttons_.end(), button);
    return it == buttons_.end() ? 0 : 3 * int(it - buttons_.begin());
}

// Takes the options as an argument and does not read the account. For example, options 24 (binary
// 11000) on the second button, shift 3, tick channels 0 and 1, and the text becomes "Menu Bar,
// Dock".
void PMNotificationPreferencesController::updateDropdown(QToolButton *button, int64_t options) {
    const QList<QAction *> items = menuItemsForButton(button);
    const int n = optionItemCountForButton(button);
    const int shift = bitShiftForDropdownButton(button);
    const QString channels[3] = {foundation::localized("Menu Bar"), foundation::localized("Dock"),
                                 foundation::localized("Notification Center")};
    QStringList names;
    int set = 0;
    for (int i = 0; i < n && i < items.size(); ++i) {
        const bool on = (uint64_t(options) >> (shift + i)) & 1u;
        items[i]->setChecked(on);
        if (on) {
            names << channels[i];
            ++set;
        }
    }
    if (items.size() >= 2) {
        // All and None are derived, not stored. With two channels on offer, two set bits tick All,
        // whatever the hidden third bit holds.
        items[items.size() - 2]->setChecked(set == n);
        items.last()->setChecked(set == 0);
    }
    button->setText(names.isEmpty() ? foundation::localized("None") : names.join(QStringLiteral(", ")));
}

void PMNotificationPreferencesController::updateDropdownStates() {
    const int64_t options = selectedAccount_ ? selectedAccount_->notificationOptions() : 0;
    for (QToolButton *button : buttons_) {
        button->setEnabled(bool(selectedAccount_));
        updateDropdown(button, options);
    }
}

// Qt has already flipped the clicked item's own tick by now; the ticks are set again from the
// resulting options at the end.
void PMNotificationPreferencesController::chooseOption(QAction *item) {
    if (!selectedAccount_ || !item) return;
    QToolButton *button = nullptr;
    // The signal brings only the item, so its button is found by looking through the menus.
    for (QToolButton *b : buttons_)
        if (b->menu()->actions().contains(item)) button = b;
    if (!button) return;
    const QList<QAction *> items = menuItemsForButton(button);
    const int k = int(items.indexOf(item));
    if (k < 0) return;
    const int n = optionItemCountForButton(button);
    const int shift = bitShiftForDropdownButton(button);
    uint64_t options = uint64_t(selectedAccount_->notificationOptions());
    // Covers just the offered channels of this category: for the second button with three channels
    // it is 7 << 3 = 56. With two channels it is 24, so All and None leave a stored third bit as
    // it was. Bits outside the mask, those above bit 14 included, are written back unchanged.
    const uint64_t mask = ((uint64_t(1) << n) - 1) << shift;
    if (k < n)
        options ^= uint64_t(1) << (shift + k); // only channel items flip a bit
    else if (k == items.size() - 2)
        options |= mask;
    else if (k == items.size() - 1)
        options &= ~mask;
    else
        return; // the separator
    selectedAccount_->setNotificationOptions(int64_t(options));
    // Needed even when no bit changed: choosing None twice would otherwise leave None unticked.
    updateDropdown(button, int64_t(options));
}
