/*
 * Forwards drawing, mouse events and text look-ups to a weakly held cell. Each call locks the cell
 * for its own duration; when the cell is gone, events are dropped and look-ups return null. The
 * two hooks that may run on the drawing thread, drawInContext and drawingDidFinishAsynchronously,
 * also hand their reference back to the main thread, so that a cell is not destroyed on the
 * drawing thread.
 */
#include "PUITableViewCellContentView.h"

#include "Dispatch.h"
#include "PUITableViewCell.h"
#include "TextRenderer.h"

namespace {
// A cell locked on the drawing thread may be the last reference once the table
// dropped it; it is released on the main thread, where it lives.
void releaseOnMainThread(std::shared_ptr<PUITableViewCell> cell) {
    // On the main thread the by-value parameter simply lets go of the reference on return.
    if (!cell || foundation::dispatch::isMainThread()) return;
    // The block is empty on purpose: it owns the reference, which goes away with the block after
    // it has run on the main thread.
    foundation::dispatch::mainAsync([cell = std::move(cell)] {});
}
} // namespace

PUITableViewCellContentView::PUITableViewCellContentView(const foundation::Rect &frame)
    : PUIAsyncDrawingView(frame) {}

PUIDrawingSnapshot PUITableViewCellContentView::drawingSnapshot() const {
    auto c = cell();
    return c ? c->drawingSnapshot() : nullptr;
}

bool PUITableViewCellContentView::drawInContext(toolkit::DrawingContext &ctx, bool asynchornously,
                                                const PUIDrawingSnapshot &snapshot) {
    // The lock keeps the cell alive for the whole drawing, even if the table drops it meanwhile.
    auto c = lockCell();
    const bool ok = c && c->drawInContext(ctx, asynchornously, snapshot);
    // The move empties c, so the result has to be computed before this line.
    releaseOnMainThread(std::move(c));
    return ok;
}

void PUITableViewCellContentView::drawingWillStartAsynchronously(bool asynchornously) {
    if (auto c = cell()) c->drawingWillStartAsynchronously(asynchornously);
}

void PUITableViewCellContentView::drawingDidFinishAsynchronously(bool asynchornously, bool success) {
    auto c = lockCell();
    if (c) c->drawingDidFinishAsynchronously(asynchornously, success);
    releaseOnMainThread(std::move(c));
}

void PUITableViewCellContentView::mouseDown(const toolkit::Event &e) {
    if (auto c = cell()) c->mouseDown(e);
}
void PUITableViewCellContentView::mouseDragged(const toolkit::Event &e) {
    if (auto c = cell()) c->mouseDragged(e);
}
void PUITableViewCellContentView::mouseEntered(const toolkit::Event &e) {
    if (auto c = cell()) c->mouseEntered(e);
}
void PUITableViewCellContentView::mouseExited(const toolkit::Event &e) {
    if (auto c = cell()) c->mouseExited(e);
}
void PUITableViewCellContentView::mouseMoved(const toolkit::Event &e) {
    if (auto c = cell()) c->mouseMoved(e);
}
void PUITableViewCellContentView::mouseUp(const toolkit::Event &e) {
    if (auto c = cell()) c->mouseUp(e);
}

std::shared_ptr<toolkit::TextRenderer>
PUITableViewCellContentView::textRendererAtPoint(foundation::Point point) {
    auto c = cell();
    // The point is passed on unconverted, which relies on this view filling the cell's bounds.
    return c ? c->textRendererAtPoint(point) : nullptr;
}
