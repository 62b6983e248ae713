// The interface layer's gallery: pages of sample rows side by side in one
// window. With --screenshot FILE it waits for the rows drawn in the background,
// renders the window into a PNG file and exits.

#include "Animator.h"
#include "Dispatch.h"
#include "PlatformSelection.h"
#include "UIGalleryCellStylesPage.h"
#include "UIGalleryFieldsPage.h"
#include "UIGalleryListScreenPage.h"
#include "UIGalleryOverlaysPage.h"
#include "UIGalleryStatusTextPage.h"
#include "UIGalleryToolbarPage.h"
#include "Window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using foundation::Rect;

namespace {
constexpr double kPageWidth = 380;
constexpr double kPageHeight = 560;

using PageMaker = std::function<std::shared_ptr<toolkit::View>(const Rect &)>;

// One entry per page, left to right.
const std::vector<PageMaker> &pages() {
    static const std::vector<PageMaker> list = {
        uigallery::makeCellStylesPage,
        uigallery::makeToolbarPage,
        uigallery::makeListScreenPage,
        uigallery::makeFieldsPage,
        uigallery::makeOverlaysPage,
        uigallery::makeStatusTextPage,
    };
    return list;
}
} // namespace

int main(int argc, char **argv) {
    const bool wantsScreenshot = [&] {
        for (int i = 1; i < argc; ++i)
            if (QByteArray(argv[i]) == "--screenshot") return true;
        return false;
    }();
    if (wantsScreenshot)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else
        toolkit::PlatformSelection::preferXcb();
    // A private home: the short links of the sample texts ask the root object for
    // signed-in accounts, which must never be the user's own.
    static QTemporaryDir home;
    for (const char *sub : {"config", "cache", "data"}) {
        QDir().mkpath(home.path() + QLatin1Char('/') + QLatin1String(sub));
        setenv((QByteArray("XDG_") + QByteArray(sub).toUpper() + "_HOME").constData(),
               (home.path() + QLatin1Char('/') + QLatin1String(sub)).toUtf8().constData(), 1);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ui-gallery"));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption shot(QStringLiteral("screenshot"),
                            QStringLiteral("Render the window into a PNG file."), QStringLiteral("file"));
    parser.addOption(shot);
    parser.process(app);

    const double width = kPageWidth * double(pages().size()) + double(pages().size() - 1);
    auto window = toolkit::Window::create(Rect(160, 160, width, kPageHeight));
    window->setTitle(QStringLiteral("Interface gallery"));
    window->makeKeyAndOrderFront();
    auto root = window->rootView();
    root->setBackgroundColor(QColor(200, 200, 200));
    double x = 0;
    for (const auto &make : pages()) {
        auto page = make(Rect(x, 0, kPageWidth, kPageHeight));
        page->setAutoresizingMask(toolkit::FlexibleHeight);
        root->addSubview(page);
        x += kPageWidth + 1;
    }

    if (parser.isSet(shot)) {
        // Rows draw on a background queue and fade in; wait (a few seconds at most) until all are on show.
        QElapsedTimer waited;
        waited.start();
        do {
            window->hostView()->prepareForComposition();
            QApplication::processEvents();
            if (uigallery::allRowsDrawn(*root) && toolkit::Animator::shared().runningCount() == 0) break;
            QThread::msleep(5);
        } while (waited.elapsed() < 5000);
        window->hostView()->prepareForComposition();
        const QImage img = window->hostView()->grab().toImage();
        QSaveFile out(parser.value(shot));
        const bool written = out.open(QIODevice::WriteOnly) && img.save(&out, "PNG") && out.commit();
        foundation::dispatch::shutdown();
        if (!written) {
            std::fprintf(stderr, "ui-gallery: cannot write %s\n", qPrintable(parser.value(shot)));
            return 1;
        }
        return 0;
    }
    const int code = app.exec();
    // Background drawing ends before the application object and the statics go.
    foundation::dispatch::shutdown();
    return code;
}
