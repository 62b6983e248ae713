/*
 * Builds a gallery page from a column of view controllers above a strip of three footer rows. The
 * column is given two controllers, a plain one at the root and the status list on top, and the
 * list answers the table from either its full array or its filtered one. A pull adds statuses to
 * the front of the full array after a short delay, then tells the table how many rows came in. The
 * page itself is given just the column's view, so a static list holds the column, and through it
 * the controllers and the segment delegate.
 */
#include "UIGalleryListScreenPage.h"

#include "Dispatch.h"
#include "DrawingContext.h"
#include "PMSearchableTableViewController.h"
#include "PUIBarButtonItem.h"
#include "PUIColorAdditions.h"
#include "PUIColumnContainer.h"
#include "PUIDrawingFunctions.h"
#include "PUIFontAdditions.h"
#include "PUITableViewAdditions.h"
#include "PUITableViewCell.h"
#include "PUITableViewEndCell.h"
#include "PUIToolbarItem.h"
#include "PUIToolbarSegmentedControl.h"
#include "PUIToolbarSegmentedControlDelegate.h"
#include "PUIToolbarView.h"
#include "StringDrawing.h"

#include <QStringList>

using foundation::Rect;
using toolkit::IndexPath;

namespace uigallery {
namespace {

// Three footer rows of 44 points each, 132 in all, kept free at the bottom of the page.
constexpr double kFooterStrip = 3 * 44;

// An immutable copy of a row's text. Drawing reads this copy, so a setText() call during a
// background draw cannot change the string being drawn.
class TextSnapshot : public foundation::Object {
public:
    explicit TextSnapshot(QString t) : text(std::move(t)) {}
    const QString text;
};

// A status row drawn in the background.
class StatusRow : public PUITableViewCell {
public:
    StatusRow() : PUITableViewCell(0, QStringLiteral("status")) {}
    void setText(const QString &text) {
        // A reused row that gets the text it already has keeps its picture and is not drawn again.
        if (text == text_) return;
        text_ = text;
        setNeedsDisplay();
    }
    PUIDrawingSnapshot drawingSnapshot() const override { return std::make_shared<TextSnapshot>(text_); }
    bool drawInContext(toolkit::DrawingContext &ctx, bool, const PUIDrawingSnapshot &snapshot) override {
        // The cast is unchecked: it relies on drawingSnapshot() above making a TextSnapshot, so
        // the two methods must change together.
        auto s = std::static_pointer_cast<const TextSnapshot>(snapshot);
        const Rect b = ctx.clipBoundingBox();
        PUIDrawCellBackground(ctx, 0, false, Rect(0, 0, bounds().width(), bounds().height()));
        toolkit::TextStyle style;
        style.font = PUIFontAdditions::defaultFontOfSize(13);
        style.color = PUIColorAdditions::pui_statusNormalTextColor();
        style.lineBreak = toolkit::LineBreakMode::TruncateTail;
        (void)b;
        // With y running up, taking 20 from the height leaves the top free: in a 56-point row the
        // text box covers 0 to 36. The 24 taken from the width is the 12-point margin on both
        // sides.
        toolkit::StringDrawing::draw(ctx, s->text, Rect(12, 0, bounds().width() - 24, bounds().height() - 20),
                                     style);
        return true;
    }

private:
    QString text_;
};

// The statuses screen: new statuses arrive when the list is pulled.
class GalleryListScreen : public PMSearchableTableViewController {
public:
    // Both lists run newest first. The filtered one is a copy made by the last query and does not
    // follow later changes to items.
    QStringList items, filtered;
    // Runs on across pulls, so the second pull starts at "New status 4".
    int arrived = 0;

