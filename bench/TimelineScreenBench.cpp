// The timeline screen: 500 statuses of the seeded page generator, unarchived
// into the account's timeline stream before any timing (the JSON is not
// measured). Opening: from making the timeline screen in the column of a
// 1280 × 800 window until its first frame is composed with every visible row
// drawn, beside a plain QTextLayout of the 500 texts at their text widths
// (every row height needs its text). Scrolling: 7 pt steps by scroll events
// through the host, the median frame beside one full blit of the window's
// frame in the same run, counting the drawings of rows already drawn.
//
// Prints the figures and the ratios (targets: opening <= 2.5, scrolling <= 2,
// redraws of rows already drawn 0).

#include "Dispatch.h"
#include "FrameTiming.h"
#include "HostView.h"
#include "KQPullToRefreshTableView.h"
#include "KQStatusCell.h"
#include "KeyedArchiver.h"
#include "PMAccountTimelineViewController.h"
#include "PMColumnViewController.h"
#include "PMUserPreferences.h"
#include "PUITableViewCellContentView.h"
#include "PliroAccount.h"
#include "PliroBaseStatus+StatusListAdditions.h"
#include "PliroModel.h"
#include "PliroStatus.h"
#include "PliroTimelineStream.h"
#include "PliroUser.h"
#include "TimelinePageGenerator.h"
#include "Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTextLayout>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using foundation::Rect;

