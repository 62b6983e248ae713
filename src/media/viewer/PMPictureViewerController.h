#pragma once

// The picture viewer of a list of pictures. Until the viewer window exists,
// starting a viewer opens the picture's preferred URL in the browser.
//
// Tests (and the viewer, once built) may install a factory that makes the
// controllers; without one every call makes a plain controller.

#include "Geometry.h"
#include "Object.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class PliroPicture;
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

    PMPictureViewerController(Pictures items, int64_t targetMediaIndex,
                              std::weak_ptr<toolkit::View> sourceView, foundation::Point sourcePoint,
                              QScreen *screen);
    ~PMPictureViewerController() override;
    QString className() const override { return QStringLiteral("PMPictureViewerController"); }

    // The viewer to use, or null for an empty list.
    static std::shared_ptr<PMPictureViewerController>
    controllerForMediaItems(const Pictures &items, int64_t targetMediaIndex,
                            const std::shared_ptr<toolkit::View> &sourceView, foundation::Point sourcePoint,
                            QScreen *screen);
    // Null restores the plain controllers.
    static void setFactory(Factory factory);

    // Loads, or brings an open viewer to the front; safe to call again.
    virtual void startMediaLoading();
    virtual bool loadingFinished() const { return false; }
    // Clock seconds when the loading finished, 0 before.
    virtual double loadingFinishTime() const { return 0; }
    // Fades out and closes the viewer's window when it is a media viewer window;
    // false when there is none.
    virtual bool fadeOutViewerWindow() { return false; }

    const Pictures &mediaItems() const { return items_; }
    int64_t targetMediaIndex() const { return targetIndex_; }
    // The picture shown first: items[index] when 0 < index < count, else items[0].
    std::shared_ptr<PliroPicture> targetMedia() const;
    std::shared_ptr<toolkit::View> sourceView() const { return sourceView_.lock(); }
    foundation::Point sourcePoint() const { return sourcePoint_; }
    QScreen *screen() const { return screen_; }

private:
    Pictures items_;
    int64_t targetIndex_ = 0;
    std::weak_ptr<toolkit::View> sourceView_;
    foundation::Point sourcePoint_;
    QScreen *screen_ = nullptr;
};
