/*
 * Puts a real table with real status cells into a window and gives tests the means to drive it.
 * show() hands the statuses to the data source, reloads the table and settles it; cell(), at() and
 * centre() then find a row and turn its points into positions for mouse events. What the cells
 * forward ends up as counts in the recording list. The window object owns the table, the rows and
 * the list, while the rows keep weak references to the list and the account.
 */
#pragma once

// A key window holding a status table whose rows are real status cells, set up
// as the status list sets them up, for screen tests driven through the host.

#include "HostView.h"
#include "KQDateFormatter.h"
#include "KQStatusCell.h"
#include "KQStatusListViewController.h"
#include "KQStatusTableView.h"
#include "PUIViewAdditions.h"
#include "PliroAccount.h"
#include "PliroBaseStatus+StatusListAdditions.h"
#include "PliroBaseStatus.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "UITestSupport.h"
#include "Window.h"

#include <QPoint>

#include <memory>
#include <vector>

namespace statustest {

// A list controller that records what its cells forward and answers the like as told.
class RecordingList : public KQStatusListViewController {
public:
    // Counted even when refused, so a test can tell a like that was turned down from one that
    // never arrived.
    bool likeAction(KQStatusCell &) override {
        ++likes;
        return acceptsLike;
    }
    void reply(KQStatusCell &) override { ++replies; }
    void viewUserDetails(KQStatusCell &) override { ++userDetails; }
    void viewQuotedItemReplies(KQStatusCell &) override { ++quotedReplies; }
    bool acceptsLike = true;
    int likes = 0, replies = 0, userDetails = 0, quotedReplies = 0;
};

class StatusRows : public foundation::Object,
                   public toolkit::TableViewDataSource,
                   public toolkit::TableViewDelegate {
public:
    qint64 numberOfRowsInSection(toolkit::TableView &, qint64) override { return qint64(statuses.size()); }
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &table,
                                                       const toolkit::IndexPath &path) override {
        auto cell =
            std::dynamic_pointer_cast<KQStatusCell>(table.dequeueReusableCell(QStringLiteral("status")));
        // No cell is waiting for reuse, or it is of another class.
        if (!cell) cell = KQStatusCell::create(QStringLiteral("status"));
        const auto &s = statuses.at(size_t(path.row));
        // Each of these is set for every row, because a reused cell still carries the values of
        // its former status.
        cell->setDisplayStyle(0);
        cell->setIsSpecial(false);
        cell->setViewRepliesButtonHidden(false);
        // Set before the cell is used, as likes, replies and clicks reach the recording list
        // through it.
        cell->setController(controller);
        // Taken from the table, so the cell and the height calculation work for the same column.
        cell->setColumnIdentifier(PUIViewAdditions::columnIdentifier(table));
        cell->setStatus(s);
        cell->setAccount(account.lock());
        cell->setAlwaysShowsControls(false);
        cell->setTimeText(KQDateFormatter::shared().stringForTime(s->createdAt()));
        cell->content()->setAttributedText(PliroBaseStatusStatusListAdditions::attributedText(*s));
        if (auto q = s->quotedBaseStatus())
            cell->quotedContent()->setAttributedText(PliroBaseStatusStatusListAdditions::attributedText(*q));
        return cell;
    }
    double heightForRow(toolkit::TableView &table, const toolkit::IndexPath &path) override {
        // The cast is unchecked: the rows may serve no table but a KQStatusTableView.
        return PliroBaseStatusStatusListAdditions::heightInTableView(
            *statuses.at(size_t(path.row)), static_cast<KQStatusTableView &>(table), 0);
    }
    std::vector<std::shared_ptr<PliroBaseStatus>> statuses;
    // Weak, so the rows do not keep the list alive; StatusRowsWindow holds the strong reference.
    std::weak_ptr<KQStatusListViewController> controller;
    std::weak_ptr<PliroAccount> account; // the rows act for none unless set
};

// The table fills the window but for a 40 pt strip at the bottom.
class StatusRowsWindow {
public:
    StatusRowsWindow(double width, double height) : height_(height) {
        window = toolkit::Window::create(foundation::Rect(100, 100, width, height));
        window->makeKeyAndOrderFront();
        window->widgetActivationChanged(true);
        // With y pointing up, starting at 40 leaves the strip below the table. In a window 400
        // high, that is everything under y = 360 in the host's coordinates, and tests move the
        // pointer there to leave the rows.
        table = std::make_shared<KQStatusTableView>(foundation::Rect(0, 40, width, height - 40));
        PUIViewAdditions::setColumnIdentifier(*table, QStringLiteral("column-test"));
        rows = std::make_shared<StatusRows>();
        list = std::make_shared<RecordingList>();
        rows->controller = list;
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->rootView()->addSubview(table);
    }
    // Members are destroyed in reverse order, which would drop the list, the rows and the table
    // first. The reset lets go of the window while they still exist.
    ~StatusRowsWindow() { window.reset(); }

    void show(std::vector<std::shared_ptr<PliroBaseStatus>> statuses) {
        rows->statuses = std::move(statuses);
        table->reloadData();
        settle();
    }
    // Lays out, draws (also in the background) and applies the drawings.
    void settle() {
        // Work drained in one round can change the views, and the next round lays those changes
        // out.
        for (int i = 0; i < 3; ++i) {
            window->hostView()->prepareForComposition();
            foundation::dispatch::drainForTests(5);
        }
    }
    // Null when the table has no cell for the row, so tests assert on it before use.
    std::shared_ptr<KQStatusCell> cell(qint64 row) const {
        return std::dynamic_pointer_cast<KQStatusCell>(table->cellForRow(toolkit::IndexPath(0, row)));
    }
    // A point of a view in the host widget's coordinates.
    QPoint at(const toolkit::View &view, foundation::Point p) const {
        const foundation::Point w = view.convertPointToView(p, nullptr);
        // The window counts y from the bottom and the widget from the top: at a height of 400, a
        // window y of 390 becomes 10.
        return QPoint(int(w.x), int(height_ - w.y));
    }
    QPoint centre(const toolkit::View &view) const {
        return at(view, foundation::Point(view.bounds().width() / 2, view.bounds().height() / 2));
    }
    toolkit::HostView *host() const { return window->hostView(); }

    std::shared_ptr<toolkit::Window> window;
    std::shared_ptr<KQStatusTableView> table;
    std::shared_ptr<StatusRows> rows;
    std::shared_ptr<RecordingList> list;

private:
    double height_;
};

} // namespace statustest
