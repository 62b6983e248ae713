// The program's own start (as src/app/main.cpp), reporting its first window.
//
// STARTUP_PROBE_WAIT_FOR_ROWS=N: report instead once the main window shows N
// columns whose screens have drawn every visible row (the restored start).
// STARTUP_PROBE_SET_UP="uid:token:name;…": write the stored files of a restored
// start (those accounts, and column screens for them) and end, without starting
// the program. STARTUP_PROBE_SCREENSHOT=FILE saves the reported window as PNG.
// STARTUP_PROBE_TRACE=1 prints to stderr the start's steps (process start from the
// benchmark's STARTUP_PROBE_T0, main, first window and paint) and when each column
// gets data and is drawn.

#include "Dispatch.h"
#include "KQStatusCell.h"
#include "KQStatusStreamViewController.h"
#include "PMColumnFile.h"
#include "PMColumnViewController.h"
#include "PMGenerateTokenCipherKey.h"
#include "PMRootViewController.h"
#include "PMScreenMakers.h"
#include "PUITableViewCellContentView.h"
#include "PlatformSelection.h"
#include "Pliro.h"
#include "PliroAccount.h"
#include "PliroApplicationMain.h"
#include "PliroCryptographer.h"
#include "PliroForMacAppDelegate.h"
#include "PliroMac2Window.h"
#include "PliroUser.h"
#include "ServiceSettings.h"
#include "StartupProbe.h"
#include "UserDefaults.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <ctime>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// STARTUP_PROBE_TRACE: a line on stderr per step, in ms since the benchmark
// started the process (STARTUP_PROBE_T0, CLOCK_MONOTONIC ns), else since main.
long long monotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}
void ptrace(const char *what) {
    static const bool on = std::getenv("STARTUP_PROBE_TRACE") != nullptr;
    static const long long start = [] {
        const char *t0 = std::getenv("STARTUP_PROBE_T0");
        return t0 ? std::atoll(t0) : monotonicNs();
    }();
    if (on) std::fprintf(stderr, "trace %7.1f ms: %s\n", double(monotonicNs() - start) / 1e6, what);
}

// The first window's appearance and the first paint, for the trace.
class PaintTracer : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!shown_ && event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            shown_ = true;
            ptrace("first window shown");
        } else if (!painted_ && event->type() == QEvent::Paint) {
            painted_ = true;
            ptrace("first paint");
        }
        return false;
    }

private:
    bool shown_ = false, painted_ = false;
};

// Status rows on screen, each with its drawing (the loading row does not count).
bool visibleRowsDrawn(KQStatusStreamViewController &screen) {
    auto table = screen.tableView();
    if (!table || !screen.statusStream() || !screen.statusStream()->hasData()) return false;
    size_t rows = 0;
    for (const auto &c : table->visibleCells()) {
        auto cell = std::dynamic_pointer_cast<KQStatusCell>(c);
        if (!cell) continue;
        if (!cell->contentView()->layer().contents()) return false;
        ++rows;
    }
    return rows > 0;
}

bool restoredAndDrawn(size_t columns) {
    static std::vector<int> traced;
    auto *delegate = PliroForMacAppDelegate::currentDelegate();
    if (!delegate || !delegate->window() || !delegate->window()->isVisible()) return false;
    auto root = delegate->rootViewController();
    if (!root || root->columns().size() < columns) return false;
    bool all = true;
    int i = 0;
    traced.resize(root->columns().size());
    for (const auto &column : root->columns()) {
        auto screen = std::dynamic_pointer_cast<KQStatusStreamViewController>(column->rootViewController());
        const bool hasData = screen && screen->statusStream() && screen->statusStream()->hasData();
        const bool ok = screen && visibleRowsDrawn(*screen);
        const int state = ok ? 2 : hasData ? 1 : 0;
        if (std::getenv("STARTUP_PROBE_TRACE") && state != traced[i]) {
            traced[i] = state;
            char line[64];
            std::snprintf(line, sizeof line, "column %d %s", i, state == 2 ? "drawn" : "has data");
            ptrace(line);
        }
        if (!ok) all = false;
        ++i;
    }
    return all;
}

