// Time from starting the program to its first window (the sign-in window, no
// account) and the resident memory then, beside a minimal Qt Widgets program
// that shows one empty window, both started the same way (offscreen, fresh
// folders each start). The two start in turn, program then baseline, and each
// pair gives one ratio: a pair shares the machine's load of its moment, so the
// median of the pairs' ratios says the same from one run to the next where two
// blocks of starts minutes apart do not. Targets: time <= 2x, memory <= 1.5x.
//
// Then the restored start against the stand-in: three accounts and six columns
// in the main window (satellite windows are not saved, so a start brings none
// back), from the stored files a first run of the program left, to the moment
// every column has drawn its visible rows. Goals: <= 1 s and <= 150 MB.

#include "Dispatch.h"
#include "MedianReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#ifdef STARTUP_WITH_SANDBOX
#include "Server.h"
#endif

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, std::vector<double>> gResidentKiB;

// The restored start: the stand-in's settings file, the folders a first run
// left behind (copied for every start) and the number of columns to wait for.
struct Restored {
    QString settingsFile;
    QString templateRoot;
    int columns = 0;
};
Restored gRestored;

bool copyTree(const QString &from, const QString &to) {
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target)) return false;
        } else if (!QFile::copy(path, target)) {
            return false;
        }
    }
    return true;
}

