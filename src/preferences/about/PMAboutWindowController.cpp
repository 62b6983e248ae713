#include "PMAboutWindowController.h"

#include "LocalizedStrings.h"

PMAboutWindowController::PMAboutWindowController() : window_(std::make_unique<QWidget>()) {
    window_->setObjectName(QStringLiteral("PMAboutWindowController"));
    window_->setWindowTitle(foundation::localized("About Pliro"));
    window_->resize(360, 240);
}

void PMAboutWindowController::showWindow() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}
