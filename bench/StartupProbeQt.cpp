// The baseline: a minimal Qt Widgets program showing one empty window.

#include "StartupProbe.h"

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    startupprobe::FirstWindowReporter reporter;
    app.installEventFilter(&reporter);
    QWidget window;
    window.resize(380, 480);
    window.show();
    return app.exec();
}
