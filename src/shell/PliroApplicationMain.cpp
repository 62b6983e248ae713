#include "PliroApplicationMain.h"

#include "Dispatch.h"
#include "ImageCache.h"
#include "Log.h"
#include "PMAppVersionManager.h"
#include "PUIVideoPlayerController.h"
#include "PliroCrashReporter.h"
#include "PliroDesktopEntry.h"
#include "PliroFileManager.h"
#include "PliroForMacApp.h"
#include "PliroForMacAppDelegate.h"
#include "PliroInstanceChannel.h"
#include "PliroTerminationSignals.h"
#include "PliroTestDriver.h"
#include "PrivateFiles.h"

#include <QApplication>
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

// Folders and files made before the program kept them private become so: the
// folders at once (which closes them to others), what they hold in the background.
void restrictOwnFolders() {
    QStringList folders = PliroFileManager::ownFolders();
    folders << pictures::ImageCache::defaultRootFolder();
    for (const QString &folder : folders)
        if (QFileInfo(folder).isDir()) foundation::PrivateFiles::makeFolder(folder);
    foundation::dispatch::globalAsync([folders] {
        for (const QString &folder : folders)
            foundation::PrivateFiles::restrictTree(folder);
    });
}
} // namespace

std::optional<int> pliroStart(QApplication &app, const QStringList &arguments) {
#if defined(__GLIBC__)
    // Each worker thread would otherwise get an arena of its own (up to eight per
    // core), each holding its freed pages: the workers share one besides the main
    // thread's.
    mallopt(M_ARENA_MAX, 2);
#endif
    const bool relaunched = arguments.contains(PliroForMacApp::kRelaunchedArgument);
    auto *channel = new PliroInstanceChannel();
    // A relaunched instance waits for the old one to let go.
    if (!channel->tryTakeInstance(relaunched ? 10000 : 0)) {
        QString error;
        const int code = PliroInstanceChannel::handOver(
            channel->socketPath(), PliroInstanceChannel::recordsForArguments(arguments.mid(1)), &error);
        if (code != 0) std::fprintf(stderr, "pliro: %s\n", qPrintable(error));
        delete channel;
        return code;
    }
    channel->listen();
    gChannel = channel;
    restrictOwnFolders();
    // Tests that run the program in its own process drive it (and its clock) from outside.
    PliroTestDriver::startIfRequested();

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

    PliroTerminationSignals::install([](int) {
        if (auto *a = PliroForMacApp::current()) a->terminate();
    });
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager &) {
        if (auto *a = PliroForMacApp::current()) a->terminate();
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
    if (gApp) (*gApp)->launchNewInstanceIfRequested();
    if (gChannel) {
        gChannel->closeServer();
        gChannel->releaseInstance();
    }
    return exitCode;
}
