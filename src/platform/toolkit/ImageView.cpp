/*
 * Keeps one picture in image_ and hands it to the layer as its contents, both when it is set and
 * when the layer asks to be displayed.
 */
#include "ImageView.h"

namespace toolkit {

ImageView::ImageView(const foundation::Rect &frame) : View(frame) {
    layer().setContentsGravity(ContentsGravity::ResizeAspect);
}

void ImageView::setImage(ImageRef image) {
    image_ = std::move(image);
    layer().setContents(image_);
}

foundation::Size ImageView::sizeThatFits(foundation::Size) const {
    return image_ ? image_->size() : foundation::Size();
}

void ImageView::displayLayer(Layer &layer) {
    layer.setContents(image_);
}

} // namespace toolkit
