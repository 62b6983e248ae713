#include "Dispatch.h"
#include "PlatformSelection.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv) {
    // Windows are placed by the program, which Wayland does not allow: prefer X11.
    toolkit::PlatformSelection::preferXcb();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pliro");
    QLabel label("Pliro");
    label.resize(320, 120);
    label.setAlignment(Qt::AlignCenter);
    int code = 0;
    if (!app.arguments().contains("--smoke")) {
        label.show();
        code = app.exec();
    }
    // Background work ends before the application object and the statics go.
    foundation::dispatch::shutdown();
    return code;
}
