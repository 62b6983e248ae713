// Mention completion runs a prefix query on every keystroke, on the main thread:
// over 100 000 names it must stay well under a frame (16 ms). Each query is
// timed through LocalAutocompleteDB (statement plus result items) and, beside
// it, the same statement forced to scan the whole table.

#include "Dispatch.h"
#include "LocalAutocompleteDB.h"
#include "PliroUser.h"
#include "SQLiteDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "MedianReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

constexpr int kNames = 100000;

// Holds three placeholders, which is why runStatement passes its one pattern three times.
const QString kIndexedSQL = QStringLiteral(
    "select * from names where id like ? or full_name like ? or username like ? order by full_name asc");
// Differs from kIndexedSQL only in SQLite's "not indexed" clause, which keeps the planner off the
// table's indexes, so the gap between the two timings is what the indexes save. A change to one
// statement belongs in the other too.
const QString kScanSQL =
    QStringLiteral("select * from names not indexed where id like ? or full_name like ? or "
                   "username like ? order by full_name asc");

// The names go in through LocalAutocompleteDB and are read back both through it and through raw.
// Members are destroyed in reverse order, so raw and db are released before dir removes the
// directory that holds their file.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<LocalAutocompleteDB> db;
    std::unique_ptr<SQLiteDatabase> raw; // a second connection for the scan

    Fixture() {
        path = dir.filePath(QStringLiteral("AutocompleteDB.sqlite3"));
        db = std::make_shared<LocalAutocompleteDB>(path);
        db->loadSchema();
        foundation::dispatch::drainForTests(600);

        // Half Chinese, half Latin screen names, as the service's users are.
        static const QString kHan = QString::fromUtf8("张王李赵刘陈杨黄吴周徐孙马朱胡林郭何高罗郑梁谢宋唐许"
                                                      "小明华伟芳娜静敏丽强磊军洋勇艳杰涛超秀英玲桂兰");
        // A fixed seed with plain remainders, instead of a library distribution, gives the same
        // names on every run, so row counts and timings stay comparable.
        std::mt19937 random(20240501);
        std::vector<std::shared_ptr<PliroUser>> users;
        users.reserve(kNames);
        for (int i = 0; i < kNames; ++i) {
            QString name;
            // Gives 2 to 7. Han names use at most 4 of it, so 2 to 4 characters; Latin names add
            // 2, so 4 to 9 letters.
            const int length = 2 + int(random() % 6);
            if (i % 2 == 0) {
                for (int c = 0; c < std::min(length, 4); ++c)
                    name.append(kHan.at(int(random() % kHan.size())));
            } else {
                for (int c = 0; c < length + 2; ++c)
                    name.append(QChar(u'a' + int(random() % 26)));
            }
            name.append(QString::number(i)); // screen names are unique
            auto user = std::make_shared<PliroUser>();
            // random() yields 32 bits, so the IDs run from 1,000,000,000 to 5,294,967,295.
            user->setUserID(1000000000ull + uint64_t(random() % 9000000000ull));
            user->setScreenName(name);
            user->setProfileImageUrl(QStringLiteral("https://img.example/%1.jpg").arg(i));
            users.push_back(std::move(user));
        }
        db->addUsers(users);
        foundation::dispatch::drainForTests(600);
        // Opened last, after the drain, so that the second connection starts on a filled table.
        raw = SQLiteDatabase::open(path);
    }
};

Fixture &fixture() {
    // Constructed on the first call, which the benchmarks make ahead of their timed loops, so
    // filling the table stays out of the measurements.
    static Fixture f;
    return f;
}

const char *prefixFor(int64_t length) {
    // Of the 50,000 Latin names about 1 in 26 begins with "z", some 1,900, but only about 1 in
    // 17,576 with "zha", some 3: one long answer and one nearly empty. Any length other than 1
    // gets "zha", so a new Arg needs its own case.
    return length == 1 ? "z" : "zha";
}

void BM_PrefixQuery(benchmark::State &state) {
    Fixture &f = fixture();
    const QString text = QString::fromLatin1(prefixFor(state.range(0)));
    size_t rows = 0;
    for (auto _ : state) {
        auto results = f.db->resultsForPartialText(text, 1);
        // Reported beside the time, so that a query that found nothing is not mistaken for a fast
        // one. A null result counts as 0 rows.
        rows = results ? results->size() : 0;
        benchmark::DoNotOptimize(results);
    }
    state.counters["rows"] = double(rows);
}

void runStatement(benchmark::State &state, const QString &sql) {
    Fixture &f = fixture();
    const QString pattern = QString::fromLatin1(prefixFor(state.range(0))) + QLatin1Char('%');
    size_t rows = 0;
    for (auto _ : state) {
        auto result = f.raw->executeQuery(sql, {pattern, pattern, pattern});
        rows = result ? result->size() : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["rows"] = double(rows);
}

void BM_IndexedStatement(benchmark::State &state) {
    runStatement(state, kIndexedSQL);
}
void BM_FullScanStatement(benchmark::State &state) {
    runStatement(state, kScanSQL);
}

BENCHMARK(BM_PrefixQuery)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_IndexedStatement)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_FullScanStatement)
    ->Arg(1)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

using benchsupport::MedianReporter;

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nmedian over %d names (target: the prefix query well under 16 ms)\n", kNames);
    for (int length : {1, 3}) {
        // Benchmark names end in their argument, as in "BM_PrefixQuery/3", so the lengths in this
        // loop have to match the registered Args.
        const std::string arg = "/" + std::to_string(length);
        const double query = reporter.median("BM_PrefixQuery" + arg),
                     indexed = reporter.median("BM_IndexedStatement" + arg),
                     scan = reporter.median("BM_FullScanStatement" + arg);
        // A negative median stands for a length without a result, whose line is left out.
        if (query < 0) continue;
        std::printf("  %d character%s: prefix query %.3f ms (statement %.3f ms), full scan %.3f ms, scan / "
                    "indexed %.1fx\n",
                    length, length == 1 ? " " : "s", query, indexed, scan,
                    indexed > 0 ? scan / indexed : 0.0);
    }
    // Work still in flight ends before the statics go, as the program does.
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
