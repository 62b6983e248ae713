/*
 * Builds one page of four toolbars stacked down from the top, with a caption for each.
 * makeToolbarPage creates a Page and, through addToolbar, gives each toolbar its own SampleScreen,
 * which answers for the column's inset; for the third toolbar the same screen also feeds the
 * segmented control. The Page keeps the screens and paints the captions itself. Captions and
 * toolbars share no data: they match only because both follow the same row order and the same
 * 70-point step.
 */
#include "UIGalleryToolbarPage.h"

#include "DrawingContext.h"
#include "PUIToolbarSegmentedControl.h"
#include "PUIToolbarView.h"
#include "StringDrawing.h"

#include <vector>

using foundation::EdgeInsets;
using foundation::Rect;

namespace uigallery {
namespace {

// Stands in for a screen: the column's insets, and the segments of its streams.
class SampleScreen : public foundation::Object,
                     public PUIToolbarDelegate,
                     public PUIToolbarSegmentedControlDelegate {
public:
    explicit SampleScreen(double leftInset) : leftInset_(leftInset) {}
    void toolbarViewDidPressBackButton(PUIToolbarView &, toolkit::Control &) override {}
    EdgeInsets contentInsetsForToolbarView(PUIToolbarView &) override {
        return EdgeInsets(0, leftInset_, 0, 0);
    }
    std::optional<int64_t> numberOfSegmentsInSegmentedControl(PUIToolbarSegmentedControl &) override {
        return 3;
    }
    std::optional<QString> segmentedControlTitleForRow(PUIToolbarSegmentedControl &, int64_t i) override {
        static const char *titles[] = {"All", "Friends", "Others"};
        // The clamp keeps an index outside the three titles inside the array: -1 gives "All" and 7
        // gives "Others".
        return QString::fromLatin1(titles[std::clamp<int64_t>(i, 0, 2)]);
    }
    std::optional<int64_t> segmentedControlUnreadCountForRow(PUIToolbarSegmentedControl &,
                                                             int64_t i) override {
        return i == 1 ? 4 : 0;
    }

private:
    double leftInset_;
};

class Page : public toolkit::View {
public:
    using toolkit::View::View;
    // Holds the screens for as long as the page lives, so the delegates outlast makeToolbarPage
    // whatever hold the toolbars have on them.
    std::vector<std::shared_ptr<foundation::Object>> keep;
    void drawRect(const Rect &) override {
        auto *ctx = toolkit::DrawingContext::current();
        if (!ctx) return;
        ctx->fillRect(bounds(), QColor(226, 226, 226));
        toolkit::TextStyle style;
        style.font = toolkit::Font::systemFont(11);
        style.color = QColor(90, 90, 90);
        const char *captions[] = {"Pushed screen, snapped column (inset 24)",
                                  "Pushed screen, unsnapped column (inset 68)",
                                  "Segmented title view with an unread segment", "First screen of a column"};
        // Measured from the top edge, as the toolbars are: in a page 560 high the captions start
        // at y 540, 470, 400 and 330, the toolbars at 500, 430, 360 and 290. Another row needs a
        // caption, a higher count here and its own addToolbar call.
        for (int i = 0; i < 4; ++i)
            toolkit::StringDrawing::draw(
                *ctx, QString::fromLatin1(captions[i]),
                Rect(12, bounds().height() - 20 - i * 70.0, bounds().width() - 24, 16), style);
    }
};

PUIBarButtonItem::Action noAction() {
    return [](foundation::Object &, toolkit::Control &) {};
}

} // namespace

std::shared_ptr<toolkit::View> makeToolbarPage(const Rect &frame) {
    auto page = std::make_shared<Page>(frame);
    auto addToolbar = [&](int row, double inset, const std::shared_ptr<PUIToolbarItem> &item) {
        auto screen = std::make_shared<SampleScreen>(inset);
        page->keep.push_back(screen);
        auto toolbar = std::make_shared<PUIToolbarView>(
            Rect(0, frame.height() - 60 - row * 70.0, frame.width(), PUIToolbarView::kHeight));
        // The bottom margin absorbs a change of height, so a toolbar keeps its distance from the
        // top and stays with its caption.
        toolbar->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleBottomMargin);
        toolbar->setDelegate(screen);
        toolbar->setToolbarItem(item);
        page->addSubview(toolbar);
        return screen;
    };

    auto mentions = std::make_shared<PUIToolbarItem>(QStringLiteral("Mentions"));
    mentions->setRightBarButtonItem(
        std::make_shared<PUIBarButtonItem>(QStringLiteral("Edit"), page, noAction()));
    addToolbar(0, 24, mentions);

    auto longTitle =
        std::make_shared<PUIToolbarItem>(QStringLiteral("Statuses of a list with a rather long name"));
    longTitle->setRightBarButtonItem(
        std::make_shared<PUIBarButtonItem>(QStringLiteral("Refresh"), page, noAction()));
    addToolbar(1, 68, longTitle);

    auto segmentedItem = std::make_shared<PUIToolbarItem>();
    auto control = std::make_shared<PUIToolbarSegmentedControl>(Rect(0, 0, 160, 24));
    segmentedItem->setTitleView(control);
    segmentedItem->setRightBarButtonItem(
        std::make_shared<PUIBarButtonItem>(QStringLiteral("Edit"), page, noAction()));
    auto screen = addToolbar(2, 24, segmentedItem);
    // The number of segments and their titles come from the delegate, so it is set before a
    // segment is selected.
    control->setDelegate(screen);
    control->setSelectedSegment(0);

    auto first = std::make_shared<PUIToolbarItem>(QStringLiteral("Home"));
    // The first screen of a column has nothing to go back to; its inset is 0 as well.
    first->setHidesBackButton(true);
    addToolbar(3, 0, first);
    return page;
}

} // namespace uigallery
