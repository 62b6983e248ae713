/*
 * Builds the surroundings a stream screen needs, so that a test can show it, let it settle, scroll
 * it and measure its rows. StreamWindow owns the window, the column and the latest screen; show()
 * sends the screen through TestColumn::push(), which gives it a parent, a frame and the appearance
 * calls, and then settles. Input enters as Qt events at the host widget, in coordinates flipped
 * from the views' y-up space. FreshUserDefaults and RecordingShell change process-wide state while
 * they live, so create them before the window and the screen.
 */
#pragma once

// A key window with one column that holds a stream screen, driven through the
// window's host widget; a shell stand-in that counts dock-badge refreshes.

#include "HostView.h"
#include "KQStatusCell.h"
#include "KQStatusStreamViewController.h"
#include "KQStatusTableView.h"
#include "PUIApplicationDelegate.h"
#include "PUIColumnContainer.h"
#include "PUITableViewAdditions.h"
#include "PUIViewController.h"
#include "UITestSupport.h"
#include "UserDefaults.h"
#include "Window.h"

#include <QApplication>
#include <QPoint>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <memory>
#include <vector>

namespace streamtest {

// Defaults of their own for one test: reading positions and the newest viewed
// IDs that earlier tests of the process saved are not seen.
class FreshUserDefaults {
public:
    // The folder exists by the time this body runs, since members are made first. The destructor
    // drops the override before the member deletes the folder.
    FreshUserDefaults() { foundation::UserDefaults::setFolderOverrideForTests(dir_.path()); }
    ~FreshUserDefaults() { foundation::UserDefaults::setFolderOverrideForTests(QString()); }
    FreshUserDefaults(const FreshUserDefaults &) = delete;
    FreshUserDefaults &operator=(const FreshUserDefaults &) = delete;

private:
    QTemporaryDir dir_;
};

// Destroying a shell clears the current delegate whichever shell had set it, so the lifetimes of
// two shells must not overlap.
class RecordingShell : public PUIApplicationDelegate {
public:
    RecordingShell() { PUIApplicationDelegate::setCurrentDelegate(this); }
    ~RecordingShell() override { PUIApplicationDelegate::setCurrentDelegate(nullptr); }
    std::shared_ptr<PliroAccount> selectedAccount() const override { return nullptr; }
    std::shared_ptr<toolkit::Window> mainWindow() const override { return nullptr; }
    void showMainWindow() override {}
    void updateNotifications() override {}
    void updateDockUnreadCount() override { ++dockUpdates; }
    void composeWithType(int, const QString &) override {}
    std::shared_ptr<PUIPreferencesWindowController> preferencesWindowController() override { return nullptr; }
    void startSuperpowerAuthorizationForAccount(const std::shared_ptr<PliroAccount> &) override {}
    int dockUpdates = 0;
};

// A column of one screen; a secondary column (with toolbar) when asked.
class TestColumn : public PUIViewController, public PUIColumnContainer {
public:
    explicit TestColumn(bool secondary = false) : secondary_(secondary) {}
    // The initial bounds must be set before the first view() call, as the view is made from them.
    // The screen below stays in place and gets no disappearance calls. The column must be owned by
    // a shared_ptr, or shared_from_this() throws.
    void push(const std::shared_ptr<PUIViewController> &c) {
        stack.push_back(c);
        c->setInitialBounds(view()->bounds());
        c->setParentViewController(std::static_pointer_cast<toolkit::ViewController>(shared_from_this()));
        c->view()->setFrame(view()->bounds());
        c->view()->setAutoresizingMask(toolkit::FlexibleSize);
        view()->addSubview(c->view());
        c->viewWillAppear(false);
        c->viewDidAppear(false);
    }
    // Needs a non-empty stack, since back() of an empty vector is undefined. The local pointer
    // keeps the screen alive past pop_back().
    void removeTop() {
        auto c = stack.back();
        c->viewWillDisappear(false);
        c->view()->removeFromSuperview();
        c->viewDidDisappear(false);
        stack.pop_back();
    }
    std::shared_ptr<PUIViewController> topViewController() const override {
        return stack.empty() ? nullptr : stack.back();
    }
    bool isRoot(const PUIViewController &c) const override {
        return !stack.empty() && stack.front().get() == &c;
    }
    bool popViewControllerAnimated(bool) override { return false; }
    bool needsToolbar() const override { return secondary_; }
    foundation::EdgeInsets toolbarContentInsets() const override { return foundation::EdgeInsets(); }
    QString columnIdentifier() const override { return QStringLiteral("column-stream-test"); }

    std::vector<std::shared_ptr<PUIViewController>> stack;

private:
    bool secondary_;
};

class StreamWindow {
public:
    StreamWindow(double width, double height, bool secondary = false) : height_(height) {
        window = toolkit::Window::create(foundation::Rect(100, 100, width, height));
        window->makeKeyAndOrderFront();
        window->widgetActivationChanged(true);
        column = std::make_shared<TestColumn>(secondary);
        column->setInitialBounds(foundation::Rect(0, 0, width, height));
        column->view()->setFrame(foundation::Rect(0, 0, width, height));
        window->rootView()->addSubview(column->view());
    }
    // Screens leave while the window still exists, so their disappearance calls run before the
    // window is released.
    ~StreamWindow() {
        while (!column->stack.empty())
            column->removeTop();
        window.reset();
    }
    void show(const std::shared_ptr<KQStatusStreamViewController> &s) {
        screen = s;
        column->push(s);
        settle();
    }
    // Preparing a frame can queue work whose results change the next frame, hence three rounds
    // instead of one.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            window->hostView()->prepareForComposition();
            foundation::dispatch::drainForTests(5);
        }
    }
    toolkit::HostView *host() const { return window->hostView(); }
    std::shared_ptr<KQStatusTableView> table() const { return screen->statusTableView(); }
    // A point of a view in the host widget's coordinates.
    QPoint at(const toolkit::View &view, foundation::Point p) const {
        // Window points count y from the bottom, Qt from the top: in a window 600 high, y 450
        // becomes 150. The height is the one given at construction, so the window must keep it.
        const foundation::Point w = view.convertPointToView(p, nullptr);
        return QPoint(int(w.x), int(height_ - w.y));
    }
    QPoint centre(const toolkit::View &view) const {
        return at(view, foundation::Point(view.bounds().width() / 2, view.bounds().height() / 2));
    }
    // The top of a row in window coordinates (y up).
    double rowTopInWindow(const toolkit::IndexPath &p) const {
        // -1 stands for a row without a cell. Otherwise the top edge is at y equal to the cell's
        // height, since y grows upwards.
        auto cell = table()->cellForRow(p);
        if (!cell) return -1;
        return cell->convertPointToView(foundation::Point(0, cell->bounds().height()), nullptr).y;
    }
    // Plain wheel notches downwards over the table.
    void wheelDown(int notches) {
        auto t = table();
        // Taken once, so the notches hit the same spot while rows move beneath it. An angle of
        // -120 is one notch. Nothing settles here, so call settle() before measuring.
        const QPointF p = centre(*t);
        for (int i = 0; i < notches; ++i) {
            QWheelEvent notch(p, p, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(host(), &notch);
        }
    }

    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<TestColumn> column;
    std::shared_ptr<KQStatusStreamViewController> screen;

private:
    double height_;
};

} // namespace streamtest
