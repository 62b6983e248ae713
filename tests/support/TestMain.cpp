#include "Dispatch.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {
QTemporaryDir *gRoot = nullptr;
}

QString testsupport::sandboxRoot() {
    return gRoot ? gRoot->path() : QString();
}

int main(int argc, char **argv) {
    // Every test process gets its own folders, so nothing touches the real home.
    static QTemporaryDir root;
    gRoot = &root;
    const QByteArray base = root.path().toUtf8();
    for (const char *sub : {"config", "cache", "data", "home", "runtime"}) {
        QDir().mkpath(root.path() + "/" + sub);
    }
    setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
    setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
    chmod((base + "/runtime").constData(), 0700); // Qt insists on a private runtime folder
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").constData(), 1);
    setenv("HOME", (base + "/home").constData(), 1);
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    ::testing::InitGoogleTest(&argc, argv);
    // As the program does, for the off-screen web pages.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("pliro-tests");
    const int result = RUN_ALL_TESTS();
    // As the program does: work still in flight ends before Qt and the statics go.
    foundation::dispatch::shutdown();
    return result;
}
