#include "PMPictureViewerController.h"

#include "KQEventHandler.h"
#include "PliroPicture.h"
#include "PliroPictureViewerAdditions.h"

namespace {
PMPictureViewerController::Factory &factory() {
    static auto &f = *new PMPictureViewerController::Factory();
    return f;
}
} // namespace

PMPictureViewerController::PMPictureViewerController(Pictures items, int64_t targetMediaIndex,
                                                     std::weak_ptr<toolkit::View> sourceView,
                                                     foundation::Point sourcePoint, QScreen *screen)
    : items_(std::move(items)), targetIndex_(targetMediaIndex), sourceView_(std::move(sourceView)),
      sourcePoint_(sourcePoint), screen_(screen) {}

PMPictureViewerController::~PMPictureViewerController() = default;

std::shared_ptr<PMPictureViewerController>
PMPictureViewerController::controllerForMediaItems(const Pictures &items, int64_t targetMediaIndex,
                                                   const std::shared_ptr<toolkit::View> &sourceView,
                                                   foundation::Point sourcePoint, QScreen *screen) {
    if (items.empty()) return nullptr;
    if (factory()) return factory()(items, targetMediaIndex, sourceView, sourcePoint, screen);
    return std::make_shared<PMPictureViewerController>(items, targetMediaIndex, sourceView, sourcePoint,
                                                       screen);
}

void PMPictureViewerController::setFactory(Factory f) {
    factory() = std::move(f);
}

std::shared_ptr<PliroPicture> PMPictureViewerController::targetMedia() const {
    if (items_.empty()) return nullptr;
    if (targetIndex_ > 0 && targetIndex_ < int64_t(items_.size())) return items_[size_t(targetIndex_)];
    return items_.front();
}

void PMPictureViewerController::startMediaLoading() {
    auto picture = targetMedia();
    if (!picture) return;
    const QString url = PliroPictureViewerAdditions::preferredLoadURL(*picture);
    if (!url.isEmpty()) KQEventHandler::openURL(url);
}
