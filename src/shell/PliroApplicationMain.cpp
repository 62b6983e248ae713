#include "PliroApplicationMain.h"

#include "Dispatch.h"
#include "Log.h"
#include "PMAppVersionManager.h"
#include "PUIVideoPlayerController.h"
#include "PliroCrashReporter.h"
#include "PliroDesktopEntry.h"
#include "PliroFileManager.h"
#include "PliroForMacApp.h"
#include "PliroForMacAppDelegate.h"
#include "PliroInstanceChannel.h"
#include "PliroSystemVersion.h"
#include "PliroTerminationSignals.h"
#include "PrivateFiles.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// Both live until the process ends: windows, timers and queued work may reach
// them during the last turns of the event loop and at exit.
PliroInstanceChannel *gChannel = nullptr;
std::shared_ptr<PliroForMacApp> *gApp = nullptr;

constexpr double kDesktopEntryDelay = 3.0;
// How long a start waits for an instance that is ending (it closed its socket
// first) before giving up.
constexpr int kEndingInstanceWaitMs = 30000;
constexpr int kLockPollMs = 200;

// Takes the instance (no value), or hands the arguments to the running one and
// answers the exit code. A holder that cannot be reached or does not answer is
// taken for one on its way out (it closes its socket first): the start waits for
// its lock and takes over, or reaches whoever took it meanwhile. A relaunched
// instance tries the lock first: the old one is ending.
std::optional<int> takeInstanceOrHandOver(PliroInstanceChannel &channel, const QStringList &arguments,
                                          bool relaunched) {
    if (channel.tryTakeInstance(relaunched ? kLockPollMs : 0)) return std::nullopt;
    const QStringList records = PliroInstanceChannel::recordsForArguments(arguments.mid(1));
    QDeadlineTimer deadline(kEndingInstanceWaitMs);
    QString error;
    do {
        if (PliroInstanceChannel::handOver(channel.socketPath(), records, &error) == 0) return 0;
        if (channel.tryTakeInstance(kLockPollMs)) return std::nullopt;
    } while (!deadline.hasExpired());
    std::fprintf(stderr, "pliro: %s\n", qPrintable(error));
    return 1;
}

// Folders and files made before the program kept them private become so: the
// folders at once (which closes them to others), what they hold in the background.
// Only the program's own folders: the picture cache lives inside its cache folder.
void restrictOwnFolders() {
    const QStringList folders = PliroFileManager::ownFolders();
    for (const QString &folder : folders)
        if (QFileInfo(folder).isDir()) foundation::PrivateFiles::makeFolder(folder);
    foundation::dispatch::globalAsync([folders] {
        for (const QString &folder : folders)
            foundation::PrivateFiles::restrictTree(folder);
    });
}
} // namespace

std::optional<int> pliroStart(QApplication &app, const QStringList &arguments,
                              const std::function<void()> &atStart) {
#if defined(__GLIBC__)
    // Each worker thread would otherwise get an arena of its own (up to eight per
    // core), each holding its freed pages: the workers share one besides the main
    // thread's.
    mallopt(M_ARENA_MAX, 2);
#endif
    PliroSystemVersion::captureAtStart();
    const bool relaunched = arguments.contains(PliroForMacApp::kRelaunchedArgument);
    auto *channel = new PliroInstanceChannel();
    if (const auto handedOver = takeInstanceOrHandOver(*channel, arguments, relaunched)) {
        delete channel;
        return handedOver;
    }
    channel->listen();
    gChannel = channel;
    restrictOwnFolders();
    if (atStart) atStart();

    QGuiApplication::setQuitOnLastWindowClosed(false);
    gApp = new std::shared_ptr<PliroForMacApp>(std::make_shared<PliroForMacApp>());
    PliroForMacApp *shell = gApp->get();
    PliroForMacApp::setCurrent(shell);
    shell->setInstanceChannel(channel);
    auto &delegate = shell->delegate();
    // Only the instance holder: a second start must not take the running one's file.
    delegate.crashReporter()->install(QString::number(PMAppVersionManager::currentBuild()));
    PUIApplicationDelegate::setCurrentDelegate(&delegate);
    // A click on a video link in status text resolves and plays it.
    PUIVideoPlayerController::installAsVideoHook();

    QStringList urls;
    for (const QString &argument : arguments.mid(1))
        if (argument.startsWith(QStringLiteral("pliromac:"), Qt::CaseInsensitive)) urls << argument;
    delegate.applicationWillFinishLaunching(urls);
    channel->setReceiver([](const QStringList &records) {
        if (auto *d = PliroForMacAppDelegate::currentDelegate()) d->handleInstanceRecords(records);
    });

    // Nobody can answer a question when the session ends or a signal comes: the
    // state is saved as at any end, and edited compositions are let go.
    PliroTerminationSignals::install([](int) {
        if (auto *a = PliroForMacApp::current()) a->terminateImmediately();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager &) {
        if (auto *a = PliroForMacApp::current()) a->terminateImmediately();
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [] {
        if (auto *d = PliroForMacAppDelegate::currentDelegate()) d->applicationWillTerminate();
    });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &app, [](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) return;
        if (auto *d = PliroForMacAppDelegate::currentDelegate()) d->applicationDidBecomeActive();
    });
    QTimer::singleShot(0, &app, [] {
        if (auto *d = PliroForMacAppDelegate::currentDelegate()) d->applicationDidFinishLaunching();
        // The desktop tools are shell scripts that start a dozen processes: they
        // wait until the first windows are drawn instead of competing with them.
        foundation::dispatch::after(
            kDesktopEntryDelay, [] { PliroDesktopEntry::install(QCoreApplication::applicationFilePath()); });
    });
    return std::nullopt;
}

int pliroFinish(int exitCode) {
    // Normally started already by the relaunch itself.
    if (gApp) (*gApp)->launchNewInstanceIfRequested();
    if (gChannel) {
        gChannel->closeServer();
        gChannel->releaseInstance();
    }
    return exitCode;
}
