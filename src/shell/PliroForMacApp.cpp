#include "PliroForMacApp.h"

#include "Log.h"
#include "PliroForMacAppDelegate.h"
#include "PliroInstanceChannel.h"

#include <QCoreApplication>
#include <QProcess>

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
    if (channel_) channel_->closeServer();
    terminate(); // nothing more when the run is already ending
}

void PliroForMacApp::terminate() {
    if (terminating_) return;
    terminating_ = true;
    QCoreApplication::quit();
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
    return pid;
}
