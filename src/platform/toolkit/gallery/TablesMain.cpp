// The gallery's tables page in a window of its own: a search field over a
// scrolling table of attributed text. With --screenshot FILE it renders the
// window (editors included) into a PNG file and exits.

#include "Dispatch.h"
#include "GalleryTablePage.h"
#include "Window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSaveFile>

#include <cstdio>
#include <cstdlib>

using namespace toolkit;
using foundation::Rect;

int main(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "--screenshot") setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // Background drawing ends before the application object and the statics go.
    struct EndBackgroundWork {
        ~EndBackgroundWork() { foundation::dispatch::shutdown(); }
    } endBackgroundWork;
    QApplication::setApplicationName(QStringLiteral("toolkit-gallery-tables"));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption shot(QStringLiteral("screenshot"),
                            QStringLiteral("Render the window into a PNG file."), QStringLiteral("file"));
    parser.addOption(shot);
    parser.process(app);

    auto window = Window::create(Rect(240, 200, 420, 360));
    window->setTitle(QStringLiteral("Toolkit gallery: tables and text"));
    window->makeKeyAndOrderFront();
    auto root = window->rootView();
    auto page = gallery::makeTablePage(root->bounds());
    page->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    root->addSubview(page);
    if (parser.isSet(shot)) {
        window->hostView()->prepareForComposition();
        QApplication::processEvents();
        const QImage img = window->hostView()->grab().toImage();
        QSaveFile out(parser.value(shot));
        if (!out.open(QIODevice::WriteOnly) || !img.save(&out, "PNG") || !out.commit()) {
            std::fprintf(stderr, "toolkit-gallery-tables: cannot write %s\n", qPrintable(parser.value(shot)));
            return 1;
        }
        return 0;
    }
    return app.exec();
}
