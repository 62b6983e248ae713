#include "PliroForMacApp.h"

#include "DocumentController.h"
#include "Log.h"
#include "PliroForMacAppDelegate.h"
#include "PliroInstanceChannel.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

const QString PliroForMacApp::kRelaunchedArgument = QStringLiteral("--relaunched");

namespace {
PliroForMacApp *gCurrent = nullptr;
}

PliroForMacApp::PliroForMacApp(std::shared_ptr<PliroForMacAppDelegate> delegate)
    : delegate_(delegate ? std::move(delegate) : std::make_shared<PliroForMacAppDelegate>()) {}

PliroForMacApp::~PliroForMacApp() {
    if (gCurrent == this) gCurrent = nullptr;
}

PliroForMacApp *PliroForMacApp::current() {
    return gCurrent;
}

void PliroForMacApp::setCurrent(PliroForMacApp *app) {
    gCurrent = app;
}

void PliroForMacApp::relaunchAfterDelay(double) {
    if (relaunch_) return;
    relaunch_ = true;
    delegate_->endAllSheets();
    // A start from now on waits for the new instance instead of reaching this one.
    if (channel_) channel_->closeServer();
    launchNewInstanceIfRequested();
    // Without an account no composition can be sent: nothing is asked.
    terminateImmediately();
}

void PliroForMacApp::terminate() {
    if (terminating_ || relaunch_ || reviewing_) return;
    reviewing_ = true;
    toolkit::DocumentController::sharedDocumentController().reviewUnsavedDocuments([](bool mayQuit) {
        auto *app = PliroForMacApp::current();
        if (!app) return;
        app->reviewing_ = false;
        if (mayQuit) app->terminateImmediately();
    });
}

void PliroForMacApp::terminateImmediately() {
    if (terminating_) return;
    terminating_ = true;
    if (channel_) channel_->closeServer();
    // Not quit(): Qt's quit asks every window to close and gives up at the first
    // refusal (a compose window routes its close through the discard question).
    // Outside any event loop (a test driving the object) there is none to leave,
    // and exit() would make every later loop of the thread return at once.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

qint64 PliroForMacApp::launchNewInstanceIfRequested() {
    if (!relaunch_ || relaunched_) return 0;
    relaunched_ = true;
    const QString program =
        relaunchProgram_.isEmpty() ? QCoreApplication::applicationFilePath() : relaunchProgram_;
    qint64 pid = 0;
    if (!QProcess::startDetached(program, {kRelaunchedArgument}, QString(), &pid)) {
        foundation::log(QStringLiteral("the program cannot be started again"));
        return 0;
    }
    relaunchedPid_ = pid;
    return pid;
}
