/*
 * Shows one table row per background style, each drawn in the background by StyleCell. The table
 * asks Rows for a cell, configure stores the row and marks the cell for display, and
 * drawingSnapshot then copies the row, hover flag and size on the main thread. drawInContext works
 * from that copy alone, so the drawing thread never reads the cell's changing fields. allRowsDrawn
 * walks a view tree to tell when those drawings have arrived.
 */
#include "UIGalleryCellStylesPage.h"

#include "AutoresizingMask.h"
#include "PUIAsyncDrawingView.h"
#include "PUIColorAdditions.h"
#include "PUIDrawingFunctions.h"
#include "PUIFontAdditions.h"
#include "PUITableViewCell.h"
#include "StringDrawing.h"
#include "UIGalleryTablePage.h"

#include <QString>

using foundation::Rect;
using toolkit::DrawingContext;

namespace uigallery {
namespace {

struct Row {
    int style; // cell background style, or -1 / -2 for the toolbar strip key / not key
    const char *title;
    const char *use;
};

constexpr Row kRows[] = {
    {0, "Style 0", "a plain row (hover me)"},
    {1, "Style 1", "a conversation, not selected"},
    {2, "Style 2", "a conversation, selected"},
    {3, "Style 3", "a selected status"},
    {4, "Style 4", "a status marked special (hover me)"},
    {5, "Style 5", "the same, selected"},
    {6, "Style 6", "a status that mentions you (hover me)"},
    {7, "Style 7", "the same, selected; the replies preview"},
    {8, "Style 8", "a list or user row while pressed"},
    {9, "Style 9", "a status in its blue-marked state"},
    {-1, "Toolbar", "window key: with noise"},
    {-2, "Toolbar", "window not key"},
};

// What a row's background drawing reads: copied on the main thread.
class RowSnapshot : public foundation::Object {
public:
    RowSnapshot(Row row, bool pointerInside, foundation::Size size)
        : row(row), pointerInside(pointerInside), size(size) {}
    // The members are const, so the drawing thread can read them without a lock. The copied Row
    // holds bare pointers, which stay valid because they point at string literals.
    const Row row;
    const bool pointerInside;
    const foundation::Size size;
};

void drawTitle(DrawingContext &ctx, const Rect &b, const Row &row, bool light) {
    toolkit::TextStyle title;
    title.font = PUIFontAdditions::boldDefaultFontOfSize(13);
    title.color = light ? QColor(Qt::white) : PUIColorAdditions::pui_statusNormalTextColor();
    title.lineBreak = toolkit::LineBreakMode::TruncateTail;
    toolkit::TextStyle use = title;
    use.font = PUIFontAdditions::defaultFontOfSize(12);
    use.color = light ? QColor(Qt::white) : PUIColorAdditions::pui_statusLinkTextColor();
    // Centres a 16-point line: a 44-point row gives top 30 and a text box from y 14 to 30; a
    // 36-point row gives 10 to 26.
    const double top = b.height() - (b.height() - 16) / 2;
    toolkit::StringDrawing::draw(ctx, QString::fromLatin1(row.title), Rect(12, top - 16, 70, 16), title);
    // The width subtracts 96: the 84-point start plus a 12-point right margin.
    toolkit::StringDrawing::draw(ctx, QString::fromLatin1(row.use), Rect(84, top - 16, b.width() - 96, 16),
                                 use);
}

class StyleCell : public PUITableViewCell {
public:
    StyleCell() : PUITableViewCell(0, QStringLiteral("style")) {}

    // Runs for new and reused cells alike, so everything that depends on the row has to be set
    // here. The display request comes last, after the row and the drawing options are in place.
    void configure(const Row &row) {
        row_ = row;
        auto content = contentView();
        content->setDrawsInBackground(true);
        content->setFadeDuration(0.2);
        content->setContentsChangedAfterLastDrawing(true);
        setNeedsDisplay();
    }
    PUIDrawingSnapshot drawingSnapshot() const override {
        return std::make_shared<RowSnapshot>(row_, pointerInside_, bounds().size);
    }
    bool drawInContext(DrawingContext &ctx, bool, const PUIDrawingSnapshot &snapshot) override {
        // A null snapshot or one of another type makes the drawing report failure.
        auto s = std::dynamic_pointer_cast<const RowSnapshot>(snapshot);
        if (!s) return false;
        // The size comes from the snapshot, since the cell may be resized while the drawing runs.
        const Rect bounds(foundation::Point(), s->size);
        if (s->row.style >= 0)
            PUIDrawCellBackground(ctx, s->row.style, s->pointerInside, bounds);
        else
            PUIDrawToolbarBackground(ctx, s->row.style == -1, bounds);
        // Style 8 is the one row that gets white text.
        drawTitle(ctx, bounds, s->row, s->row.style == 8);
        return true;
    }
    void mouseEntered(const toolkit::Event &e) override {
        // The flag changes before the display request, so the next snapshot carries the new hover
        // state. The event reaches the cell through its content view, which covers it.
        pointerInside_ = true;
        setNeedsDisplay();
        PUITableViewCell::mouseEntered(e);
    }
    void mouseExited(const toolkit::Event &e) override {
        pointerInside_ = false;
        setNeedsDisplay();
        PUITableViewCell::mouseExited(e);
    }

private:
    Row row_{0, "", ""};
    bool pointerInside_ = false;
};

class Rows : public UIGalleryTableRows {
public:
    // Row count and row look-ups share kRows, so adding an entry there is enough to add a row.
    qint64 numberOfRowsInSection(toolkit::TableView &, qint64) override { return std::size(kRows); }
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &table,
                                                       const toolkit::IndexPath &path) override {
        // The identifier has to match the one given in StyleCell's constructor, or cells would not
        // be found for reuse. An empty or foreign result leads to a new cell.
        auto cell = std::dynamic_pointer_cast<StyleCell>(table.dequeueReusableCell(QStringLiteral("style")));
        if (!cell) cell = std::make_shared<StyleCell>();
        cell->configure(kRows[path.row]);
        return cell;
    }
    double heightForRow(toolkit::TableView &, const toolkit::IndexPath &path) override {
        // The toolbar strips, with negative styles, are 36 points high and the other rows 44.
        return kRows[path.row].style < 0 ? 36 : 44;
    }
    bool shouldSelectRow(toolkit::TableView &, const toolkit::IndexPath &, const toolkit::Event *) override {
        return false;
    }
};

} // namespace

std::shared_ptr<toolkit::View> makeCellStylesPage(const Rect &frame) {
    return makeTablePage(frame, QStringLiteral("Rows drawn in the background"), std::make_shared<Rows>());
}

// Searches depth first and stops at the first unfinished row. A tree without such cells answers
// true.
bool allRowsDrawn(toolkit::View &root) {
    for (const auto &s : root.subviews()) {
        if (auto cell = std::dynamic_pointer_cast<PUITableViewCell>(s)) {
            auto content = cell->contentView();
            // A row counts as shown when its layer has contents, no further display is pending and
            // it has reached full opacity, so a row still fading in is not finished.
            if (!content->layer().contents() || content->needsDisplay() || content->layer().opacity() < 1)
                return false;
        }
        if (!allRowsDrawn(*s)) return false;
    }
    return true;
}

} // namespace uigallery