// The program's folders under `root`, made when missing.
QProcessEnvironment environmentFor(const QString &root) {
    auto env = QProcessEnvironment::systemEnvironment();
    const QDir dir(root);
    for (const char *sub : {"config", "cache", "data", "home", "runtime"})
        QDir().mkpath(dir.filePath(sub));
    QFile::setPermissions(dir.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_CACHE_HOME", dir.filePath("cache"));
    env.insert("XDG_DATA_HOME", dir.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    env.insert("HOME", dir.filePath("home"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("PLIRO_SETTINGS");
    env.remove("STARTUP_PROBE_SET_UP");
    env.remove("STARTUP_PROBE_WAIT_FOR_ROWS");
    return env;
}

// One start: answers the seconds to the "shown" line, or a negative value.
double startOnce(const QString &program, const std::string &name, bool restored = false) {
    QTemporaryDir root;
    if (restored && !copyTree(gRestored.templateRoot, root.path())) return -1;
    auto env = environmentFor(root.path());
    if (restored) {
        env.insert("PLIRO_SETTINGS", gRestored.settingsFile);
        env.insert("STARTUP_PROBE_WAIT_FOR_ROWS", QString::number(gRestored.columns));
    }
    QProcess process;
    process.setProcessEnvironment(env);
    // A traced start shows its trace.
    process.setProcessChannelMode(env.contains("STARTUP_PROBE_TRACE") ? QProcess::ForwardedErrorChannel
                                                                      : QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    {
        timespec t0;
        clock_gettime(CLOCK_MONOTONIC, &t0);
        env.insert("STARTUP_PROBE_T0", QString::number(qint64(t0.tv_sec) * 1000000000 + t0.tv_nsec));
        process.setProcessEnvironment(env);
    }
    process.start(program, {});
    QByteArray out;
    double seconds = -1;
    while (process.waitForReadyRead(40000)) {
        out += process.readAllStandardOutput();
        if (out.contains('\n')) {
            seconds = double(clock.nsecsElapsed()) / 1e9;
            break;
        }
    }
    process.waitForFinished(30000);
    out += process.readAllStandardOutput();
    long kib = 0;
    if (std::sscanf(out.constData(), "shown %ld", &kib) == 1)
        gResidentKiB[name].push_back(double(kib));
    else
        seconds = -1;
    return seconds;
}

void runStarts(benchmark::State &state, const QString &program, const std::string &name,
               bool restored = false) {
    for (auto _ : state) {
        const double seconds = startOnce(program, name, restored);
        if (seconds < 0) {
            state.SkipWithError("the program showed no window");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

// Ratios of the pairs: time and resident memory of the program over the baseline's.
std::vector<double> gTimeRatios, gMemoryRatios;
// The baseline's times in ms, to put the restored start beside.
std::vector<double> gQtMs;

// One pair per iteration: the program, then the minimal Qt program.
void BM_FirstWindowPairs(benchmark::State &state) {
    for (auto _ : state) {
        const size_t before = gResidentKiB["pliro"].size();
        const double pliro = startOnce(STARTUP_PROBE_PLIRO, "pliro");
        const double qt = startOnce(STARTUP_PROBE_QT, "qt");
        if (pliro < 0 || qt < 0) {
            state.SkipWithError("a program showed no window");
            return;
        }
        gTimeRatios.push_back(pliro / qt);
        gQtMs.push_back(qt * 1000);
        const auto &p = gResidentKiB["pliro"], &q = gResidentKiB["qt"];
        if (p.size() > before && q.size() > before) gMemoryRatios.push_back(p.back() / q.back());
        state.SetIterationTime(pliro);
    }
}

void BM_PliroRestoredWindow(benchmark::State &state) {
    if (gRestored.templateRoot.isEmpty()) {
        state.SkipWithError("no restored start without the stand-in");
        return;
    }
    runStarts(state, STARTUP_PROBE_PLIRO, "restored", true);
}

BENCHMARK(BM_FirstWindowPairs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->Repetitions(1);

BENCHMARK(BM_PliroRestoredWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

#ifdef STARTUP_WITH_SANDBOX
// Signs three of the stand-in's users in (the program's own set-up step), then
// lets the program run once over those files and quit, as a person's first run
// does: what it leaves (accounts, columns, defaults) is what every measured
// start copies.
bool prepareRestoredStart(sandbox::Server &server, const QTemporaryDir &work) {
    std::string error;
    gRestored.settingsFile = work.filePath("settings.json");
    if (!server.writeSettings(gRestored.settingsFile.toStdString(), error)) return false;
    QString spec;
    for (const char *name : {"pliro_demo", "Alice_Chen", "BobDev"}) {
        const uint64_t uid = server.userId(name);
        spec += QStringLiteral("%1:%2:%3;")
                    .arg(uid)
                    .arg(QString::fromStdString(server.issueToken(uid)), QString::fromUtf8(name));
    }
    const QString templateRoot = work.filePath("template");
    QDir().mkpath(templateRoot);
    const auto run = [&](bool setUp) {
        auto env = environmentFor(templateRoot);
        env.insert("PLIRO_SETTINGS", gRestored.settingsFile);
        if (setUp)
            env.insert("STARTUP_PROBE_SET_UP", spec);
        else
            env.insert("STARTUP_PROBE_WAIT_FOR_ROWS", "6");
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(STARTUP_PROBE_PLIRO, {});
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return false;
        }
        const QByteArray out = process.readAllStandardOutput();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
               (setUp || out.startsWith("shown "));
    };
    if (!run(true) || !run(false)) return false;
    // The instance lock and socket belong to that run only.
    QDir(templateRoot + "/runtime").removeRecursively();
    gRestored.templateRoot = templateRoot;
    gRestored.columns = 6;
    return true;
}
#endif

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
#ifdef STARTUP_WITH_SANDBOX
    sandbox::Server server;
    QTemporaryDir work;
    if (!server.start() || !prepareRestoredStart(server, work))
        std::fprintf(stderr, "startup_bench: the restored start could not be prepared\n");
#endif
    benchsupport::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double timeRatio = median(gTimeRatios), memoryRatio = median(gMemoryRatios);
    const double pliroKiB = median(gResidentKiB["pliro"]), qtKiB = median(gResidentKiB["qt"]);
    if (timeRatio > 0)
        std::printf("\nfirst window, median of %zu alternating pairs: ratio %.2f (target <= 2)\n",
                    gTimeRatios.size(), timeRatio);
    if (memoryRatio > 0)
        std::printf(
            "resident memory then: pliro %.0f KiB, minimal Qt program %.0f KiB, median pair ratio %.2f "
            "(target <= 1.5)\n",
            pliroKiB, qtKiB, memoryRatio);
    const double qt = median(gQtMs);
    const double restored = reporter.median("BM_PliroRestoredWindow/"),
                 restoredKiB = median(gResidentKiB["restored"]);
    if (restored > 0 && restoredKiB > 0)
        std::printf(
            "restored main window (3 accounts, 6 columns drawn): %.1f ms (goal <= 1000 ms, %.2f x the "
            "minimal Qt program), resident %.1f MB (goal <= 150 MB, %.2f x)\n",
            restored, qt > 0 ? restored / qt : 0.0, restoredKiB / 1024,
            qtKiB > 0 ? restoredKiB / qtKiB : 0.0);
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
