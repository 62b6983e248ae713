// The conversation screen: 2,000 messages made in memory by a seeded generator
// (both sides; Chinese and Latin texts of 5 to 140 characters with links,
// mentions, topics and emoticon phrases) in the column of a 400 × 800 window.
// Opening: from making the screen until its first frame is composed at the
// bottom, beside a plain QTextLayout of the same texts at the text width
// (cell width − 119): each text should be parsed and measured once, the one
// measurement shared by the row heights and the drawing. Scrolling: to the
// top in 40-point steps of the table's offset, the median frame
// beside one blit of a pre-rendered frame, counting the drawings of rows
// already drawn.
//
// Prints the figures and the ratios (targets: opening <= 1.5, scrolling <= 2,
// redraws of rows already drawn 0).

#include "Dispatch.h"
#include "FrameTiming.h"
#include "HostView.h"
#include "KQPullToRefreshTableView.h"
#include "PMColumnViewController.h"
#include "PMConversationViewController.h"
#include "PMMessageCell.h"
#include "PMUserPreferences.h"
#include "PliroAccount.h"
#include "PliroDirectMessage.h"
#include "PliroDirectMessageConversation.h"
#include "PliroUser.h"
#include "ServiceSettings.h"
#include "Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

using foundation::Rect;

namespace {

constexpr int kWidth = 400, kHeight = 800, kMessages = 2000;

// Allocated once and never deleted, so no destructor runs for it during static teardown, after the
// application object has gone. Its user, ID 1, is the "mine" side of the conversation.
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

// A text of 5 to 140 characters: words of one script with the odd link,
// mention, topic or emoticon phrase between them.
QString text(std::mt19937 &rng) {
    static const QStringList latin = {QStringLiteral("see"),      QStringLiteral("you"),
                                      QStringLiteral("tomorrow"), QStringLiteral("the"),
                                      QStringLiteral("meeting"),  QStringLiteral("moved"),
                                      QStringLiteral("to"),       QStringLiteral("three"),
                                      QStringLiteral("thanks"),   QStringLiteral("photos")};
    static const QStringList chinese = {
        QStringLiteral("明天"), QStringLiteral("的会"),  QStringLiteral("改到"), QStringLiteral("下午"),
        QStringLiteral("三点"), QStringLiteral("照片"),  QStringLiteral("发你"), QStringLiteral("了"),
        QStringLiteral("周末"), QStringLiteral("有空吗")};
    static const QStringList emoticons = {QStringLiteral("[哈哈]"), QStringLiteral("[good]"),
                                          QStringLiteral("[心]")};
    const QString host = foundation::ServiceSettings::current()->shortLinkHost();
    const int length = std::uniform_int_distribution<int>(5, 140)(rng);
    // Drawn once per text, so the plain words of a message all come from one script.
    const bool isChinese = rng() % 2;
    QString out;
    while (out.size() < length) {
        // Values 0 to 3 pick a link, mention, topic or emoticon, 5 percent each; the other 16 of
        // 20 give a plain word. Link codes are written in base 36, so 99999 becomes "255r".
        const int pick = int(rng() % 20);
        QString piece;
        if (pick == 0)
            piece = QStringLiteral("http://%1/%2").arg(host, QString::number(rng() % 100000, 36));
        else if (pick == 1)
            piece = QStringLiteral("@friend_%1").arg(rng() % 50);
        else if (pick == 2)
            piece = QStringLiteral("#topic %1#").arg(rng() % 20);
        else if (pick == 3)
            piece = emoticons[int(rng() % emoticons.size())];
        else
            piece = isChinese ? chinese[int(rng() % chinese.size())] : latin[int(rng() % latin.size())];
        // Only Latin pieces are parted by spaces. In Chinese texts a link or mention runs straight
        // into the next piece, so the parser has to find its end without one.
        if (!out.isEmpty() && !isChinese) out += QLatin1Char(' ');
        out += piece;
    }
    // The last piece usually overshoots, so the text is cut to the drawn length. The cut can fall
    // inside a link or leave a topic or emoticon phrase unclosed.
    return out.left(length).trimmed().isEmpty() ? out.left(length + 1) : out.left(length);
}

// Made once from a fixed seed and never deleted; all the benchmarks use these same message
// objects. Parsed texts therefore stay with the messages from one benchmark to the next until
// forgetTexts clears them.
const std::shared_ptr<PliroDirectMessageConversation> &conversation() {
    static auto &c = *new std::shared_ptr<PliroDirectMessageConversation>([] {
        std::mt19937 rng(20260102);
        auto other = std::make_shared<PliroUser>();
        other->setUserID(2);
        other->setScreenName(QStringLiteral("correspondent"));
        auto conversation = std::make_shared<PliroDirectMessageConversation>();
        conversation->setAccount(account());
        conversation->setCorrespondent(other);
        conversation->beginAddingMessages();
        for (int i = 0; i < kMessages; ++i) {
            // The generator is shared with text(), so adding, removing or reordering a draw
            // changes every later message and makes the figures incomparable with earlier ones.
            const bool mine = rng() % 2;
            auto m = std::make_shared<PliroDirectMessage>();
            m->setAccount(account());
            // IDs run from 1 to 2,000 and dates rise by one minute a message, so the order of
            // adding is also the order in time and the newest message comes last.
            m->setMessageID(i + 1);
            m->setDate(1700000000 + i * 60);
            m->setText(text(rng));
            // Sender and recipient are given both as objects and as IDs, and the two have to
            // agree: 1 is the account's user, 2 the correspondent.
            m->setSender(mine ? account()->user() : other);
            m->setRecipient(mine ? other : account()->user());
            m->setSenderID(mine ? 1 : 2);
            m->setRecipientID(mine ? 2 : 1);
            m->setRead(true);
            conversation->addMessage(m);
        }
        conversation->endAddingMessages();
        return conversation;
    }());
    return c;
}

// Forgets the parsed texts and their measurements, as a fresh start has none.
void forgetTexts() {
    for (const auto &m : conversation()->messages())
        m->setAttributedText(nullptr);
}

// A fresh host for one screen. The window, the column's view and the target image all have the
// same size, so a composed frame fills the image exactly. The destructor closes the window before
// the members are released.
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
};

