#pragma once

// One square tile of the picture strip: the picture cropped to a rounded
// square, a blue veil while selected, the upload state as a badge at the lower
// right and a small spinner while the upload runs. A drag moves the tile
// (reordering live) or, ended outside the window, removes its picture.

#include "NotificationCenter.h"
#include "View.h"

#include <QMimeData>

#include <memory>
#include <optional>

class PMComposeAttachmentList;
class PliroUploadImage;

namespace toolkit {
class Spinner;
}

class PMComposeAttachmentView : public toolkit::View {
public:
    static constexpr double kDragOpacity = 0.75;

    explicit PMComposeAttachmentView(const foundation::Rect &frame = foundation::Rect());
    ~PMComposeAttachmentView() override;
    QString className() const override { return QStringLiteral("PMComposeAttachmentView"); }

    std::shared_ptr<PMComposeAttachmentList> attachmentList() const { return attachmentList_.lock(); }
    void setAttachmentList(std::weak_ptr<PMComposeAttachmentList> list) { attachmentList_ = std::move(list); }
    const std::shared_ptr<PliroUploadImage> &image() const { return image_; }
    void setImage(const std::shared_ptr<PliroUploadImage> &image);
    const toolkit::ImageRef &displayImage() const { return displayImage_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    const std::shared_ptr<toolkit::Spinner> &loadingIndicator() const { return loadingIndicator_; }
    void startLoading();
    void stopLoading();
    bool viewDidDrag() const { return viewDidDrag_; }

    // The badge for the picture's upload state ("" for none).
    QString stateIconName() const;
    void drawRectDrawsIndicators(const foundation::Rect &rect, bool indicators);
    void drawRect(const foundation::Rect &dirty) override;
    // What a drag shows: the tile at 0.75 opacity, badges only when not uploading.
    QImage dragPicture(double scale) const;

    // The drag's halves (mouseDragged runs both around QDrag::exec; tests may too).
    std::unique_ptr<QMimeData> beginDrag();
    void endDrag(bool accepted, foundation::Point screenPoint);

    void mouseDown(const toolkit::Event &e) override;
    void mouseDragged(const toolkit::Event &e) override;
    void mouseUp(const toolkit::Event &e) override;

private:
    void uploadStateChanged(const foundation::Notification &n);

    bool viewDidDrag_ = false;
    bool selected_ = false;
    std::weak_ptr<PMComposeAttachmentList> attachmentList_;
    std::shared_ptr<PliroUploadImage> image_;
    toolkit::ImageRef displayImage_;
    std::shared_ptr<toolkit::Spinner> loadingIndicator_;
    foundation::ObserverToken started_, failed_, finished_;
    std::optional<foundation::Point> pressPoint_; // in the tile, y up
    bool dragging_ = false;
};
