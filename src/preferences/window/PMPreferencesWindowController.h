#pragma once

// The preferences window: a toolbar of panes by index over a stack of their
// views. Selecting a pane tells it before its view shows. Ctrl+PageDown and
// Ctrl+PageUp choose the next and previous pane, Tab reaches the toolbar's
// buttons, Ctrl+W closes. The window is made with the controller and lives as
// long as it.

#include "PUIApplicationDelegate.h"

#include <QString>

#include <memory>
#include <vector>

class PMPreferencePane;
class QAction;
class QActionGroup;
class QStackedWidget;
class QToolBar;
class QWidget;

class PMPreferencesWindowController : public PUIPreferencesWindowController {
public:
    PMPreferencesWindowController(std::vector<std::shared_ptr<PMPreferencePane>> panes, const QString &title);
    ~PMPreferencesWindowController() override;

    const std::vector<std::shared_ptr<PMPreferencePane>> &viewControllers() const { return panes_; }
    QWidget *window() const { return window_.get(); }
    QToolBar *toolbar() const { return toolbar_; }
    int selectedIndex() const { return selected_; }
    std::shared_ptr<PMPreferencePane> selectedPane() const;
    bool isVisible() const;

    // Out-of-range indexes do nothing.
    void selectPaneAtIndex(int index) override;
    // The next (1) or previous (-1) pane, round the ends: Ctrl+PageDown and Ctrl+PageUp.
    void selectNeighbourPane(int step);
    void showWindow() override;

private:
    std::vector<std::shared_ptr<PMPreferencePane>> panes_;
    std::unique_ptr<QWidget> window_;
    QToolBar *toolbar_ = nullptr;
    QStackedWidget *stack_ = nullptr;
    QActionGroup *group_ = nullptr;
    std::vector<QAction *> items_;
    int selected_ = -1;
};