    void viewDidLoad() override {
        PMSearchableTableViewController::viewDidLoad();
        static const char *const words[] = {"afternoon tea at the harbour", "the new bridge opened today",
                                            "a quiet morning, rain again",  "photos from the autumn fair",
                                            "who is watching the match?",   "reading on the train",
                                            "lanterns along the river",     "a long walk in the hills"};
        // Numbers run down from 40 to 1 while the eight texts repeat: i = 0 gives "Status 40" and
        // i = 8 gives "Status 32", both with the harbour text.
        for (int i = 0; i < 40; ++i)
            items << QStringLiteral("Status %1 · %2").arg(40 - i).arg(QString::fromUtf8(words[i % 8]));
        tableView()->reloadData();
    }
    // The row count and the cell text both go through this choice, which keeps a row index within
    // the list it was counted from.
    const QStringList &shown() const { return flags.findMode ? filtered : items; }
    qint64 numberOfSectionsInTableView(toolkit::TableView &) override { return 2; }
    // Section 1 is the footer and has its one row even when a search finds nothing.
    qint64 numberOfRowsInSection(toolkit::TableView &, qint64 section) override {
        return section == 0 ? shown().size() : 1;
    }
    double heightForRow(toolkit::TableView &, const IndexPath &p) override {
        return p.section == 0 ? 56 : 44;
    }
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &t, const IndexPath &p) override {
        if (p.section == 1) {
            auto end =
                std::dynamic_pointer_cast<PUITableViewEndCell>(t.dequeueReusableCell(QStringLiteral("end")));
            // The identifier given to a new cell must match the one asked for above, or the cell
            // could not be found for reuse.
            if (!end) end = std::make_shared<PUITableViewEndCell>(0, QStringLiteral("end"));
            // All three states are set each time because a reused footer may still carry an old
            // one. The end mark is left off in find mode, where the rows are search results and
            // not the whole list.
            end->setLoading(false);
            end->setIsEnded(!flags.findMode);
            end->setError(nullptr);
            return end;
        }
        auto row = std::dynamic_pointer_cast<StatusRow>(t.dequeueReusableCell(QStringLiteral("status")));
        if (!row) row = std::make_shared<StatusRow>();
        row->setText(shown()[int(p.row)]);
        return row;
    }
    // Starts again from the full list, so a shorter query brings rows back. Order is kept and case
    // is ignored; an empty query matches each status.
    void filterItemsWithQuery(const QString &query) override {
        filtered.clear();
        for (const QString &s : items)
            if (s.contains(query, Qt::CaseInsensitive)) filtered << s;
    }
    void pullToRefreshViewShouldRefresh(KQPullDownView &) override {
        // The delayed call holds the screen weakly, so a pending refresh neither keeps a closed
        // screen alive nor touches a destroyed one.
        std::weak_ptr<GalleryListScreen> weak = std::static_pointer_cast<GalleryListScreen>(sharedSelf());
        foundation::dispatch::after(0.8, [weak] {
            auto self = weak.lock();
            if (!self) return;
            // Each new status goes to the very front, so the first pull leaves 3, 2, 1 above
            // "Status 40". The count passed to the table below must equal the number added here.
            // In find mode the table shows the filtered list, which has not grown, so no rows are
            // pushed.
            for (int i = 0; i < 3; ++i)
                self->items.prepend(QStringLiteral("New status %1 · just arrived").arg(++self->arrived));
            // The row being read stays where it is; the new rows lie above it.
            if (!self->flags.findMode) PUITableViewAdditions::pushNewRowsWithCount(*self->tableView(), 3);
            // Runs in both modes, so the pull's loading state also ends during a search.
            self->tableView()->finishedLoadingNewer();
        });
    }
};

class Segments : public PUIToolbarSegmentedControlDelegate {
public:
    std::optional<int64_t> numberOfSegmentsInSegmentedControl(PUIToolbarSegmentedControl &) override {
        return 2;
    }
    std::optional<QString> segmentedControlTitleForRow(PUIToolbarSegmentedControl &, int64_t row) override {
        return row == 0 ? QStringLiteral("All") : QStringLiteral("Mentions");
    }
    std::optional<int64_t> segmentedControlUnreadCountForRow(PUIToolbarSegmentedControl &,
                                                             int64_t row) override {
        // Row 1 is "Mentions", which gets an unread count of 3; "All" gets zero.
        return row == 1 ? 3 : 0;
    }
};

// A secondary column of the main window: it shows the toolbar, snapped (24 pt on the left).
class GalleryColumn : public PUIViewController, public PUIColumnContainer {
public:
    // Bottom controller first. These pointers own the controllers; nothing is taken out again.
    std::vector<std::shared_ptr<PUIViewController>> stack;
    std::shared_ptr<Segments> segments = std::make_shared<Segments>();
    // Bounds and parent are set before the controller's view is asked for, so code that builds the
    // view can rely on them. The controller is already in the stack by then, so
    // topViewController() returns it. The view pushed before stays in place underneath.
    void push(const std::shared_ptr<PUIViewController> &c) {
        stack.push_back(c);
        c->setInitialBounds(view()->bounds());
        c->setParentViewController(std::static_pointer_cast<toolkit::ViewController>(shared_from_this()));
        c->view()->setFrame(view()->bounds());
        c->view()->setAutoresizingMask(toolkit::FlexibleSize);
        view()->addSubview(c->view());
        c->viewWillAppear(false);
    }
    std::shared_ptr<PUIViewController> topViewController() const override {
        return stack.empty() ? nullptr : stack.back();
    }
    // Compares addresses: the root is the controller pushed first.
    bool isRoot(const PUIViewController &c) const override {
        return !stack.empty() && stack.front().get() == &c;
    }
    bool popViewControllerAnimated(bool) override { return false; }
    bool needsToolbar() const override { return true; }
    foundation::EdgeInsets toolbarContentInsets() const override {
        return foundation::EdgeInsets(0, 24, 0, 0);
    }
};

// The vector is allocated once and never freed, so no destructor tears the column down at program
// exit.
std::vector<std::shared_ptr<foundation::Object>> &keepAlive() {
    static auto &kept = *new std::vector<std::shared_ptr<foundation::Object>>;
    return kept;
}

} // namespace

