#include "Dispatch.h"
#include "PlatformSelection.h"
#include "PliroApplicationMain.h"

#include <QApplication>

int main(int argc, char **argv) {
    // Windows are placed by the program, which Wayland does not allow: prefer X11.
    toolkit::PlatformSelection::preferXcb();
    // QtWebEngine (the off-screen pages of video links) needs this before the application object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pliro");
    QGuiApplication::setDesktopFileName("pliro");
    if (const auto handedOver = pliroStart(app, app.arguments())) return *handedOver;
    const int code = app.exec();
    // Background work ends before the application object and the statics go.
    foundation::dispatch::shutdown();
    return pliroFinish(code);
}
