#include "RootTestSupport.h"

#include "Button.h"
#include "PMSideBarItemView.h"
#include "PMSideBarView.h"
#include "PliroMac2Window.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

namespace {

using namespace roottest;
using foundation::Rect;
using toolkit::Event;
using toolkit::IndexPath;

void savePicture(const QImage &image, const QString &suffix = QString()) {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QDir().mkpath(QStringLiteral("test-output"));
    image.save(QStringLiteral("test-output/%1.%2%3.png")
                   .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()), suffix));
}

class MainWindowByInput : public RootLive {
protected:
    toolkit::HostView *host() const { return delegate->window()->hostView(); }
    QPoint qtPoint(const toolkit::View &view) const {
        const Rect r = view.convertRectToView(view.bounds(), nullptr);
        return QPoint(int(r.midX()), int(host()->height() - r.midY()));
    }
    std::shared_ptr<PMSideBarItemView> row(const std::shared_ptr<RecordingRoot> &root, size_t index) {
        return root->sideBar()->itemViews().at(index);
    }
    void click(const toolkit::View &view, Qt::KeyboardModifiers modifiers = {}) {
        uint64_t flags = 0;
        if (modifiers & Qt::ControlModifier) flags |= Event::CommandKeyMask;
        if (modifiers & Qt::AltModifier) flags |= Event::AlternateKeyMask;
        if (modifiers & Qt::ShiftModifier) flags |= Event::ShiftKeyMask;
        // The keyboard's state as the desktop would report it while the keys are held.
        Event::setCurrentModifierFlagsForTesting(int64_t(flags));
        QTest::mouseClick(host(), Qt::LeftButton, modifiers, qtPoint(view));
        Event::setCurrentModifierFlagsForTesting(0);
    }
};

TEST_F(MainWindowByInput, TwoAccountsThreeColumnsAndTheMenu) {
    addTwoAccounts();
    auto root = showMainWindow();
    auto window = delegate->window();
    auto bar = root->sideBar();
    ASSERT_EQ(bar->sectionViews().size(), 2u);
    ASSERT_EQ(bar->itemViews().size(), 7u);
    EXPECT_TRUE(row(root, 0)->highlight());

    // A plain click: the row's screen becomes the first column's root 10 ms later and slides in.
    click(*row(root, 4));
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(0, 4));
    EXPECT_TRUE(row(root, 4)->highlight());
    EXPECT_EQ(firstRoot(root)->row, 0);
    advance(0.05);
    auto lists = firstRoot(root);
    ASSERT_EQ(lists->row, 4);
    EXPECT_NE(lists->view()->presentationFrame(), root->firstColumn()->controllerFrame());
    settle();
    EXPECT_EQ(lists->view()->presentationFrame(), root->firstColumn()->controllerFrame());
    // Timeline again.
    click(*row(root, 0));
    settle();
    EXPECT_EQ(firstRoot(root)->row, 0);

    // Ctrl alone on Messages: a satellite window; the selection stays.
    click(*row(root, 3), Qt::ControlModifier);
    settle();
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(0, 0));
    ASSERT_EQ(PMSatelliteWindow::satelliteWindows().size(), 1u);
    EXPECT_EQ(rootScreenOf(PMSatelliteWindow::satelliteWindows()[0]->columnViewController())->row, 3);
    closeSatellites();
    window->makeKeyAndOrderFront();

    // Alt alone on Comments: a second column; the window grows by a column and a separator.
    const double width = window->frame().width();
    const double w = root->columnWidth();
    click(*row(root, 2), Qt::AltModifier);
    settle();
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(0, 0));
    ASSERT_EQ(root->columns().size(), 2u);
    EXPECT_EQ(rootScreenOf(root->columns()[1])->row, 2);
    EXPECT_EQ(window->frame().width(), std::max(556.0, width + w + 4));

    // The other heading: its rows unfold, and the first column shows its Timeline.
    click(*bar->sectionViews()[1]);
    advance(0.15);
    savePicture(host()->renderImage(), QStringLiteral("-mid-fold"));
    settle();
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(1, 0));
    EXPECT_EQ(firstRoot(root)->account(), second);
    EXPECT_EQ(row(root, 0)->section(), 1);
    EXPECT_GT(bar->sectionViews()[0]->frame().minY(), row(root, 0)->frame().minY());

    // The menu button: the menu opens with nothing chosen; arrow keys and Return pick "Open In New Column".
    QString firstActive = "unset";
    bool sent = false;
    int ticks = 0;
    QTimer keys;
    keys.setInterval(10);
    const auto isTarget = [](const QAction *a) { return a && a->objectName() == "openInNewColumn"; };
    QObject::connect(&keys, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        if (++ticks > 300) {
            menu->close(); // the keys never reached the item: never hang on the open menu
            return;
        }
        if (firstActive == "unset")
            firstActive = menu->activeAction() ? menu->activeAction()->objectName() : QString();
        // Down walks the enabled items only; which are enabled depends on the delegate. A
        // menu still settling on a busy machine may not take the keys yet: try again.
        for (int i = 0; i < 10 && !isTarget(menu->activeAction()); ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        if (!isTarget(menu->activeAction())) return;
        sent = true;
        QTest::keyClick(menu, Qt::Key_Return);
    });
    keys.start();
    click(*bar->menuButton());
    keys.stop();
    EXPECT_TRUE(sent);
    EXPECT_TRUE(firstActive.isEmpty()) << firstActive.toStdString();
    settle();
    ASSERT_EQ(root->columns().size(), 3u);
    auto copy = rootScreenOf(root->columns()[2]);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isCopy);
    EXPECT_EQ(copy->account(), second);
    savePicture(host()->renderImage());

    // A press on a row that drags moves the window and chooses nothing.
    const QPoint start = host()->QWidget::window()->pos();
    const QPoint press = qtPoint(*row(root, 5));
    const QPoint away = press + QPoint(QApplication::startDragDistance() + 30, 0);
    // The menu left the window key: the press is the row's, not an activation.
    ASSERT_TRUE(window->isKeyWindow());
    QTest::mousePress(host(), Qt::LeftButton, {}, press);
    // The move is sent as the event it is, with the button held: QTest's own move may
    // reach the widget only after the release on a slow machine.
    QMouseEvent move(QEvent::MouseMove, QPointF(away), QPointF(host()->mapToGlobal(away)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(host(), &move);
    QTest::mouseRelease(host(), Qt::LeftButton, {}, away);
    settle();
    EXPECT_EQ(root->selectedIndexPath(), IndexPath(1, 0));
    EXPECT_NE(host()->QWidget::window()->pos(), start);
}

} // namespace
