#pragma once

// One picture viewer: owns its media viewer window, finds an open viewer for a
// picture again (a second click brings it back), and, opened from a thumbnail,
// loads the picture under a small pie over the thumbnail before the window
// shows. The registry of live controllers is what keeps a controller alive
// while its window is open; the window points back weakly.
//
// Tests may install a factory that makes the controllers the callers get.

#include "Geometry.h"
#include "Object.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class PliroPicture;
class PMMediaLoaderView;
class PMMediaViewerWindow;
class QScreen;

namespace toolkit {
class View;
}

class PMPictureViewerController : public foundation::Object {
public:
    using Pictures = std::vector<std::shared_ptr<PliroPicture>>;
    using Factory = std::function<std::shared_ptr<PMPictureViewerController>(
        const Pictures &items, int64_t targetMediaIndex, const std::shared_ptr<toolkit::View> &sourceView,
        foundation::Point sourcePoint, QScreen *screen)>;

    // An index outside the list is clamped into it.
    PMPictureViewerController(Pictures items, int64_t targetMediaIndex,
                              std::weak_ptr<toolkit::View> sourceView, foundation::Point sourcePoint,
                              QScreen *screen);
    ~PMPictureViewerController() override;
    QString className() const override { return QStringLiteral("PMPictureViewerController"); }

    // The open viewer showing the target picture, else a new registered one;
    // null for an empty list. Callers then call startMediaLoading.
    static std::shared_ptr<PMPictureViewerController>
    controllerForMediaItems(const Pictures &items, int64_t targetMediaIndex,
                            const std::shared_ptr<toolkit::View> &sourceView, foundation::Point sourcePoint,
                            QScreen *screen);
    // A viewer of one picture whose thumbnail and middle URLs are `url` (the
    // large avatar of a user screen).
    static std::shared_ptr<PMPictureViewerController> controllerForImageURL(const QString &url,
                                                                            QScreen *screen = nullptr);
    // Controllers of the open viewer windows that are not fading out, in window order.
    static std::vector<std::shared_ptr<PMPictureViewerController>> existingViewerControllers();
    static void registerViewerController(const std::shared_ptr<PMPictureViewerController> &controller);
    static void unregisterViewerController(const PMPictureViewerController *controller);
    static std::vector<std::shared_ptr<PMPictureViewerController>> registeredControllers();
    // Null restores the plain controllers.
    static void setFactory(Factory factory);

    // Loads, or brings an open viewer to the front; safe to call again.
    virtual void startMediaLoading();
    virtual bool loadingFinished() const { return loadingFinished_; }
    // Seconds since the reference date (foundation::Clock) when the picture was shown; 0 before.
    virtual double loadingFinishTime() const { return loadingFinishTime_; }
    // Fades out and closes the viewer's window; false when there is none.
    virtual bool fadeOutViewerWindow();
    bool loadingStarted() const { return loadingStarted_; }
    bool sourceViewMode() const { return sourceViewMode_; }

    // Brings the most recently finished other viewer to the front.
    void makeNextViewerKeyWindow();
    // Closes the window, then leaves the registry.
    virtual void close();

    const Pictures &mediaItems() const { return items_; }
    int64_t targetMediaIndex() const { return targetIndex_; }
    std::shared_ptr<PliroPicture> targetMedia() const;
    std::shared_ptr<toolkit::View> sourceView() const { return sourceView_.lock(); }
    foundation::Point sourcePoint() const { return sourcePoint_; }
    QScreen *screen() const { return screen_; }
    const std::shared_ptr<PMMediaLoaderView> &loaderView() const { return loaderView_; }
    // The window, made on first use.
    std::shared_ptr<PMMediaViewerWindow> viewerWindow();
    bool hasWindow() const { return window_ != nullptr; }

private:
    void loadImage();
    void dissociateSourceView();
    bool updateLoaderVisibility();
    void updateLoaderWithProgress(double progress);
    void showWindow();

    Pictures items_;
    int64_t targetIndex_ = 0;
    std::weak_ptr<toolkit::View> sourceView_;
    foundation::Point sourcePoint_;
    QScreen *screen_ = nullptr;
    std::shared_ptr<PMMediaLoaderView> loaderView_;
    std::shared_ptr<PMMediaViewerWindow> window_;
    bool loadingStarted_ = false;
    bool loadingFinished_ = false;
    bool sourceViewMode_ = false;
    double loadingFinishTime_ = 0;
};