namespace {

using L = PliroBaseStatusStatusListAdditions;
// The 500 are the listed statuses; the reposts nested in half of them come on top.
constexpr int kWidth = 1280, kHeight = 800, kStatuses = 500;

// Parsed once and put through an archive, as a restored stream's statuses are.
const PliroStatusList &statuses() {
    // The list is built on first use and lives on the heap without being deleted, so no destructor
    // runs for it at exit, after main has shut dispatch down.
    static auto &list = *new PliroStatusList([] {
        const QJsonDocument doc = QJsonDocument::fromJson(TimelinePageGenerator::page(kStatuses));
        const auto parsed = PliroModel::objectsWithJSONObject<PliroStatus>(doc.object(), {});
        std::vector<foundation::ObjectRef> objects;
        for (const auto &s : parsed->as<PliroStatus>())
            objects.push_back(s);
        PliroStatusList out;
        // An object that does not come back as a PliroBaseStatus is left out without an error.
        for (const auto &o : foundation::KeyedUnarchiver::unarchiveArray(
                 foundation::KeyedArchiver::archivedDataWithArray(objects)))
            if (auto s = std::dynamic_pointer_cast<PliroBaseStatus>(o)) out.push_back(s);
        return out;
    }());
    return list;
}

// Forgets the parsed texts (each new column has its own layouts anyway).
void forgetTexts() {
    for (const auto &s : statuses()) {
        // The status objects are shared by all iterations, so a text left on them by one opening
        // would still be there for the next. A quoted status holds its own text and is cleared
        // too.
        s->setAttributedText(nullptr);
        if (auto q = s->quotedBaseStatus()) q->setAttributedText(nullptr);
    }
}

std::shared_ptr<PliroAccount> account() {
    static auto &a = *new std::shared_ptr<PliroAccount>([] {
        auto account = std::make_shared<PliroAccount>();
        auto user = std::make_shared<PliroUser>();
        user->setUserID(1);
        user->setScreenName(QStringLiteral("bench"));
        account->setUser(user);
        return account;
    }());
    return a;
}

// A missing table or an empty set of cells counts as not drawn, so the wait does not end before
// the screen has any rows. Cells of another class are passed over rather than waited for.
bool visibleRowsDrawn(KQStatusStreamViewController &screen) {
    auto table = screen.tableView();
    if (!table) return false;
    const auto cells = table->visibleCells();
    if (cells.empty()) return false;
    for (const auto &c : cells) {
        auto cell = std::dynamic_pointer_cast<PUITableViewCell>(c);
        if (cell && !cell->contentView()->layer().contents()) return false;
    }
    return true;
}

// One window per iteration, closed when it goes out of scope. The window, the column's view and
// the target image share one size, so a composed frame fills the image.
struct Window {
    std::shared_ptr<toolkit::Window> window = toolkit::Window::create(Rect(0, 0, kWidth, kHeight));
    std::shared_ptr<PMColumnViewController> column = std::make_shared<PMColumnViewController>();
    QImage target{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    Window() {
        window->setRootView(column->view());
        window->makeKeyAndOrderFront();
        window->hostView()->resize(kWidth, kHeight);
        column->view()->setFrame(Rect(0, 0, kWidth, kHeight));
    }
    ~Window() { window->close(); }
    void compose() { frametiming::composeWindow(*window, target); }
    // Frames until every visible row has its drawing.
    void composeUntilDrawn(KQStatusStreamViewController &screen) {
        // Composing before the first check means that rows drawn at once add no waiting to the
        // measured time.
        compose();
        // The limit of 400 rounds ends the wait even if a row never gets its drawing, and the
        // caller is not told. Each round runs dispatch work and Qt events before composing, so
        // their results can appear in the frame the next check looks at.
        for (int i = 0; i < 400 && !visibleRowsDrawn(screen); ++i) {
            foundation::dispatch::drainForTests(5);
            QApplication::processEvents();
            compose();
        }
    }
};

// Times are in milliseconds. The redraws are a subset of the drawings, and a field left at zero
// means that its benchmark did not run.
struct Figures {
    double open = 0, plain = 0, blit = 0, scroll = 0;
    double redrawsPerFrame = 0, drawingsPerFrame = 0;
    int rows = 0;
};
// Written by the benchmarks and read by main after they have run, for ratios that span two of
// them.
Figures g_figures;

// Takes its own time for each opening, because the figure needed is a median and not the mean that
// the library reports.
void BM_OpenTimeline(benchmark::State &state) {
    account()->timelineStream()->setStatuses(statuses());
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing the texts and making the window happen before the timer starts, so the figure
        // covers the screen's own work up to its first full frame.
        forgetTexts();
        Window w;
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        auto screen = std::make_shared<PMAccountTimelineViewController>();
        screen->setAccount(account());
        w.column->setRootViewController(screen, false, false);
        w.composeUntilDrawn(*screen);
        times.push_back(t.nsecsElapsed() / 1e6);
        state.PauseTiming();
        g_figures.rows = int(screen->tableView()->visibleCells().size());
        // The screen and window are torn down after this, within the library's time but outside
        // `times`.
        state.ResumeTiming();
    }
    g_figures.open = frametiming::median(times);
}

// The 500 texts at their widths in the column, laid out plainly.
void BM_PlainLayout(benchmark::State &state) {
    const double textWidth = kWidth; // the column fills the window
    struct Text {
        QString text;
        double width;
    };
    std::vector<Text> texts;
    for (const auto &s : statuses()) {
        texts.push_back({s->displayPlainText(), L::textWidthInCellWithWidth(*s, textWidth, 0)});
        if (auto q = s->quotedBaseStatus())
            texts.push_back({q->displayPlainText(), L::textWidthInCellWithWidth(*q, textWidth, 0)});
    }
    const QFont font = L::textFont().qfont();
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (const auto &text : texts) {
            // A new layout for each text in each iteration carries no line breaks over from the
            // last one.
            QTextLayout layout(text.text, font);
            layout.beginLayout();
            double height = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width decides where this line breaks, so it has to be set before the next
                // createLine(). An invalid line means the text is used up.
                line.setLineWidth(text.width);
                height += line.height();
            }
            layout.endLayout();
            benchmark::DoNotOptimize(height);
        }
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    g_figures.plain = frametiming::median(times);
}

