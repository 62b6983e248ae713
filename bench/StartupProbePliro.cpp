// The program's own start (as src/app/main.cpp), reporting its first window.

#include "Dispatch.h"
#include "PlatformSelection.h"
#include "PliroApplicationMain.h"
#include "StartupProbe.h"

int main(int argc, char **argv) {
    toolkit::PlatformSelection::preferXcb();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pliro");
    QGuiApplication::setDesktopFileName("pliro");
    startupprobe::FirstWindowReporter reporter;
    app.installEventFilter(&reporter);
    if (const auto handedOver = pliroStart(app, app.arguments())) return *handedOver;
    const int code = app.exec();
    foundation::dispatch::shutdown();
    return pliroFinish(code);
}