std::shared_ptr<toolkit::View> makeListScreenPage(const Rect &frame) {
    auto page = std::make_shared<toolkit::View>(frame);
    page->setBackgroundColor(QColor(245, 245, 245));

    auto column = std::make_shared<GalleryColumn>();
    column->setInitialBounds(Rect(0, 0, frame.width(), frame.height() - kFooterStrip));
    // The column sits above the footer strip: with a page 600 high it starts at y = 132 and is 468
    // high.
    column->view()->setFrame(Rect(0, kFooterStrip, frame.width(), frame.height() - kFooterStrip));
    column->view()->setAutoresizingMask(toolkit::FlexibleHeight | toolkit::FlexibleWidth);
    page->addSubview(column->view());
    // An empty controller takes the root place, so the list pushed after it is not the root and
    // has something to go back to.
    auto home = std::make_shared<PUIViewController>();
    column->push(home);
    auto screen = std::make_shared<GalleryListScreen>();
    screen->setTitle(QStringLiteral("Home"));
    column->push(screen);
    keepAlive().push_back(column);

    auto item = screen->toolbar()->toolbarItem();
    // The button has an empty target and an empty action: it is there to be seen.
    item->setRightBarButtonItem(std::make_shared<PUIBarButtonItem>(
        QStringLiteral("Edit"), std::weak_ptr<foundation::Object>(), PUIBarButtonItem::Action()));
    auto segmented = std::make_shared<PUIToolbarSegmentedControl>(Rect(0, 0, 150, 24));
    segmented->setDelegate(column->segments);
    item->setTitleView(segmented);

    // The footer row in its three states: loading, end of the list, an error.
    const char *const states[] = {"loading", "ended", "error"};
    for (int i = 0; i < 3; ++i) {
        auto cell = std::make_shared<PUITableViewEndCell>(0, QStringLiteral("end"));
        // Stacks the cells from the top of the strip down: y is 88, then 44, then 0.
        cell->setFrame(Rect(0, kFooterStrip - 44 * (i + 1), frame.width(), 44));
        cell->setAutoresizingMask(toolkit::FlexibleWidth);
        // Wrapping the name in a QByteArray compares the characters; comparing the bare pointers
        // would not.
        if (QByteArray(states[i]) == "loading") cell->setLoading(true);
        if (QByteArray(states[i]) == "ended") cell->setIsEnded(true);
        if (QByteArray(states[i]) == "error")
            cell->setError(PliroRequestError::errorWithResponseString(
                QStringLiteral("{\"error_detail_code\":10023}"), 403));
        page->addSubview(cell);
    }
    return page;
}

} // namespace uigallery
