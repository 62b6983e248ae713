#pragma once

// The lists and searches screens' world: the people screens' window with a
// column that also takes pushed screens, topics and user names and records the
// keys that reach it, and a shell whose preferences window and privileged
// authorization are recorded.

#include "../PeopleScreenSupport.h"

#include "PUIApplicationDelegate.h"

namespace liststest {

class PushingColumn : public peopletest::RecordingColumn {
public:
    QStringList keys; // key codes that reached the column
    void pushViewController(const std::shared_ptr<PUIViewController> &controller, bool) override {
        pushes << QStringLiteral("screen:") + controller->className();
        show(controller);
    }
    bool pushTrendViewControllerWithTrendName(const QString &name,
                                              const std::shared_ptr<PliroAccount> &) override {
        pushes << QStringLiteral("topic:") + name;
        return true;
    }
    bool pushUserViewControllerWithUsername(const QString &name,
                                            const std::shared_ptr<PliroAccount> &) override {
        pushes << QStringLiteral("username:") + name;
        return true;
    }
    void keyDown(const toolkit::Event &e) override { keys << QString::number(e.keyCode()); }
};

class RecordingPreferences : public PUIPreferencesWindowController {
public:
    int pane = 0;
    bool shown = false;
    int selections = 0;
    void selectPaneAtIndex(int index) override {
        pane = index;
        ++selections;
    }
    void showWindow() override { shown = true; }
};

class RecordingShell : public PUIApplicationDelegate {
public:
    RecordingShell() { PUIApplicationDelegate::setCurrentDelegate(this); }
    ~RecordingShell() override { PUIApplicationDelegate::setCurrentDelegate(nullptr); }
    std::shared_ptr<PliroAccount> selectedAccount() const override { return nullptr; }
    std::shared_ptr<toolkit::Window> mainWindow() const override { return nullptr; }
    void showMainWindow() override {}
    void updateNotifications() override {}
    void composeWithType(int, const QString &) override {}
    std::shared_ptr<PUIPreferencesWindowController> preferencesWindowController() override {
        return preferences;
    }
    void startSuperpowerAuthorizationForAccount(const std::shared_ptr<PliroAccount> &account) override {
        authorizations.push_back(account);
    }
    std::shared_ptr<RecordingPreferences> preferences = std::make_shared<RecordingPreferences>();
    std::vector<std::shared_ptr<PliroAccount>> authorizations;
};

class ListsScreenTest : public peopletest::PeopleScreenTest {
protected:
    void SetUp() override {
        column = pushing;
        PeopleScreenTest::SetUp();
    }
    // Presses, drags or releases the left button at a window point (Qt coordinates).
    void press(QPoint p) { QTest::mousePress(window->hostView(), Qt::LeftButton, {}, p); }
    void release(QPoint p) { QTest::mouseRelease(window->hostView(), Qt::LeftButton, {}, p); }
    void moveTo(QPoint p, Qt::MouseButtons buttons = Qt::NoButton) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), window->hostView()->mapToGlobal(QPointF(p)),
                         Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(window->hostView(), &move);
    }

    std::shared_ptr<PushingColumn> pushing = std::make_shared<PushingColumn>();
    RecordingShell shell;
};

} // namespace liststest
