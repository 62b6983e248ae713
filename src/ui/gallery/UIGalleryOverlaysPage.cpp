/*
 * Builds a page on which a toast, a HUD, a prompt sheet, clickable text and a row preview can be
 * tried. One screen object builds the views and also serves as the table's data source and
 * delegate, the handler for text clicks and the source of preview content. Button presses and text
 * clicks come back to it, and several of them report in a status label. Delayed work holds its
 * objects weakly. The screen must already be owned by a shared pointer when it is built, and a
 * static list then keeps it alive behind the returned view.
 */
#include "UIGalleryOverlaysPage.h"

#include "AutoresizingMask.h"
#include "Button.h"
#include "Dispatch.h"
#include "DrawingContext.h"
#include "Label.h"
#include "PMPromptPanel.h"
#include "PUIActiveRangeHandler.h"
#include "PUIAttributedTextRenderer.h"
#include "PUIColorAdditions.h"
#include "PUIDrawingFunctions.h"
#include "PUIFontAdditions.h"
#include "PUIProgressHUD.h"
#include "PUITableViewPinchPreviewController.h"
#include "PUIToastView.h"
#include "PUIView.h"
#include "PUIViewController.h"
#include "StringDrawing.h"
#include "TableView.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "Window.h"

#include <vector>

using foundation::Rect;
using toolkit::DrawingContext;

