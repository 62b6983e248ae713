/*
 * Builds the menu bar and finds items in it by action name or by shortcut. An item's object name
 * is the action it sends, so menus, shortcuts and lookups all work from that one string. Each
 * access goes through menuBar(), which builds the bar again if the window that owned it has been
 * destroyed. A key press arrives at performKeyEquivalent(), which picks a valid item and hands its
 * name to PUIActionDispatcher.
 */
#include "PMMainMenu.h"

#include "KQStatusMenuItems.h"
#include "LocalizedStrings.h"
#include "PMRootViewController.h"
#include "PUIActionDispatcher.h"
#include "PliroForMacAppDelegate.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// An item given no shortcut takes the one PMRootViewController lists for its action name:
// "compose" is looked up there, while "terminate" brings its own Ctrl+Q.
QAction *addItem(QMenu &menu, const char *title, const char *action, QKeySequence shortcut = {}) {
    QAction *item = menu.addAction(foundation::localized(title));
    item->setObjectName(QString::fromLatin1(action));
    if (shortcut.isEmpty()) shortcut = PMRootViewController::keyEquivalent(item->objectName());
    item->setShortcut(shortcut);
    // The bar is never where the keys arrive; the host asks performKeyEquivalent.
    item->setShortcutContext(Qt::WidgetShortcut);
    return item;
}

// Qt shows the control modifier as Command on macOS. ctrl(Qt::Key_R, Qt::AltModifier) is
// Ctrl+Alt+R.
QKeySequence ctrl(int key, Qt::KeyboardModifiers more = {}) {
    return QKeySequence(QKeyCombination(Qt::ControlModifier | more, Qt::Key(key)));
}

// The entry that opens a submenu is not visited itself, only the items inside it, so visitors see
// nothing but items that can act.
void forEachItem(QMenu &menu, const std::function<bool(QAction &)> &visit) {
    for (QAction *item : menu.actions()) {
        if (item->isSeparator()) continue;
        if (QMenu *sub = item->menu()) {
            forEachItem(*sub, visit);
            continue;
        }
        if (!visit(*item)) return;
    }
}

} // namespace

PMMainMenu::PMMainMenu() {
    menuBar();
}

// A bar put on a window belongs to that window and is left to it. If the window has already gone,
// bar_ is null and there is nothing to delete.
PMMainMenu::~PMMainMenu() {
    if (bar_ && !bar_->parent()) delete bar_.data();
}

QMenuBar *PMMainMenu::menuBar() {
    // bar_ is set before build() runs, because build() calls menus(), which comes back here; with
    // bar_ still null that would recurse without end. Pointers to menus or items of an earlier bar
    // died with it and must be fetched again.
    if (!bar_) {
        // A window owns the bar put on it; when it goes, the next use makes a new one.
        bar_ = new QMenuBar;
        bar_->setObjectName(QStringLiteral("MainMenu"));
        build();
    }
    return bar_;
}

PMMainMenu &PMMainMenu::shared() {
    static PMMainMenu *menu = new PMMainMenu(); // lives as long as the program
    return *menu;
}

