#pragma once

// Viewers against the stand-in's pictures over real HTTP, with a large-image
// cache in a temporary folder, the virtual clock, and save panels and menus
// answered by the test.

#include "Dispatch.h"
#include "KQImageViewer.h"
#include "KQLargeImageCache.h"
#include "KQWebImageManager.h"
#include "PMPictureViewerController.h"
#include "PMUserPreferences.h"
#include "PliroPicture.h"
#include "SandboxSuite.h"
#include "UITestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>

namespace viewertest {

class TestLargeManager : public KQWebImageManager {
public:
    static inline QString folder;
    pictures::ImageCacheRef createCache() override { return KQLargeImageCache::createInFolder(folder); }
};

class ViewerSuite : public testsupport::SandboxSuite {
protected:
    void SetUp() override {
        SandboxSuite::SetUp();
        PMUserPreferences::resetSharedForTests();
        clock = foundation::VirtualClock::installNew();
        TestLargeManager::folder = dir.path();
        manager = KQWebImageManager::create<TestLargeManager>();
        KQImageViewer::setImageManager(manager);
        KQImageViewer::setSavePanel([this](const QString &name, const QStringList &types) {
            proposals.push_back(name);
            allowedTypes = types;
            return chosenPath;
        });
    }
    void TearDown() override {
        for (const auto &c : PMPictureViewerController::registeredControllers())
            c->close();
        for (const auto &v : KQImageViewer::imageViewers())
            v->closeViewer();
        KQImageViewer::setImageManager(nullptr);
        KQImageViewer::setSavePanel(nullptr);
        KQImageViewer::setMenuPresenter(nullptr);
        manager->imageCache()->waitForDiskWork();
        foundation::dispatch::drainForTests(5);
        foundation::Clock::install(nullptr);
    }

    static QString url(const std::string &path) { return QString::fromStdString(server->baseUrl() + path); }
    // A picture of the stand-in named like "p01.png" or "anim01.gif".
    static std::shared_ptr<PliroPicture> picture(const std::string &name) {
        auto p = std::make_shared<PliroPicture>();
        p->setThumbnailImage(url("/pictures/thumbnail/" + name));
        p->setMiddleImage(url("/pictures/bmiddle/" + name));
        p->setOriginalImage(url("/pictures/large/" + name));
        return p;
    }
    // Runs the main queue and the event loop until `done` (bounded in real time).
    bool waitUntil(const std::function<bool()> &done, double seconds = 20) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > seconds * 1000) return false;
            foundation::dispatch::drainForTests(0.02);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    // Lets the view animations (fades, 0.15 to 0.3 s) run to their end.
    void settle(double seconds = 0.6) {
        foundation::dispatch::drainForTests(0.05);
        uitest::runAnimationFrames(*clock, seconds);
        foundation::dispatch::drainForTests(0.05);
    }
    // Waits for the viewer's load, then lets it show.
    bool loaded(KQImageViewer &viewer) {
        const bool ok = waitUntil([&] { return !viewer.loadingImage(); });
        settle();
        return ok;
    }

    QTemporaryDir dir;
    std::shared_ptr<foundation::VirtualClock> clock;
    std::shared_ptr<KQWebImageManager> manager;
    std::vector<QString> proposals;
    QStringList allowedTypes;
    QString chosenPath;
};

} // namespace viewertest
