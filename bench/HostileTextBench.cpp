// A user whose every text is 1,000,000 characters (the screen name one 64 KB
// line), shown in the profile tab of a 360 × 560 window: from setting the user
// to the first composed frame, on the main thread, beside the same tab for a
// user of ordinary texts (a 140-character bio). The profile is the slowest of
// the places that show such a user (its rows wrap the bounded texts); the bound
// should make it cost a small multiple of an ordinary profile, not seconds.
//
// Prints both figures and the ratio (target <= 4).

#include "Dispatch.h"
#include "HostView.h"
#include "KQUserProfileViewController.h"
#include "MedianReporter.h"
#include "PliroUser.h"
#include "Window.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

QString hostileText(QChar tag) {
    QString line(79, tag);
    for (int i = 7; i < line.size(); i += 8)
        line[i] = u' ';
    line += u'\n';
    QString out;
    out.reserve(1'000'000);
    while (out.size() + line.size() <= 1'000'000)
        out += line;
    return out.leftJustified(1'000'000, tag);
}

std::shared_ptr<PliroUser> user(bool hostile) {
    auto u = std::make_shared<PliroUser>();
    u->setUserID(42);
    u->setVerifiedType(0);
    if (hostile) {
        QString name = QStringLiteral("hostile");
        while (name.size() < 65'536)
            name += QStringLiteral("_hostile");
        u->setScreenName(name.left(65'536));
        u->setName(hostileText(u'n'));
        u->setDescription(hostileText(u'd'));
        u->setLocation(hostileText(u'l'));
        u->setRemark(hostileText(u'r'));
        u->setVerifiedReason(hostileText(u'v'));
    } else {
        u->setScreenName(QStringLiteral("ordinary_user"));
        u->setName(QStringLiteral("Ordinary User"));
        u->setDescription(QString(QStringLiteral("A bio of words, ")).repeated(9).left(140));
        u->setLocation(QStringLiteral("北京 海淀区"));
        u->setRemark(QStringLiteral("met at the conference"));
        u->setVerifiedReason(QStringLiteral("Author of a few things"));
    }
    return u;
}

// Setting the user, the layout and the first frame of the tab.
void openProfile(benchmark::State &state, bool hostile) {
    auto window = toolkit::Window::create(foundation::Rect(0, 0, 360, 560));
    window->makeKeyAndOrderFront();
    const auto shown = user(hostile);
    for (auto _ : state) {
        auto profile = std::make_shared<KQUserProfileViewController>();
        profile->setInitialBounds(window->rootView()->bounds());
        window->rootView()->addSubview(profile->view());
        profile->setUser(shown);
        window->hostView()->prepareForComposition();
        benchmark::DoNotOptimize(window->hostView()->renderImage(1.0));
        state.PauseTiming();
        profile->view()->removeFromSuperview();
        profile.reset();
        foundation::dispatch::drainForTests(0);
        state.ResumeTiming();
    }
    window->close();
}

void BM_PlainProfile(benchmark::State &state) {
    openProfile(state, false);
}
void BM_HostileProfile(benchmark::State &state) {
    openProfile(state, true);
}

BENCHMARK(BM_PlainProfile)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileProfile)
    ->Iterations(20)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchsupport::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.median("BM_PlainProfile/"), hostile = reporter.median("BM_HostileProfile/");
    if (plain > 0)
        std::printf("\nprofile tab to its first frame: ordinary user %.2f ms, texts of 1,000,000 characters "
                    "%.2f ms, ratio %.2f (target <= 4; a frame is 16.7 ms)\n",
                    plain, hostile, hostile / plain);
    foundation::dispatch::shutdown();
    benchmark::Shutdown();
    return 0;
}
