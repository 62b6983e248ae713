#pragma once

// The application's main menu: Pliro (the application menu), File, View,
// Window (with the columns submenu) and Status (the status actions), then
// Help. Every item sends its object name along the responder chain and is
// validated before its menu shows and before its shortcut runs. Where the
// desktop has a global menu the bar goes there; otherwise no bar shows (the
// main window has no title bar) and the menus are offered from the side bar's
// menu button. Main thread only.

#include <QKeySequence>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

class PMMainMenu {
public:
    static constexpr int kApplicationMenuIndex = 0;
    static constexpr int kColumnsMenuIndex = 3;
    static constexpr int kStatusMenuIndex = 4;

    PMMainMenu();
    ~PMMainMenu();

    // The shared main menu, made on first use.
    static PMMainMenu &shared();

    // The bar (made again when the window it was put on went away with it).
    QMenuBar *menuBar();
    std::vector<QMenu *> menus();
    QMenu *menuAt(int index);
    // The submenu of the fourth menu that lists the columns (refilled before it shows).
    QMenu *columnsMenu() const { return columnsMenu_; }
    // The first item sending the action, or null.
    QAction *itemForAction(const QString &action);
    // Puts the bar on a window (the desktop's global menu takes it when there is one).
    void attachToWindow(QWidget *window);
    // Whether the desktop shows the bar in its global menu.
    bool usesGlobalMenu();
    // Runs the first enabled item with the shortcut; false when none takes it.
    bool performKeyEquivalent(const QKeySequence &sequence);
    // Appends copies of the menus as submenus (after a separator), for the side bar's pop-up.
    void appendMenusTo(QMenu &menu);

private:
    void build();
    void fillColumnsMenu();
    QPointer<QMenuBar> bar_;
    QMenu *columnsMenu_ = nullptr;
};