// Account and conversation are set before the screen goes into the column, so the one compose call
// here already draws the messages. The window must outlive the use of the returned screen.
std::shared_ptr<PMConversationViewController> open(Window &w) {
    auto screen = std::make_shared<PMConversationViewController>();
    screen->setAccount(account());
    screen->setConversation(conversation());
    w.column->setRootViewController(screen, false, false);
    w.compose();
    return screen;
}

// Times are in milliseconds. Each benchmark fills its own fields and main prints them all; a
// benchmark left out by a filter leaves zeros.
struct Figures {
    double open = 0, plain = 0, blit = 0, scroll = 0;
    double redrawsPerFrame = 0, drawingsPerFrame = 0;
    int rows = 0, steps = 0;
    bool atBottom = false;
};
Figures g_figures;

void BM_OpenConversation(benchmark::State &state) {
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        // Besides clearing the last round's parsing, this call makes sure the conversation exists,
        // so generating 2,000 messages is not timed as part of opening.
        forgetTexts();
        // Made before the timer starts: the figure covers the screen and its first frame, not the
        // creation of the window.
        Window w;
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        auto screen = open(w);
        // The reported figure comes from this timer. Pausing the library's clock only brings its
        // own printed time close to the same span.
        times.push_back(t.nsecsElapsed() / 1e6);
        state.PauseTiming();
        auto table = screen->tableView();
        g_figures.rows = int(table->visibleCells().size());
        const auto visible = table->indexPathsForVisibleRows();
        // The last row is 1999. If it is not among the visible rows the screen did not open at the
        // bottom, and the opening time describes some other frame.
        g_figures.atBottom = !visible.empty() && visible.back().row == kMessages - 1;
        state.ResumeTiming();
    }
    g_figures.open = frametiming::median(times);
}

// The same texts at the text width, laid out plainly once each.
void BM_PlainLayout(benchmark::State &state) {
    // Width and font both come from the message cell, so the baseline breaks the same texts under
    // the same conditions as the screen.
    const double width = PMMessageCell::maximumTextWidthForCellWidth(kWidth);
    const QFont font = PMMessageCell::textFont().qfont();
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (const auto &m : conversation()->messages()) {
            QTextLayout layout(m->text(), font);
            layout.beginLayout();
            double height = 0;
            // createLine returns an invalid line once the text is used up. Each line needs its
            // width before its height is read, since the width decides how much text it takes.
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                height += line.height();
            }
            layout.endLayout();
            // Keeps the summed height in use, so the optimizer cannot drop the work that led to
            // it.
            benchmark::DoNotOptimize(height);
        }
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    g_figures.plain = frametiming::median(times);
}

