#pragma once

// The user screen's header: the toolbar background and the screen name,
// centred with the 24-point avatar in front of it but never left of the
// column's left inset plus 36. The drawing reads only a snapshot (name, key
// state, bounds); the avatar's frame and alpha are set on the main thread.

#include "AttributedString.h"
#include "PUIAsyncDrawingView.h"

#include <memory>

class KQWebImageView;

class KQUserToolbarView : public PUIAsyncDrawingView {
public:
    static constexpr double kAvatarSize = 24;

    explicit KQUserToolbarView(const foundation::Rect &frame = foundation::Rect());
    static std::shared_ptr<KQUserToolbarView> create(const foundation::Rect &frame);

    QString name() const { return string_ ? string_->string() : QString(); }
    void setName(const QString &name);
    const toolkit::AttributedStringRef &string() const { return string_; }
    const std::shared_ptr<KQWebImageView> &avatar() const { return avatar_; }

    // The column's toolbar content insets (left, right); 0 outside a column.
    void setContentInsets(double left, double right);
    foundation::Rect nameRect() const;
    // The rectangle for a name of the measured size in a header of width W and height H.
    static foundation::Rect nameRectFor(foundation::Size measured, double W, double H, double left,
                                        double right);
    void updateAvatar();

    void setFrame(const foundation::Rect &frame) override;
    void windowKeyStateChanged(bool isKey) override;
    PUIDrawingSnapshot drawingSnapshot() const override;
    bool drawInContext(toolkit::DrawingContext &ctx, bool asynchornously,
                       const PUIDrawingSnapshot &snapshot) override;

private:
    toolkit::AttributedStringRef string_;
    std::shared_ptr<KQWebImageView> avatar_;
    double insetLeft_ = 0;
    double insetRight_ = 0;
};