namespace uigallery {
namespace {

// Holds a mention, a topic, an emoticon and two links, so that one text can produce all the kinds
// the click handler tells apart.
const QString kSample = QStringLiteral("@pliro_demo 看看今天的 #城市夜景# 照片 [哈哈] 视频 "
                                       "http://t.pliro.example/v1 网页 http://t.pliro.example/abc1");

// Shows one status text; its renderer takes clicks on ranges and link buttons.
class StatusTextView : public toolkit::View {
public:
    explicit StatusTextView(const Rect &frame) : View(frame) {
        renderer = PUIAttributedTextRenderer::create();
        auto text = std::make_shared<PUIAttributedText>(kSample);
        text->setFont(PUIFontAdditions::defaultFontOfSize(14));
        // Without parse options for statuses the text would be given to the renderer with no
        // request to find mentions, topics and links.
        text->setParseOptions(PUIAttributedText::kStatusParseOptions);
        renderer->setAttributedText(text);
        renderer->setFrame(bounds().insetBy(10, 6));
    }
    void drawRect(const Rect &) override {
        auto *ctx = DrawingContext::current();
        // Outside a drawing pass there is no current context, and nothing is drawn.
        if (!ctx) return;
        ctx->fillRect(bounds(), Qt::white);
        renderer->drawInContext(*ctx);
    }
    // A point in the margin around the text gives null, so clicks there do not reach the renderer.
    std::shared_ptr<toolkit::TextRenderer> textRendererAtPoint(foundation::Point point) override {
        return renderer->frame().contains(point) ? renderer : nullptr;
    }
    // Needs setView() after construction: a constructor cannot hand out a shared pointer to its
    // own object, so build() does it.
    std::shared_ptr<PUIAttributedTextRenderer> renderer;
};

class RowCell : public toolkit::TableViewCell {
public:
    RowCell() : TableViewCell(0, QStringLiteral("row")) {}
    // Counts from 1, one more than the table's row index. The preview methods use it to tell which
    // row a cell stands for.
    int number = 0;
    void drawRect(const Rect &) override {
        auto *ctx = DrawingContext::current();
        if (!ctx) return;
        PUIDrawCellBackground(*ctx, isSelected() ? 3 : 0, false, bounds());
        toolkit::TextStyle style;
        style.font = PUIFontAdditions::defaultFontOfSize(13);
        style.color = PUIColorAdditions::pui_statusNormalTextColor();
        // The 18-point line is centred: in a 44-point row it runs from y = 13 to y = 31.
        toolkit::StringDrawing::draw(
            *ctx, QStringLiteral("Status %1 · spread two fingers to see its replies").arg(number),
            Rect(12, bounds().height() / 2 - 9, bounds().width() - 24, 18), style);
    }
};

// The replies of a status, as the preview shows them.
class RepliesScreen : public PUIViewController {
public:
    explicit RepliesScreen(int status) : status_(status) {}
    void loadView() override {
        auto v = std::make_shared<PUIView>(Rect(0, 0, 380, 300));
        // The closure takes a copy of the number instead of this, so the view can still be drawn
        // if it outlives the controller.
        const int status = status_;
        v->setDrawingClosure([status](toolkit::View &view, DrawingContext &ctx, const Rect &) {
            ctx.fillRect(view.bounds(), QColor(248, 248, 248));
            toolkit::TextStyle style;
            style.font = PUIFontAdditions::defaultFontOfSize(12);
            style.color = PUIColorAdditions::pui_statusNormalTextColor();
            // Lines are placed from the current top edge at each drawing, so they follow a change
            // of height. At a height of 300, reply 1 is at y = 270 and reply 8 at y = 74, each
            // with a thin rule 6 points below it.
            const double top = view.bounds().height();
            for (int i = 0; i < 8; ++i) {
                const Rect line(16, top - 30 - 28 * i, view.bounds().width() - 32, 18);
                toolkit::StringDrawing::draw(
                    ctx, QStringLiteral("Reply %1 to status %2").arg(i + 1).arg(status), line, style);
                ctx.fillRect(Rect(16, line.y() - 6, line.width(), 1), QColor(220, 220, 220));
            }
        });
        setView(v);
    }

private:
    int status_;
};

// Names a row by its number for the preview controller. A cell could not serve as the name, since
// it is reused for other rows.
class Row : public foundation::Object {
public:
    explicit Row(int n) : number(n) {}
    const int number;
};

class OverlaysScreen : public PUIViewController,
                       public PUIActiveRangeHandler,
                       public PUITableViewPinchPreview,
                       public toolkit::TableViewDataSource,
                       public toolkit::TableViewDelegate {
public:
    static constexpr int kRows = 20;

    // Call once, after the screen is held by a shared pointer: shared_from_this() below fails in a
    // constructor. The other methods use the label, table and HUD made here.
    void build(const Rect &frame) {
        setInitialBounds(Rect(0, 0, frame.width(), frame.height()));
        auto page = view();
        page->setFrame(frame);
        page->setBackgroundColor(QColor(236, 236, 236));
        // With y running up, offsets from H count down from the top. For H = 600 the buttons start
        // at y = 536, the text covers 440 to 524, the status label 414 to 434, and the table ends
        // at 406.
        const double H = frame.height(), W = frame.width();
        auto self = std::static_pointer_cast<OverlaysScreen>(shared_from_this());
        std::weak_ptr<OverlaysScreen> weak = self;

        auto title = std::make_shared<toolkit::Label>(Rect(0, H - 30, W, 24));
        title->setText(QStringLiteral("Overlays, clickable text and a row preview"));
        title->setFont(PUIFontAdditions::boldDefaultFontOfSize(13));
        title->setAlignment(toolkit::TextAlignment::Center);
        // The flexible bottom margin takes up a change in height, so the title stays at the top
        // edge.
        title->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleBottomMargin);
        page->addSubview(title);

        // The helper captures by reference and is used just inside build(). The stored action
        // takes its own copy of f, because the parameter is gone once the helper returns.
        const auto button = [&](double x, double w, const QString &name,
                                std::function<void(OverlaysScreen &, toolkit::Control &)> f) {
            auto b =
                std::make_shared<toolkit::Button>(Rect(x, H - 64, w, 26), toolkit::Button::Type::Standard);
            b->setTitle(name);
            b->setAutoresizingMask(toolkit::FlexibleBottomMargin);
            // The downcast holds because the target registered with this action is this very
            // screen.
            b->addTarget(self, [f](foundation::Object &t, toolkit::Control &sender) {
                f(static_cast<OverlaysScreen &>(t), sender);
            });
            page->addSubview(b);
        };
        button(10, 80, QStringLiteral("Toast"), [](OverlaysScreen &s, toolkit::Control &sender) {
            // Kept between presses, so the texts go round: the fourth press shows "Followed"
            // again.
            static int n = 0;
            const QString texts[] = {QStringLiteral("Followed"), QStringLiteral("Muted"),
                                     QStringLiteral("Highlighted")};
            PUIToastView::showToast(texts[n++ % 3], sender.bounds(), sender.sharedView());
            s.setStatus(QStringLiteral("A toast beside the button, gone after two seconds"));
        });
        button(98, 80, QStringLiteral("HUD"), [](OverlaysScreen &s, toolkit::Control &) {
            s.hud->showInView(s.view(), QStringLiteral("Saved"));
            // The timer does not keep the HUD alive; if it has gone after two seconds, nothing
            // happens.
            std::weak_ptr<PUIProgressHUD> hud = s.hud;
            foundation::dispatch::after(2, [hud] {
                if (auto h = hud.lock()) h->dismiss();
            });
        });
        button(186, 80, QStringLiteral("Prompt"),
               [](OverlaysScreen &s, toolkit::Control &) { s.showPrompt(); });
        // The width makes the button end 10 points before the right edge: for W = 600 it runs from
        // 274 to 590. Row index 2 is the row numbered 3.
        button(274, W - 284, QStringLiteral("Open row"), [](OverlaysScreen &s, toolkit::Control &) {
            auto cell = s.table->cellForRow(toolkit::IndexPath(0, 2));
            s.preview->toggleExpandedModeForCell(cell);
        });

        textView = std::make_shared<StatusTextView>(Rect(10, H - 160, W - 20, 84));
        textView->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleBottomMargin);
        textView->renderer->setView(textView);
        page->addSubview(textView);

