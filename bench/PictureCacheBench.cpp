// 500 requests for 50 distinct avatars against the local stand-in: the number
// of downloads (one per avatar), the median time from request to styled
// picture with a cold and a warm cache, and the decodes that ran on the main
// thread (none: decoding happens on the downloader's and the cache's threads).

#include "Dispatch.h"
#include "ImageDecoder.h"
#include "KQWebImageManager.h"
#include "PUIImageStyles.h"
#include "Server.h"
#include "WebImageAdditions.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kRequests = 500;
constexpr int kAvatars = 50;

class BenchManager : public KQWebImageManager {
public:
    static inline pictures::ImageCacheRef nextCache;
    static inline pictures::ImageDownloaderRef nextDownloader;
    pictures::ImageCacheRef createCache() override { return nextCache; }
    pictures::ImageDownloaderRef createDownloader() override { return nextDownloader; }
};

struct Run {
    double medianMs = 0;
    double totalMs = 0;
    int failures = 0;
};

// Runs every request from the main thread and waits for all styled pictures.
Run requestAll(const KQWebImageManagerRef &manager, const std::vector<QUrl> &urls) {
    std::vector<double> latency(urls.size(), -1);
    int done = 0, failures = 0;
    QElapsedTimer clock;
    clock.start();
    const QString key = QString::fromLatin1(PUIImageStyles::kAvatarStyleKey);
    for (size_t i = 0; i < urls.size(); ++i) {
        const qint64 started = clock.nsecsElapsed();
        manager->downloadWithURL(urls[i], KQWebImageRetryFailed, nullptr,
                                 WebImageAdditions::avatarStyler(1.0), key,
                                 [&, i, started](const QImage &image, const foundation::ErrorRef &,
                                                 pictures::CacheType, bool finished) {
                                     if (!finished) return;
                                     latency[i] = (clock.nsecsElapsed() - started) / 1e6;
                                     if (image.isNull()) ++failures;
                                     ++done;
                                 });
    }
    while (done < int(urls.size()) && clock.elapsed() < 60000) {
        foundation::dispatch::drainForTests(0.01);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    Run run;
    run.totalMs = clock.nsecsElapsed() / 1e6;
    run.failures = failures + int(urls.size()) - done;
    std::sort(latency.begin(), latency.end());
    run.medianMs = latency[latency.size() / 2];
    return run;
}

sandbox::Server *gServer = nullptr;

void BM_AvatarRequests(benchmark::State &state) {
    std::vector<QUrl> urls;
    std::vector<std::string> avatars;
    gServer->inspect([&](const sandbox::Store &store) {
        for (const auto &[path, picture] : store.pictures)
            if (path.rfind("/pictures/avatar/", 0) == 0) avatars.push_back(path);
    });
    for (int i = 0; i < kRequests; ++i) {
        const int avatar = i % kAvatars;
        // Distinct URLs over the seeded avatars: the query makes each its own picture.
        urls.emplace_back(QString::fromStdString(gServer->baseUrl() + avatars[avatar % avatars.size()] +
                                                 "?n=" + std::to_string(avatar)));
    }

    for (auto _ : state) {
        QTemporaryDir folder;
        gServer->clearRequests();
        BenchManager::nextCache = std::make_shared<pictures::ImageCache>("bench", folder.path());
        BenchManager::nextDownloader = std::make_shared<pictures::ImageDownloader>();
        auto manager = KQWebImageManager::create<BenchManager>();
        const uint64_t mainDecodesBefore = pictures::ImageDecoder::mainThreadDecodeCount();

        const Run cold = requestAll(manager, urls);
        const size_t downloads = gServer->requestsTo("").size();
        const Run warm = requestAll(manager, urls);
        // The styled copies of the cold run are stored once their styling task ends.
        foundation::dispatch::drainForTests();
        manager->imageCache()->waitForDiskWork();
        manager->imageCache()->clearMemory();
        const Run disk = requestAll(manager, urls);
        const uint64_t mainDecodes = pictures::ImageDecoder::mainThreadDecodeCount() - mainDecodesBefore;

        state.counters["downloads"] = double(downloads);
        state.counters["cold_median_ms"] = cold.medianMs;
        state.counters["warm_median_ms"] = warm.medianMs;
        state.counters["disk_median_ms"] = disk.medianMs;
        state.counters["main_thread_decodes"] = double(mainDecodes);
        state.counters["failures"] = double(cold.failures + warm.failures + disk.failures);
        std::printf("%d requests, %d avatars: %zu downloads; median request to styled picture: cold %.2f ms, "
                    "warm (memory) %.4f ms, warm (disk) %.2f ms; decodes on the main thread: %llu%s\n",
                    kRequests, kAvatars, downloads, cold.medianMs, warm.medianMs, disk.medianMs,
                    static_cast<unsigned long long>(mainDecodes),
                    downloads == size_t(kAvatars) && mainDecodes == 0 ? "" : "  (UNEXPECTED)");
        BenchManager::nextCache = nullptr;
        BenchManager::nextDownloader = nullptr;
    }
}
BENCHMARK(BM_AvatarRequests)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    // Keep every file of the run in a private folder, away from the user's caches.
    QTemporaryDir home;
    setenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8().constData(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    sandbox::Server server;
    if (!server.start()) {
        std::fprintf(stderr, "stand-in did not start: %s\n", server.lastError().c_str());
        return 1;
    }
    gServer = &server;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Work still in flight ends before the statics go, as the program does.
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    gServer = nullptr;
    return 0;
}