// The launch's first steps (keychain name, token key), the accounts as a
// sign-in adds them, and the screens of the columns from the second on.
int setUp(const QString &spec) {
    Pliro::setGlobalKeychainService(foundation::ServiceSettings::current()->bundleIdentifier());
    PliroCryptographer::sharedCryptographer().setKeyGeneration(PMGenerateTokenCipherKey);
    std::vector<std::shared_ptr<PliroAccount>> accounts;
    for (const QString &entry : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        if (parts.size() != 3) return 2;
        const uint64_t uid = parts[0].toULongLong();
        auto account = std::make_shared<PliroAccount>()->initWithUserID(uid, parts[1]);
        auto user = std::make_shared<PliroUser>();
        user->setUserID(uid);
        user->setScreenName(parts[2]);
        account->setUser(user);
        Pliro::sharedPliro()->addAccountPostsNotification(account, false);
        accounts.push_back(account);
    }
    if (accounts.size() < 3) return 2;
    // The first column is the first account's timeline (the side bar's choice).
    const std::pair<int, size_t> extra[] = {{0, 1}, {0, 2}, {1, 0}, {2, 0}, {1, 1}};
    std::vector<std::shared_ptr<PUIViewController>> screens;
    for (const auto &[row, account] : extra)
        if (auto screen = PMScreenMakers::makeRow(row, accounts[account])) screens.push_back(screen);
    const bool written = PMColumnFile::write(PMColumnFile::defaultPath(), screens);
    Pliro::sharedPliro()->shutdown();
    foundation::UserDefaults::standard().synchronize();
    return written && screens.size() == std::size(extra) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    ptrace("main");
    toolkit::PlatformSelection::preferXcb();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pliro");
    QGuiApplication::setDesktopFileName("pliro");
    ptrace("QApplication made");
    PaintTracer paintTracer;
    if (std::getenv("STARTUP_PROBE_TRACE")) app.installEventFilter(&paintTracer);
    if (const char *spec = std::getenv("STARTUP_PROBE_SET_UP")) {
        const int code = setUp(QString::fromUtf8(spec));
        foundation::dispatch::shutdown();
        return code;
    }
    startupprobe::FirstWindowReporter reporter;
    QTimer poll;
    const char *waitForRows = std::getenv("STARTUP_PROBE_WAIT_FOR_ROWS");
    const size_t columns = waitForRows ? size_t(std::max(0, std::atoi(waitForRows))) : 0;
    if (columns > 0) {
        poll.setTimerType(Qt::PreciseTimer);
        QObject::connect(&poll, &QTimer::timeout, &app, [&poll, columns] {
            if (!restoredAndDrawn(columns)) return;
            poll.stop();
            startupprobe::report();
            // For a look at what was counted as drawn.
            if (const char *png = std::getenv("STARTUP_PROBE_SCREENSHOT"))
                PliroForMacAppDelegate::currentDelegate()->window()->widget()->grab().save(
                    QString::fromLocal8Bit(png));
        });
        poll.start(5);
        // Nothing restored in time: end without a report, naming the columns that lack rows.
        QTimer::singleShot(30000, &app, [] {
            if (auto *d = PliroForMacAppDelegate::currentDelegate(); d && d->rootViewController()) {
                int i = 0;
                for (const auto &column : d->rootViewController()->columns()) {
                    auto s =
                        std::dynamic_pointer_cast<KQStatusStreamViewController>(column->rootViewController());
                    if (!s || !visibleRowsDrawn(*s))
                        std::fprintf(stderr, "startup probe: column %d has no rows\n", i);
                    ++i;
                }
            }
            QCoreApplication::quit();
        });
    } else {
        app.installEventFilter(&reporter);
    }
    if (const auto handedOver = pliroStart(app, app.arguments())) return *handedOver;
    ptrace("launch queued");
    const int code = app.exec();
    foundation::dispatch::shutdown();
    return pliroFinish(code);
}