// The blit and the scrolling are measured in one iteration on the same window, so their ratio
// compares equal frames under equal conditions.
void BM_ScrollTimeline(benchmark::State &state) {
    account()->timelineStream()->setStatuses(statuses());
    for (auto _ : state) {
        Window w;
        auto screen = std::make_shared<PMAccountTimelineViewController>();
        screen->setAccount(account());
        w.column->setRootViewController(screen, false, false);
        w.composeUntilDrawn(*screen);
        // RGB32 has no alpha, so painting this frame is a plain copy without blending.
        const QImage frame = w.target.convertToFormat(QImage::Format_RGB32);
        g_figures.blit = frametiming::blitMs(frame, 60);

        auto *host = w.window->hostView();
        const QPointF at(kWidth / 2, kHeight / 2);
        QWheelEvent begin(at, at, QPoint(0, 0), QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::ScrollBegin,
                          false);
        QApplication::sendEvent(host, &begin);
        // Drawing set off by the start of the gesture ends here, before the counting begins.
        w.composeUntilDrawn(*screen);
        // Which status each content view last drew, and its drawing count then.
        std::map<const PUITableViewCellContentView *, std::pair<const PliroBaseStatus *, uint64_t>> drawn;
        uint64_t redraws = 0, drawings = 0;
        // Compares each visible view's drawing count with the one last noted. A view noted as
        // status A with count 3 that now has count 4 is a drawing; it is also a redraw if it still
        // shows A, but not if the cell was reused for B. A view seen for the first time is only
        // noted, and several drawings between two calls count as one.
        const auto count = [&] {
            for (const auto &c : screen->tableView()->visibleCells()) {
                auto cell = std::dynamic_pointer_cast<KQStatusCell>(c);
                if (!cell) continue;
                auto view = cell->contentView();
                const uint64_t n = view->drawingCount();
                auto it = drawn.find(view.get());
                if (it != drawn.end() && it->second.second != n) {
                    ++drawings;
                    if (it->second.first == cell->status().get()) ++redraws;
                }
                drawn[view.get()] = {cell->status().get(), n};
            }
        };
        // Notes the rows as they stand, so what was drawn before the first step is not counted.
        count();
        drawings = redraws = 0;
        std::vector<double> frames;
        // 240 steps of 7 ask for 1680 in all, about 2.1 window heights, so new rows keep coming
        // into view.
        const int steps = 240;
        for (int i = 0; i < steps; ++i) {
            QElapsedTimer t;
            t.start();
            QWheelEvent step(at, at, QPoint(0, -7), QPoint(0, -21), Qt::NoButton, Qt::NoModifier,
                             Qt::ScrollUpdate, false);
            QApplication::sendEvent(host, &step);
            w.compose();
            frames.push_back(t.nsecsElapsed() / 1e6);
            // Queued work runs on every eighth step, after that step's time is taken, so its cost
            // stays out of the frame times. Counting follows it and still sees what it drew.
            if (i % 8 == 0) {
                foundation::dispatch::drainForTests(5);
                QApplication::processEvents();
            }
            count();
        }
        QWheelEvent end(at, at, QPoint(0, 0), QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::ScrollEnd,
                        false);
        QApplication::sendEvent(host, &end);
        g_figures.scroll = frametiming::median(frames);
        // Averaged over all steps: 60 drawings in 240 steps print as 0.250.
        g_figures.redrawsPerFrame = double(redraws) / steps;
        g_figures.drawingsPerFrame = double(drawings) / steps;
    }
    state.counters["scroll_ms"] = g_figures.scroll;
    state.counters["blit_ms"] = g_figures.blit;
}

// Fixed iteration counts replace the library's own search for one, which gives nine samples for
// each median. Scrolling runs once because that one pass already yields 240 frames.
BENCHMARK(BM_PlainLayout)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenTimeline)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollTimeline)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Set before any screen exists, so opening and scrolling are both measured with this
    // preference off.
    PMUserPreferences::sharedPreferences()->setPrefetchImages(false);
    benchmark::RunSpecifiedBenchmarks();
    const Figures &f = g_figures;
    // Both values are divisors below, and a benchmark filter on the command line can leave either
    // at zero.
    if (f.plain > 0 && f.blit > 0) {
        std::printf("\nplain QTextLayout of the %d texts: %.3f ms\n", kStatuses, f.plain);
        std::printf("opening the timeline (%d rows drawn): %.3f ms, ratio %.2f (target <= 2.5)\n", f.rows,
                    f.open, f.open / f.plain);
        std::printf("blit of the 1280 x 800 frame: %.3f ms\n", f.blit);
        std::printf("scroll in 7 pt steps: median frame %.3f ms, ratio %.2f (target <= 2); %.3f drawings per "
                    "frame, %.3f redraws of rows already drawn per frame (target 0)\n",
                    f.scroll, f.scroll / f.blit, f.drawingsPerFrame, f.redrawsPerFrame);
    }
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