// Parsed texts are not cleared here, unlike in BM_OpenConversation: the scroll may reuse what an
// earlier opening left on the messages.
void BM_ScrollToTop(benchmark::State &state) {
    for (auto _ : state) {
        Window w;
        auto screen = open(w);
        // The frame just composed is the source of the baseline blit. RGB32 has no alpha, so the
        // blit is a plain copy without blending.
        const QImage frame = w.target.convertToFormat(QImage::Format_RGB32);
        g_figures.blit = frametiming::blitMs(frame, 60);

        w.compose();
        // Which message each cell last drew, and its drawing count then.
        std::map<const PMMessageCell *, std::pair<const PliroDirectMessage *, uint64_t>> drawn;
        uint64_t redraws = 0, drawings = 0;
        // Compares each visible cell with its last record. If a cell last seen with message A at
        // count 3 now shows A at count 4, that is a drawing and a redraw; if it shows message B at
        // count 4, only a drawing. A cell seen for the first time is just recorded, and several
        // drawings within one step count as one.
        const auto count = [&] {
            for (const auto &c : screen->tableView()->visibleCells()) {
                auto cell = std::dynamic_pointer_cast<PMMessageCell>(c);
                if (!cell) continue;
                const uint64_t n = cell->drawingCount();
                auto it = drawn.find(cell.get());
                if (it != drawn.end() && it->second.second != n) {
                    ++drawings;
                    if (it->second.first == cell->message().get()) ++redraws;
                }
                // The pointers serve as identities only and are not followed.
                drawn[cell.get()] = {cell->message().get(), n};
            }
        };
        // Takes the starting counts, so that drawings made while opening are not charged to the
        // scroll.
        count();
        std::vector<double> frames;
        auto table = screen->tableView();
        int steps = 0;
        // Half a point of tolerance ends the loop despite rounding in the offset, and the step
        // limit ends it if the offset stops moving.
        while (table->contentOffset().y > table->topOffset().y + 0.5 && steps < 10000) {
            QElapsedTimer t;
            t.start();
            // Clamped to the top, so the last step may be shorter: from 25 points below the top it
            // moves 25, not 40.
            const double y = std::max(table->contentOffset().y - 40, table->topOffset().y);
            table->setContentOffset(foundation::Point(0, y), false);
            w.compose();
            // Taken before count(), so the bookkeeping over the cells stays out of the frame time.
            frames.push_back(t.nsecsElapsed() / 1e6);
            count();
            ++steps;
        }
        g_figures.scroll = frametiming::median(frames);
        g_figures.steps = steps;
        // Averaged over the steps, so 3 redraws in 600 steps give 0.005; without a step the figure
        // is 0.
        g_figures.redrawsPerFrame = steps ? double(redraws) / steps : 0;
        g_figures.drawingsPerFrame = steps ? double(drawings) / steps : 0;
    }
    state.counters["scroll_ms"] = g_figures.scroll;
    state.counters["blit_ms"] = g_figures.blit;
}

// Runs first when all are selected, so its first pass also generates the conversation. With nine
// passes the median is hardly moved by that one.
BENCHMARK(BM_PlainLayout)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenConversation)->Iterations(9)->Unit(benchmark::kMillisecond);
// A single pass scrolls through the whole conversation and yields one sample per step, enough for
// a median.
BENCHMARK(BM_ScrollToTop)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Set before any screen is made, so that prefetching does not start image loads beside the
    // timed frames.
    PMUserPreferences::sharedPreferences()->setPrefetchImages(false);
    benchmark::RunSpecifiedBenchmarks();
    const Figures &f = g_figures;
    std::printf("\nconversation of %d messages, %d x %d window\n", kMessages, kWidth, kHeight);
    std::printf("open to the first frame at the bottom: %.2f ms (%d rows shown, at the bottom: %s)\n", f.open,
                f.rows, f.atBottom ? "yes" : "NO");
    std::printf("plain QTextLayout of the same texts:   %.2f ms\n", f.plain);
    // A ratio of 0.00 means the plain layout has no figure, not that opening was fast; the blit
    // ratio below follows the same rule.
    std::printf("ratio open / plain: %.2f (target <= 1.5)\n", f.plain > 0 ? f.open / f.plain : 0.0);
    std::printf("scroll to the top in 40 pt steps: median frame %.3f ms over %d frames, one blit %.3f ms\n",
                f.scroll, f.steps, f.blit);
    std::printf("ratio frame / blit: %.2f (target <= 2)\n", f.blit > 0 ? f.scroll / f.blit : 0.0);
    std::printf("drawings per frame %.2f, of rows already drawn %.3f (target 0)\n", f.drawingsPerFrame,
                f.redrawsPerFrame);
    // Ends queued work while the application object still exists, since app is destroyed only when
    // main returns.
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
