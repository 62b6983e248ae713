/*
 * Places the avatar and paints the toolbar background and name. Changes to name, insets, size or
 * key state mark the contents as changed and call updateAvatar, which derives the avatar's frame
 * from nameRect. Drawing takes the same rectangle from a snapshot, so text and avatar stay side by
 * side. Instances come from create, which attaches the avatar.
 */
#include "KQUserToolbarView.h"

#include "DrawingContext.h"
#include "KQWebImageView.h"
#include "PUIDrawingFunctions.h"
#include "PUIFontAdditions.h"
#include "StringDrawing.h"
#include "TextStyle.h"
#include "TextUtils.h"
#include "Window.h"

#include <algorithm>

using foundation::Rect;
using foundation::Size;

namespace {

toolkit::TextStyle nameStyle(bool key) {
    toolkit::TextStyle style;
    style.font = PUIFontAdditions::defaultFontOfSize(14);
    style.lineBreak = toolkit::LineBreakMode::TruncateTail;
    const float grey = key ? 0.3f : 0.5f;
    style.color = QColor::fromRgbF(grey, grey, grey, 1);
    style.shadowColor = Qt::white;
    style.shadowOffset = foundation::Point(0, -1);
    style.shadowBlur = 1;
    return style;
}

// What one drawing pass needs, copied so that later changes to the view do not reach it.
class Snapshot : public foundation::Object {
public:
    QString name;
    bool key = true;
    Rect bounds;
    Rect nameRect;
};

} // namespace

KQUserToolbarView::KQUserToolbarView(const Rect &frame) : PUIAsyncDrawingView(frame) {
    setMovesWindowWhenDragged(true);
    setRedrawsOnKeyWindowChange(true);
    avatar_ = std::make_shared<KQWebImageView>(Rect(0, 0, kAvatarSize, kAvatarSize));
    avatar_->setClipsToBounds(true);
    avatar_->layer().setCornerRadius(3);
    avatar_->setBackgroundColor(Qt::transparent);
    avatar_->setUserInteractionEnabled(false);
}

std::shared_ptr<KQUserToolbarView> KQUserToolbarView::create(const Rect &frame) {
    auto view = std::make_shared<KQUserToolbarView>(frame);
    // Attached here because no shared pointer owns the view during its constructor.
    view->addSubview(view->avatar_);
    view->updateAvatar();
    return view;
}

void KQUserToolbarView::setName(const QString &name) {
    // One bounded line: the name is measured and drawn on every redraw of the header.
    auto s = std::make_shared<toolkit::AttributedString>(foundation::boundedLine(name));
    s->setFont(PUIFontAdditions::defaultFontOfSize(14));
    string_ = s;
    setContentsChangedAfterLastDrawing(true);
    updateAvatar();
    setNeedsDisplay();
}

void KQUserToolbarView::setContentInsets(double left, double right) {
    // The user screen passes the insets each time it appears; equal ones cost no redraw.
    if (left == insetLeft_ && right == insetRight_) return;
    insetLeft_ = left;
    insetRight_ = right;
    setContentsChangedAfterLastDrawing(true);
    updateAvatar();
    setNeedsDisplay();
}

Rect KQUserToolbarView::nameRectFor(Size measured, double W, double H, double left, double right) {
    // With W 320, H 60, no insets and a name of 100 by 18, L is 36 and M is 218, so the full width
    // fits. Avatar, gap and name take 130 points and start at 95, which puts the name at x 125 and
    // y 34, level with the avatar's middle. A wider name is cut to M.
    const double L = left + 36;
    const double M = W - L - std::max(right, 36.0) - kAvatarSize - 6;
    const double w = std::min(measured.width, M);
    const double th = measured.height;
    const double x = std::max((W - (w + 6 + kAvatarSize)) / 2, L) + kAvatarSize + 6;
    const double y = H - ((kAvatarSize - th) / 2 + 5) - th;
    return Rect(x, y, w, th);
}

Rect KQUserToolbarView::nameRect() const {
    // The empty rectangle makes updateAvatar put the avatar at x -30, outside the left edge, until
    // there is a name.
    if (!string_ || string_->string().isEmpty()) return Rect();
    // The key state changes only the grey, so either style measures the same.
    const Size measured = toolkit::StringDrawing::size(string_->string(), nameStyle(true));
    return nameRectFor(measured, bounds().width(), bounds().height(), insetLeft_, insetRight_);
}

void KQUserToolbarView::updateAvatar() {
    const Rect r = nameRect();
    const double H = bounds().height();
    avatar_->setFrame(Rect(r.x() - 6 - kAvatarSize, H - 5 - kAvatarSize, kAvatarSize, kAvatarSize));
    avatar_->setAlpha(!window() || isWindowKey() ? 1.0 : 0.7);
}

void KQUserToolbarView::setFrame(const Rect &frame) {
    // Compared before the base call replaces the old frame; a mere move needs no new drawing.
    const bool resized =
        frame.size.width != this->frame().size.width || frame.size.height != this->frame().size.height;
    PUIAsyncDrawingView::setFrame(frame);
    if (resized) {
        setContentsChangedAfterLastDrawing(true);
        updateAvatar();
    }
}

void KQUserToolbarView::windowKeyStateChanged(bool isKey) {
    PUIAsyncDrawingView::windowKeyStateChanged(isKey);
    setContentsChangedAfterLastDrawing(true);
    updateAvatar();
}

PUIDrawingSnapshot KQUserToolbarView::drawingSnapshot() const {
    auto s = std::make_shared<Snapshot>();
    s->name = name();
    // A view without a window counts as active, as in updateAvatar.
    s->key = !window() || isWindowKey();
    s->bounds = bounds();
    s->nameRect = nameRect();
    return s;
}

bool KQUserToolbarView::drawInContext(toolkit::DrawingContext &ctx, bool,
                                      const PUIDrawingSnapshot &snapshot) {
    auto s = std::dynamic_pointer_cast<const Snapshot>(snapshot);
    // A snapshot of another type draws nothing but still returns true.
    if (!s) return true;
    PUIDrawToolbarBackground(ctx, s->key, s->bounds);
    if (!s->name.isEmpty()) toolkit::StringDrawing::draw(ctx, s->name, s->nameRect, nameStyle(s->key));
    return true;
}