// The order of the top menus is part of the interface: Pliro is 0, Window 3 and Status 4, matching
// the index constants in the header. A menu added in between shifts them.
void PMMainMenu::build() {
    QMenu *app = bar_->addMenu(foundation::localized("Pliro"));
    addItem(*app, "About Pliro", "openAboutWindow");
    app->addSeparator();
    addItem(*app, "Preferences…", "showPreferenceWindow");
    app->addSeparator();
    addItem(*app, "Empty Cache", "emptyCache");
    addItem(*app, "Show or Hide the Main Window", "toggleMainWindow");
    app->addSeparator();
    addItem(*app, "Quit Pliro", "terminate", ctrl(Qt::Key_Q));

    QMenu *file = bar_->addMenu(foundation::localized("File"));
    addItem(*file, "Compose Pliro", "compose");
    addItem(*file, "New Direct Message", "newDirectMessage");
    addItem(*file, "Go To User", "beginGoToUserSheet");
    file->addSeparator();
    // The key window's close command: compose windows ask before dropping an edited text.
    addItem(*file, "Close", "performClose", ctrl(Qt::Key_W));
    file->addSeparator();
    // The compose window answers it while it is key.
    addItem(*file, "Send", "post", ctrl(Qt::Key_Return));
    file->addSeparator();
    addItem(*file, "Refresh All Accounts", "refreshAllAccounts", ctrl(Qt::Key_R, Qt::AltModifier));

    QMenu *view = bar_->addMenu(foundation::localized("View"));
    const char *rows[][2] = {{"Timeline", "accountTimeline"}, {"Mentions", "accountMentions"},
                             {"Comments", "accountComments"}, {"Messages", "accountMessages"},
                             {"Lists", "accountLists"},       {"Profile", "accountProfile"},
                             {"Search", "accountSearch"}};
    // Qt numbers the digit keys in sequence, so counting up gives Timeline Ctrl+1 and Search
    // Ctrl+7. A row added to the table would take Ctrl+8 from Followers.
    int key = Qt::Key_1;
    for (const auto &row : rows)
        addItem(*view, row[0], row[1], ctrl(key++));
    addItem(*view, "Followers", "accountFollowers", ctrl(Qt::Key_8));
    view->addSeparator();
    addItem(*view, "Next Item", "nextSelection", ctrl(Qt::Key_BracketRight));
    addItem(*view, "Previous Item", "previousSelection", ctrl(Qt::Key_BracketLeft));
    addItem(*view, "Next Account", "selectNextAccount", ctrl(Qt::Key_BracketRight, Qt::AltModifier));
    addItem(*view, "Previous Account", "selectPreviousAccount", ctrl(Qt::Key_BracketLeft, Qt::AltModifier));

    QMenu *window = bar_->addMenu(foundation::localized("Window"));
    addItem(*window, "Open In New Window", "openCurrentViewControllerInSatelliteWindow");
    addItem(*window, "Open In New Column", "openInNewColumn");
    window->addSeparator();
    columnsMenu_ = window->addMenu(foundation::localized("Columns"));
    columnsMenu_->setObjectName(QStringLiteral("ColumnsMenu"));
    QObject::connect(columnsMenu_, &QMenu::aboutToShow, columnsMenu_, [this] { fillColumnsMenu(); });

    QMenu *status = bar_->addMenu(foundation::localized("Status"));
    status->setObjectName(QStringLiteral("StatusMenu"));
    // The status actions, from the table the rows' context menus are built from too.
    for (const auto &entry : KQStatusMenuItems::items()) {
        QAction *item = KQStatusMenuItems::makeAction(entry, status);
        item->setObjectName(entry.action);
        item->setShortcutContext(Qt::WidgetShortcut);
        status->addAction(item);
    }

    QMenu *help = bar_->addMenu(foundation::localized("Help"));
    addItem(*help, "Pliro Help", "viewPliroHelpOnWeb");
    addItem(*help, "Feedback", "feedback");
    help->addSeparator();
    addItem(*help, "Pliro Website", "gotoAppWebsite");
    addItem(*help, "Author's Profile", "authorsProfile");
    addItem(*help, "Donate", "donateAuthor");

    // Comes last, because menus() reads the bar as it stands and a menu added afterwards would not
    // be connected.
    for (QMenu *menu : menus())
        PUIActionDispatcher::connectMenu(*menu);
}

void PMMainMenu::fillColumnsMenu() {
    columnsMenu_->clear();
    auto *delegate = PliroForMacAppDelegate::currentDelegate();
    auto root = delegate ? delegate->rootViewController() : nullptr;
    if (root) {
        root->addItemsToColumnsMenu(*columnsMenu_);
    } else {
        // A disabled entry stands in when there is no root view controller, so the submenu does
        // not open empty.
        columnsMenu_->addAction(foundation::localized("No Columns"))->setEnabled(false);
    }
}

std::vector<QMenu *> PMMainMenu::menus() {
    std::vector<QMenu *> out;
    for (QAction *top : menuBar()->actions())
        if (QMenu *menu = top->menu()) out.push_back(menu);
    return out;
}

QMenu *PMMainMenu::menuAt(int index) {
    const auto all = menus();
    return index >= 0 && size_t(index) < all.size() ? all[size_t(index)] : nullptr;
}

QAction *PMMainMenu::itemForAction(const QString &action) {
    QAction *found = nullptr;
    for (QMenu *menu : menus()) {
        forEachItem(*menu, [&](QAction &item) {
            if (item.objectName() != action) return true;
            found = &item;
            return false;
        });
        if (found) break;
    }
    return found;
}

void PMMainMenu::attachToWindow(QWidget *window) {
    if (!window) return;
    QMenuBar *bar = menuBar();
    // The window now owns the bar. setParent() also hides a widget, so the visibility has to be
    // set after it.
    bar->setParent(window);
    bar->setNativeMenuBar(true);
    // Without a global menu the bar would cover the window's content.
    bar->setVisible(usesGlobalMenu());
}

bool PMMainMenu::usesGlobalMenu() {
    return menuBar()->isNativeMenuBar();
}

// An item that fails validation does not end the search, so a later one with the same shortcut can
// still run. The action is sent after the search, and the result is what sendAction() answers.
bool PMMainMenu::performKeyEquivalent(const QKeySequence &sequence) {
    if (sequence.isEmpty()) return false;
    QAction *chosen = nullptr;
    for (QMenu *menu : menus()) {
        forEachItem(*menu, [&](QAction &item) {
            if (item.shortcut() != sequence || item.objectName().isEmpty()) return true;
            // Validated now, as its menu would be before showing.
            if (!PUIActionDispatcher::validate(item)) return true;
            chosen = &item;
            return false;
        });
        if (chosen) break;
    }
    return chosen && PUIActionDispatcher::sendAction(chosen->objectName(), chosen);
}

// Adds the menus themselves, so the target shows the same items as the bar. addMenu() takes no
// ownership: they still belong to the bar and vanish from the target when it is destroyed.
void PMMainMenu::appendMenusTo(QMenu &target) {
    target.addSeparator();
    for (QMenu *menu : menus())
        target.addMenu(menu);
}
