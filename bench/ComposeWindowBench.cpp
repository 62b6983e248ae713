// The compose window: one keystroke (restyle, recount, refit) in a 140- and a
// 5,000-character text with links, mentions and topics, against a plain
// QTextEdit without highlighter inserting the same character into the same
// text; and opening a window to its first composed frame, against a bare
// toolkit window of the same size with one embedded text editor.

#include "Dispatch.h"
#include "DocumentController.h"
#include "FrameTiming.h"
#include "KQComposeTextView.h"
#include "KQComposeWindow.h"
#include "KQComposeWindowController.h"
#include "PMComposition.h"
#include "TextView.h"
#include "View.h"
#include "Window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTextCursor>
#include <QTextEdit>

#include <cstdio>
#include <cstdlib>

namespace {

using foundation::Rect;

constexpr int kKeystrokes = 300;
constexpr int kOpens = 40;

// Filled by the benchmarks and read by main once they have run. Index 0 is the 140-character text
// and index 1 the 5,000-character one; a baseline still at 0 means its benchmark did not run, and
// main then skips that ratio.
struct Figures {
    double composeKey[2] = {0, 0}, plainKey[2] = {0, 0};
    double open = 0, bareOpen = 0;
} g_figures;

// Each piece is 43 characters, its digit put in all three places and cycling from 0 to 9. For 140
// characters four pieces make 172, and the cut to the exact length may fall inside a link or a
// word.
QString sampleText(int length) {
    const QString piece = QStringLiteral("see http://t.cn/a%1 @bob%1 #topic%1# and more ");
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += piece.arg(i % 10);
    return text.left(length);
}

// Median microseconds of typing one character at the end (taken away again untimed).
double typeAtEnd(QTextEdit &edit, const std::function<void()> &afterEach) {
    std::vector<double> times;
    for (int i = 0; i < kKeystrokes; ++i) {
        // The caret is moved before the clock starts, so only the insertion and what follows from
        // it are timed.
        QTextCursor cursor = edit.textCursor();
        cursor.movePosition(QTextCursor::End);
        edit.setTextCursor(cursor);
        // afterEach is inside the timed part, so work the keystroke leaves on the queue counts
        // towards it.
        frametiming::recordMicros(times, [&] {
            edit.textCursor().insertText(QStringLiteral("a"));
            afterEach();
        });
        // Taking the character away keeps the text at the same length for all the samples, and the
        // second afterEach lets the deletion's own work finish before the next keystroke is timed.
        QTextCursor back = edit.textCursor();
        back.deletePreviousChar();
        afterEach();
    }
    return frametiming::median(times);
}

// The caller has to close the composition. Window controllers are made before the windows are
// shown, and callers reach the compose window through controller() only after both steps.
std::shared_ptr<PMComposition> openComposition() {
    auto composition = PMComposition::create();
    toolkit::DocumentController::sharedDocumentController().addDocument(composition);
    composition->makeWindowControllers();
    composition->showWindows();
    return composition;
}

void BM_Keystroke(benchmark::State &state) {
    // Chooses both the text length and the slot in g_figures.
    const int index = int(state.range(0));
    const QString text = sampleText(index == 0 ? 140 : 5000);
    for (auto _ : state) {
        auto composition = openComposition();
        auto window = composition->controller()->composeWindow();
        foundation::dispatch::drainForTests(5);
        // An empty selection after the last character puts the caret at the end.
        window->setText(text, foundation::Range(text.size(), 0));
        QTextEdit *edit = window->textView()->textEdit();
        // Both editors are settled by the same drain, so its cost weighs on both sides of the
        // ratio.
        const auto settle = [] { foundation::dispatch::drainForTests(1); };
        g_figures.composeKey[index] = typeAtEnd(*edit, settle);
        // Closed and drained before the plain editor is made, so that leftover work of the compose
        // window does not land in the plain editor's timings.
        composition->close();
        foundation::dispatch::drainForTests(5);

        QTextEdit plain;
        plain.resize(325, 134);
        plain.setPlainText(text);
        plain.show();
        g_figures.plainKey[index] = typeAtEnd(plain, settle);
    }
    state.counters["compose_us"] = g_figures.composeKey[index];
    state.counters["plain_us"] = g_figures.plainKey[index];
}
// One iteration is enough because typeAtEnd takes its own 300 samples. The time the library prints
// also covers opening and closing; the counters carry the keystroke figures.
BENCHMARK(BM_Keystroke)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenToFirstFrame(benchmark::State &state) {
    const auto size = KQComposeWindowController::defaultWindowSize();
    QImage target(int(size.width), int(size.height), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        std::vector<double> open, bare;
        // The two kinds of window are opened in turns, so a passing load on the machine falls on
        // both medians.
        for (int i = 0; i < kOpens; ++i) {
            std::shared_ptr<PMComposition> composition;
            frametiming::recordMicros(open, [&] {
                // Timed from creating the document to a composed image, with one drain between for
                // work the opening queued. The bare window below goes through the same drain and
                // composing.
                composition = openComposition();
                foundation::dispatch::drainForTests(1);
                frametiming::composeWindow(*composition->controller()->composeWindow(), target);
            });
            composition->close();
            foundation::dispatch::drainForTests(5);

            // Declared outside the timed lambda, so that closing and releasing the window are not
            // measured.
            std::shared_ptr<toolkit::Window> window;
            frametiming::recordMicros(bare, [&] {
                window = toolkit::Window::create(Rect(0, 0, size.width, size.height));
                auto editor = std::make_shared<toolkit::TextView>(Rect(0, 0, size.width, size.height));
                window->rootView()->addSubview(editor);
                window->makeKeyAndOrderFront();
                foundation::dispatch::drainForTests(1);
                frametiming::composeWindow(*window, target);
            });
            window->close();
            window.reset();
            foundation::dispatch::drainForTests(5);
        }
        g_figures.open = frametiming::median(open);
        g_figures.bareOpen = frametiming::median(bare);
    }
    state.counters["open_us"] = g_figures.open;
    state.counters["bare_us"] = g_figures.bareOpen;
}
BENCHMARK(BM_OpenToFirstFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Has to come before QApplication, which picks its platform plugin while it is constructed. A
    // platform already set in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Figures &f = g_figures;
    const char *names[] = {"140", "5000"};
    for (int i = 0; i < 2; ++i)
        if (f.plainKey[i] > 0)
            std::printf("\nkeystroke in %s characters: compose %.1f us, plain QTextEdit %.1f us, ratio %.2f "
                        "(target <= 3)",
                        names[i], f.composeKey[i], f.plainKey[i], f.composeKey[i] / f.plainKey[i]);
    if (f.bareOpen > 0)
        std::printf("\nopening to the first frame: compose %.1f us, bare window %.1f us, ratio %.2f "
                    "(target <= 2)",
                    f.open, f.bareOpen, f.open / f.bareOpen);
    std::printf("\n");
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
