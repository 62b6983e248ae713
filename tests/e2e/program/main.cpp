// The program as src/app/main.cpp starts it, with the test driver hooked in
// once the instance is taken: the end-to-end tests run this one.

#include "Dispatch.h"
#include "PlatformSelection.h"
#include "PliroApplicationMain.h"
#include "PliroTestDriver.h"

#include <QApplication>

int main(int argc, char **argv) {
    toolkit::PlatformSelection::preferXcb();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pliro");
    QGuiApplication::setDesktopFileName("pliro");
    if (const auto handedOver = pliroStart(app, app.arguments(), [] { PliroTestDriver::startIfRequested(); }))
        return *handedOver;
    const int code = app.exec();
    foundation::dispatch::shutdown();
    return pliroFinish(code);
}
