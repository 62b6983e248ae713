/*
 * Keeps a content view stretched over the cell and passes display requests on to it. The
 * constructor creates that view but cannot attach it, because the link back to the cell needs a
 * shared pointer. Attachment is therefore retried from the accessor, from layout and from moves
 * between superviews, until it succeeds.
 */
#include "PUITableViewCell.h"

#include "AutoresizingMask.h"
#include "HostView.h"

PUITableViewCell::PUITableViewCell(int style, const QString &reuseIdentifier)
    : toolkit::TableViewCell(style, reuseIdentifier),
      contentView_(std::make_shared<PUITableViewCellContentView>(bounds())) {
    contentView_->setAutoresizingMask(toolkit::FlexibleWidth | toolkit::FlexibleHeight);
}

PUITableViewCell::~PUITableViewCell() {
    if (contentView_) contentView_->setCell({});
}

// Does nothing once attached, so it can be called freely. It is const to serve the const accessor,
// and hence casts constness away to insert the subview.
void PUITableViewCell::attachContentView() const {
    if (!contentView_ || contentView_->superview().get() == this) return;
    auto self = std::dynamic_pointer_cast<PUITableViewCell>(
        std::const_pointer_cast<foundation::Object>(weak_from_this().lock()));
    if (!self) return; // still in the constructor
    contentView_->setFrame(bounds());
    // The back link is set before insertion, so the content view already knows its cell when it
    // enters the tree.
    contentView_->setCell(self);
    self->insertSubview(contentView_, 0);
}

std::shared_ptr<PUITableViewCellContentView> PUITableViewCell::contentView() const {
    attachContentView();
    return contentView_;
}

void PUITableViewCell::setContentView(const std::shared_ptr<PUITableViewCellContentView> &view) {
    if (view == contentView_) return;
    // The old view loses its cell first, so it stops forwarding drawing and events here even if
    // someone else keeps it alive.
    if (contentView_) {
        contentView_->setCell({});
        if (contentView_->superview().get() == this) contentView_->removeFromSuperview();
    }
    contentView_ = view;
    attachContentView();
}

void PUITableViewCell::willMoveToSuperview(const std::shared_ptr<toolkit::View> &newSuperview) {
    toolkit::TableViewCell::willMoveToSuperview(newSuperview);
    attachContentView();
    if (auto *host = hostView()) host->dropHoverStateForView(*this);
}

void PUITableViewCell::setNeedsDisplay() {
    toolkit::TableViewCell::setNeedsDisplay();
    // Uses the member and not the accessor, so marking for display never changes the view tree.
    if (contentView_) contentView_->setNeedsDisplay();
}

void PUITableViewCell::setNeedsDisplayInRect(const foundation::Rect &r) {
    toolkit::TableViewCell::setNeedsDisplayInRect(r);
    if (contentView_) contentView_->setNeedsDisplayInRect(contentView_->convertRectFromView(r, this));
}

void PUITableViewCell::redraw() {
    if (auto v = contentView()) v->redraw();
}

void PUITableViewCell::layoutSubviews() {
    attachContentView();
    toolkit::TableViewCell::layoutSubviews();
}
