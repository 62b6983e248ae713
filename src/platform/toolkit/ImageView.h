#pragma once

// A view that shows a picture as its layer's contents, placed by the gravity
// (aspect fit by default). Showing a picture draws nothing.

#include "Image.h"
#include "View.h"

namespace toolkit {

class ImageView : public View {
public:
    explicit ImageView(const foundation::Rect &frame = foundation::Rect());
    ImageRef image() const { return image_; }
    virtual void setImage(ImageRef image);
    ContentsGravity contentsGravity() const { return layer().contentsGravity(); }
    void setContentsGravity(ContentsGravity g) { layer().setContentsGravity(g); }
    foundation::Size sizeThatFits(foundation::Size size) const override;
    void displayLayer(Layer &layer) override;

private:
    ImageRef image_;
};

} // namespace toolkit
