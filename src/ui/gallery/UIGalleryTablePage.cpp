/*
 * Builds a page with a titled header strip above a table whose rows the caller supplies. The page
 * object owns those rows and hands them to the table as both data source and delegate, so they
 * last as long as the page.
 */
#include "UIGalleryTablePage.h"

#include "AutoresizingMask.h"
#include "PUIAsyncDrawingView.h"
#include "PUIDrawingFunctions.h"
#include "PUIFontAdditions.h"
#include "StringDrawing.h"
#include "TableView.h"

using foundation::Rect;
using toolkit::DrawingContext;

namespace uigallery {
namespace {

// The page's header strip: drawn on the main thread, as the column toolbar is.
class HeaderStrip : public PUIAsyncDrawingView {
public:
    HeaderStrip(const Rect &frame, QString title) : PUIAsyncDrawingView(frame), title_(std::move(title)) {}
    bool contentsChangedAfterLastDrawing() const override { return true; }
    bool drawInContext(DrawingContext &ctx, bool, const PUIDrawingSnapshot &) override {
        // The background depends on whether the window is key, which is why makeTablePage() asks
        // for a redraw when that changes.
        PUIDrawToolbarBackground(ctx, isWindowKey(), bounds());
        toolkit::TextStyle style;
        style.font = PUIFontAdditions::boldDefaultFontOfSize(13);
        style.color = QColor(77, 77, 77);
        style.alignment = toolkit::TextAlignment::Center;
        style.shadowColor = Qt::white;
        // In the 36-point strip the title line runs from y = 10 to y = 28.
        toolkit::StringDrawing::draw(ctx, title_, Rect(0, bounds().height() - 26, bounds().width(), 18),
                                     style);
        return true;
    }

private:
    QString title_;
};

// The table holds its data source weakly: the page keeps the rows alive.
class Page : public toolkit::View {
public:
    Page(const Rect &frame, std::shared_ptr<UIGalleryTableRows> rows)
        : toolkit::View(frame), rows(std::move(rows)) {}
    std::shared_ptr<UIGalleryTableRows> rows;
};

} // namespace

std::shared_ptr<toolkit::View> makeTablePage(const Rect &frame, const QString &title,
                                             std::shared_ptr<UIGalleryTableRows> rows) {
    // The move leaves the rows parameter empty, so the lines below must use page->rows.
    auto page = std::make_shared<Page>(frame, std::move(rows));
    auto header = std::make_shared<HeaderStrip>(Rect(0, frame.height() - 36, frame.width(), 36), title);
    header->setRedrawsOnKeyWindowChange(true);
    header->setMovesWindowWhenDragged(true);
    // The strip keeps its height and stays at the top; a change in the page's height goes to the
    // table.
    header->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleBottomMargin);
    page->addSubview(header);
    auto table = std::make_shared<toolkit::TableView>(Rect(0, 0, frame.width(), frame.height() - 36));
    table->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleHeight);
    table->setDataSource(page->rows);
    table->setDelegate(page->rows);
    page->addSubview(table);
    // Comes after the data source and delegate are set, so the first load can ask them for rows
    // and heights.
    table->reloadData();
    return page;
}

} // namespace uigallery
