// A tool tip of a given text, shown by Qt as it shows the program's, so that the
// desktop test can compare the program's tip with a picture of the expected text.
//   desktop_tip_reference TEXT X Y
// Prints "shown" once the tip is up and runs until it is ended.

#include <QApplication>
#include <QTimer>
#include <QToolTip>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // The same application name as the program's: Qt names tip windows after it.
    QApplication::setApplicationName(QStringLiteral("Pliro"));
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s TEXT X Y\n", argv[0]);
        return 2;
    }
    const QString text = QString::fromUtf8(argv[1]);
    const QPoint at(std::atoi(argv[2]), std::atoi(argv[3]));
    // Shown again while it runs: Qt takes a tip away after a while.
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (!QToolTip::isVisible()) QToolTip::showText(at, text);
    });
    QTimer::singleShot(0, [&] {
        QToolTip::showText(at, text);
        std::puts("shown");
        std::fflush(stdout);
        again.start(200);
    });
    return app.exec();
}