        status = std::make_shared<toolkit::Label>(Rect(10, H - 186, W - 20, 20));
        status->setFont(PUIFontAdditions::defaultFontOfSize(12));
        status->setTextColor(QColor(90, 90, 90));
        status->setText(QStringLiteral("Click a mention, a topic or a link"));
        status->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleBottomMargin);
        page->addSubview(status);

        table = std::make_shared<toolkit::TableView>(Rect(0, 0, W, H - 194));
        table->setAutoresizingMask(toolkit::FlexibleSize);
        // The data source must be set before reloadData(), which asks it for the rows. The table
        // is also needed by the preview controller created below.
        table->setDataSource(self);
        table->setDelegate(self);
        page->addSubview(table);
        table->reloadData();
        preview = PUITableViewPinchPreviewController::create(table, self);

        // Added last, so it lies above the table and the other views.
        hud = std::make_shared<PUIProgressHUD>(Rect(0, 0, 100, 100));
        page->addSubview(hud);
    }

    void setStatus(const QString &text) { status->setText(text); }

    void showPrompt() {
        auto window = view()->window();
        // Without a window there is nothing to hang the sheet from, and a window that already has
        // a sheet gets no second one.
        if (!window || window->attachedSheet()) return;
        auto panel = PMPromptPanel::create();
        panel->setPrompt(QStringLiteral("Remark for @pliro_demo:"));
        std::weak_ptr<OverlaysScreen> weak = std::static_pointer_cast<OverlaysScreen>(shared_from_this());
        // The panel comes in as an argument and is not captured: a panel holding a block that
        // holds the panel would never be freed.
        panel->setConfirmBlock([weak](PMPromptPanel &p) {
            // Shows the panel as busy until the delayed answer below turns this off.
            p.setLoading(true);
            std::weak_ptr<PMPromptPanel> wp = std::static_pointer_cast<PMPromptPanel>(p.shared_from_this());
            // As if a service call answered a second later.
            foundation::dispatch::after(1, [weak, wp] {
                auto panel = wp.lock();
                if (!panel) return;
                // The remark is reported if the screen still exists, but the sheet is closed
                // either way.
                if (auto self = weak.lock())
                    self->setStatus(QStringLiteral("Remark set: %1").arg(panel->promptValue()));
                panel->setLoading(false);
                panel->endSheet();
            });
        });
        // Hung from the top edge of this page.
        const Rect f = view()->convertRectToView(view()->bounds(), nullptr);
        // A rectangle of zero height along the top edge. A page at (200, 0) in the window, 600
        // wide and 500 high, gives (200, 500, 600, 0).
        panel->beginSheetInWindow(window, Rect(f.x(), f.maxY(), f.width(), 0));
        // Holds the panel after this method returns, until the next prompt replaces it; the blocks
        // above have weak pointers alone.
        prompt = panel;
    }

    void textRendererDidClickActiveRange(PUIAttributedTextRenderer &renderer,
                                         const std::shared_ptr<toolkit::ActiveRange> &range) override {
        const auto r = range->rangeValue();
        // The range counts positions in the renderer's own string, so the text is cut from there
        // and not from kSample.
        const QString text = renderer.attributedString()->string().mid(r.location, r.length);
        // Flavours 3 and 5 have names of their own; any other value is reported as a link.
        const char *kind = range->rangeFlavor() == 3   ? "mention"
                           : range->rangeFlavor() == 5 ? "topic"
                                                       : "link";
        // Both values are filled in by one arg() call, so a "%2" inside the clicked text is not
        // taken for a placeholder.
        setStatus(QStringLiteral("Clicked %1 (%2)").arg(text, QString::fromLatin1(kind)));
    }

    qint64 numberOfRowsInSection(toolkit::TableView &, qint64) override { return kRows; }
    std::shared_ptr<toolkit::TableViewCell> cellForRow(toolkit::TableView &t,
                                                       const toolkit::IndexPath &p) override {
        auto cell = std::dynamic_pointer_cast<RowCell>(t.dequeueReusableCell(QStringLiteral("row")));
        if (!cell) cell = std::make_shared<RowCell>();
        cell->number = int(p.row) + 1;
        // A reused cell still shows its former number until it is drawn again.
        cell->setNeedsDisplay();
        return cell;
    }
    double heightForRow(toolkit::TableView &, const toolkit::IndexPath &) override { return 44; }

    bool
    pinchPreviewControllerWillStartPreviewForCell(PUITableViewPinchPreviewController &,
                                                  const std::shared_ptr<toolkit::TableViewCell> &) override {
        return true;
    }
    // Returns the row's number wrapped in an object, or null for a cell of another kind.
    foundation::ObjectRef pinchPreviewControllerUniqueIdentifierForCell(
        PUITableViewPinchPreviewController &, const std::shared_ptr<toolkit::TableViewCell> &cell) override {
        auto row = std::dynamic_pointer_cast<RowCell>(cell);
        return row ? std::make_shared<Row>(row->number) : nullptr;
    }
    // The reverse of the identifier method: number 3 becomes row index 2. The place is looked up
    // from the table at each call, with no need for the cell. An identifier of another kind gives
    // a default rectangle.
    Rect pinchPreviewControllerFrameOfCellWithUniqueIdentifier(PUITableViewPinchPreviewController &,
                                                               const foundation::ObjectRef &id) override {
        auto row = std::dynamic_pointer_cast<Row>(id);
        return row ? table->rectForRow(toolkit::IndexPath(0, row->number - 1)) : Rect();
    }
    std::shared_ptr<PUIViewController> pinchPreviewControllerViewControllerForCell(
        PUITableViewPinchPreviewController &, const std::shared_ptr<toolkit::TableViewCell> &cell) override {
        auto row = std::dynamic_pointer_cast<RowCell>(cell);
        // Makes a new screen at each call. A cell of another kind falls back to status 0, a number
        // no row has.
        return std::make_shared<RepliesScreen>(row ? row->number : 0);
    }

    std::shared_ptr<StatusTextView> textView;
    std::shared_ptr<toolkit::Label> status;
    std::shared_ptr<toolkit::TableView> table;
    std::shared_ptr<PUITableViewPinchPreviewController> preview;
    std::shared_ptr<PUIProgressHUD> hud;
    std::shared_ptr<PMPromptPanel> prompt;
};

// The screens live as long as the gallery.
std::vector<std::shared_ptr<OverlaysScreen>> &screens() {
    // Never freed, so the screens are not destroyed during program exit.
    static auto &list = *new std::vector<std::shared_ptr<OverlaysScreen>>;
    return list;
}

} // namespace

std::shared_ptr<toolkit::View> makeOverlaysPage(const Rect &frame) {
    // The caller receives a view and not the screen, so the screen is stored before this function
    // returns.
    auto screen = std::make_shared<OverlaysScreen>();
    screen->build(frame);
    screens().push_back(screen);
    return screen->view();
}

} // namespace uigallery
