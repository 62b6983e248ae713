#include "PMPreferencesWindowController.h"

#include "PMPreferencePane.h"
#include "Window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

PMPreferencesWindowController::PMPreferencesWindowController(
    std::vector<std::shared_ptr<PMPreferencePane>> panes, const QString &title)
    : panes_(std::move(panes)), window_(std::make_unique<QWidget>()) {
    window_->setWindowTitle(title);
    window_->setObjectName(QStringLiteral("PreferencesWindow"));
    auto *layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar_ = new QToolBar(window_.get());
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setMovable(false);
    toolbar_->setIconSize(QSize(32, 32));
    stack_ = new QStackedWidget(window_.get());
    layout->addWidget(toolbar_);
    layout->addWidget(stack_, 1);
    group_ = new QActionGroup(window_.get());
    group_->setExclusive(true);
    for (size_t i = 0; i < panes_.size(); ++i) {
        const auto &pane = panes_[i];
        QAction *item = toolbar_->addAction(pane->toolbarItemImage(), pane->toolbarItemLabel());
        item->setObjectName(pane->identifier());
        item->setCheckable(true);
        group_->addAction(item);
        items_.push_back(item);
        QWidget *view = pane->view();
        stack_->addWidget(view ? view : new QWidget);
        const int index = int(i);
        QObject::connect(item, &QAction::triggered, window_.get(),
                         [this, index] { selectPaneAtIndex(index); });
        // A tool bar's buttons take no focus by default: Tab reaches them, Space presses.
        if (QWidget *button = toolbar_->widgetForAction(item)) button->setFocusPolicy(Qt::TabFocus);
    }
    if (!panes_.empty()) selectPaneAtIndex(0);

    // Keys of the window wherever its focus is, as desktop settings windows have them.
    const auto addKey = [this](const QKeySequence &key, std::function<void()> run) {
        auto *action = new QAction(window_.get());
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, window_.get(), std::move(run));
        window_->addAction(action);
        return action;
    };
    addKey(QKeySequence(Qt::ControlModifier | Qt::Key_PageDown), [this] {
        selectNeighbourPane(1);
    })->setObjectName(QStringLiteral("nextPane"));
    addKey(QKeySequence(Qt::ControlModifier | Qt::Key_PageUp), [this] {
        selectNeighbourPane(-1);
    })->setObjectName(QStringLiteral("previousPane"));
    addKey(QKeySequence(Qt::ControlModifier | Qt::Key_W), [this] {
        window_->close();
    })->setObjectName(QStringLiteral("performClose"));
}

void PMPreferencesWindowController::selectNeighbourPane(int step) {
    const int count = int(panes_.size());
    if (count == 0) return;
    // Round the ends, as tabs do.
    selectPaneAtIndex(((selected_ < 0 ? 0 : selected_) + step + count) % count);
}

PMPreferencesWindowController::~PMPreferencesWindowController() {
    // The panes own their views: take them out before the window goes.
    if (stack_)
        while (stack_->count() > 0) {
            QWidget *w = stack_->widget(0);
            stack_->removeWidget(w);
            const bool ownedByPane = std::any_of(panes_.begin(), panes_.end(),
                                                 [w](const auto &pane) { return pane->view() == w; });
            if (ownedByPane)
                w->setParent(nullptr);
            else
                delete w;
        }
}

std::shared_ptr<PMPreferencePane> PMPreferencesWindowController::selectedPane() const {
    return selected_ >= 0 && size_t(selected_) < panes_.size() ? panes_[size_t(selected_)] : nullptr;
}

bool PMPreferencesWindowController::isVisible() const {
    return window_->isVisible();
}

void PMPreferencesWindowController::selectPaneAtIndex(int index) {
    if (index < 0 || size_t(index) >= panes_.size()) return;
    panes_[size_t(index)]->viewWillAppear();
    selected_ = index;
    items_[size_t(index)]->setChecked(true);
    stack_->setCurrentIndex(index);
    // Tab leaves a pane's tables for the next control instead of walking their cells,
    // so the keyboard reaches every control and the toolbar.
    if (QWidget *view = stack_->currentWidget())
        for (auto *table : view->findChildren<QAbstractItemView *>())
            table->setTabKeyNavigation(false);
    window_->setWindowTitle(window_->windowTitle());
}

void PMPreferencesWindowController::showWindow() {
    if (!window_->isVisible()) window_->resize(window_->sizeHint().expandedTo(QSize(560, 380)));
    toolkit::Window::bringToFront(window_.get(), true);
}
