#pragma once

// The rounded translucent square with a tick and a bold line of text, shown
// after something succeeded. Its owner adds it to a view once; showInView and
// dismiss move it between invisible and visible. It never adds itself to a view.

#include "PUIView.h"

#include <memory>

namespace toolkit {
class ImageView;
class Label;
} // namespace toolkit

class PUIProgressHUD : public PUIView {
public:
    static const QString kSuccessImageName;

    explicit PUIProgressHUD(const foundation::Rect &frame = foundation::Rect());

    std::shared_ptr<toolkit::Label> stringLabel();
    std::shared_ptr<toolkit::ImageView> imageView();

    void setStatus(const QString &text);
    // `view` is the HUD's superview, set by the caller.
    void showInView(const std::shared_ptr<toolkit::View> &view, const QString &text);
    void dismiss();

private:
    std::shared_ptr<toolkit::Label> stringLabel_;
    std::shared_ptr<toolkit::ImageView> imageView_;
};
