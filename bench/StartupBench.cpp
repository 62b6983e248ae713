// Time from starting the program to its first window (the sign-in window, no
// account) and the resident memory then, beside a minimal Qt Widgets program
// that shows one empty window, both started the same way in the same run
// (offscreen, fresh folders each start). Targets: time <= 2x, memory <= 1.5x.

#include "Dispatch.h"
#include "MedianReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::vector<double>> gResidentKiB;

// One start: answers the seconds to the "shown" line, or a negative value.
double startOnce(const QString &program, const std::string &name) {
    QTemporaryDir root;
    auto env = QProcessEnvironment::systemEnvironment();
    for (const char *sub : {"config", "cache", "data", "home", "runtime"})
        QDir().mkpath(root.filePath(sub));
    QFile::setPermissions(root.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert("XDG_CONFIG_HOME", root.filePath("config"));
    env.insert("XDG_CACHE_HOME", root.filePath("cache"));
    env.insert("XDG_DATA_HOME", root.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    env.insert("HOME", root.filePath("home"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("PLIRO_SETTINGS");
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(program, {});
    QByteArray out;
    double seconds = -1;
    while (process.waitForReadyRead(30000)) {
        out += process.readAllStandardOutput();
        if (out.contains('\n')) {
            seconds = double(clock.nsecsElapsed()) / 1e9;
            break;
        }
    }
    process.waitForFinished(30000);
    out += process.readAllStandardOutput();
    long kib = 0;
    if (std::sscanf(out.constData(), "shown %ld", &kib) == 1) gResidentKiB[name].push_back(double(kib));
    return seconds;
}

void runStarts(benchmark::State &state, const QString &program, const std::string &name) {
    for (auto _ : state) {
        const double seconds = startOnce(program, name);
        if (seconds < 0) {
            state.SkipWithError("the program showed no window");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_PliroFirstWindow(benchmark::State &state) {
    runStarts(state, STARTUP_PROBE_PLIRO, "pliro");
}
void BM_QtFirstWindow(benchmark::State &state) {
    runStarts(state, STARTUP_PROBE_QT, "qt");
}

BENCHMARK(BM_PliroFirstWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_QtFirstWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchsupport::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto get = [&](const char *name) {
        const auto it = reporter.medians.find(name);
        return it == reporter.medians.end() ? -1.0 : it->second;
    };
    const double pliro = get("BM_PliroFirstWindow/"), qt = get("BM_QtFirstWindow/");
    if (pliro > 0 && qt > 0)
        std::printf("\nfirst window: pliro %.1f ms, minimal Qt program %.1f ms, ratio %.2f (target <= 2)\n",
                    pliro, qt, pliro / qt);
    const double pliroKiB = median(gResidentKiB["pliro"]), qtKiB = median(gResidentKiB["qt"]);
    if (pliroKiB > 0 && qtKiB > 0)
        std::printf(
            "resident memory then: pliro %.0f KiB, minimal Qt program %.0f KiB, ratio %.2f (target <= 1.5)\n",
            pliroKiB, qtKiB, pliroKiB / qtKiB);
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
