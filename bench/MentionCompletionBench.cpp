// A keystroke inside a mention word runs on the main thread: detection over the
// text, the local prefix query and the placement of the suggestion list. With
// 5 000 users in the database it is timed beside the bare prefix query for the
// same word (target ratio <= 1.5).

#include "Dispatch.h"
#include "KQComposeTextView.h"
#include "KQComposeWindow.h"
#include "KQMentionCompletion.h"
#include "LocalAutocompleteDB.h"
#include "PliroUser.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTextEdit>

#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

constexpr int kUsers = 5000;
// Typing the word's last letter and taking it back, over and over.
const QString kWord = QStringLiteral("zh");
const QString kLonger = QStringLiteral("zha");

struct Fixture {
    std::shared_ptr<LocalAutocompleteDB> db;
    std::shared_ptr<KQComposeWindow> window;
    std::shared_ptr<KQMentionCompletion> completion;

    Fixture() {
        db = LocalAutocompleteDB::sharedAutocompleteDB();
        foundation::dispatch::drainForTests(600);
        std::mt19937 random(20261216);
        std::vector<std::shared_ptr<PliroUser>> users;
        for (int i = 0; i < kUsers; ++i) {
            // One in fifty shares the typed prefix, so the list has rows to show.
            QString name = i % 50 == 0 ? QStringLiteral("zha") : QString();
            for (int c = 0, n = 3 + int(random() % 6); c < n; ++c)
                name.append(QChar(u'a' + int(random() % 26)));
            name.append(QString::number(i));
            auto user = std::make_shared<PliroUser>();
            user->setUserID(1000000000ull + uint64_t(i));
            user->setScreenName(name);
            users.push_back(std::move(user));
        }
        db->addUsers(users);
        foundation::dispatch::drainForTests(600);
        window = KQComposeWindow::create(foundation::Rect(200, 200, 325, 134));
        window->orderFront();
        completion = KQMentionCompletion::create(window, {});
        // A status of ordinary length with the word being typed in its middle.
        for (const QString &word : {kWord, kLonger}) {
            texts.push_back(QStringLiteral("Lunch with @bob and @carl today, then #travel# plans with @") +
                            word + QStringLiteral(" later, see http://example.com/a/b for the menu"));
            carets.push_back(texts.back().indexOf(QStringLiteral("@") + word) + 1 + word.size());
        }
    }
    std::vector<QString> texts;
    std::vector<qsizetype> carets;
};

Fixture &fixture() {
    static Fixture f;
    return f;
}

void BM_BarePrefixQuery(benchmark::State &state) {
    Fixture &f = fixture();
    size_t rows = 0, i = 0;
    for (auto _ : state) {
        auto results = f.db->resultsForPartialText(++i % 2 ? kLonger : kWord, 1);
        rows = results ? results->size() : 0;
        benchmark::DoNotOptimize(results);
    }
    state.counters["rows"] = double(rows);
}

void BM_MentionKeystroke(benchmark::State &state) {
    Fixture &f = fixture();
    size_t i = 0;
    for (auto _ : state) {
        // The text changes outside the timing, as the editor changes it before the caret moves.
        state.PauseTiming();
        const size_t k = ++i % 2;
        {
            const QSignalBlocker quiet(f.window->textView()->textEdit());
            f.window->setText(f.texts[k], foundation::Range(uint64_t(f.carets[k]), 0));
        }
        state.ResumeTiming();
        f.completion->textViewDidChangeSelection();
    }
    state.counters["rows"] = double(f.completion->autocompleteItems().size());
    if (!f.completion->isListShown()) state.SkipWithError("the list did not open");
}

BENCHMARK(BM_BarePrefixQuery)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MentionKeystroke)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

using benchsupport::MedianReporter;

} // namespace

int main(int argc, char **argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The shared database lives in the cache folder: a fresh one for this run.
    QTemporaryDir home;
    setenv("XDG_CACHE_HOME", home.path().toUtf8().constData(), 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.median("BM_BarePrefixQuery/"),
                 keystroke = reporter.median("BM_MentionKeystroke/");
    if (bare > 0 && keystroke > 0)
        std::printf(
            "\nkeystroke in a mention word over %d users: %.1f us, bare prefix query %.1f us, ratio %.2f "
            "(target <= 1.5)\n",
            kUsers, keystroke, bare, keystroke / bare);
    fixture().completion.reset();
    fixture().window.reset();
    LocalAutocompleteDB::shutdown();
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
