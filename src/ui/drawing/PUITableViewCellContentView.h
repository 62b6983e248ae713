#pragma once

// The view that draws a PUITableViewCell: it covers the cell and hands the
// drawing hooks, the snapshot, mouse events and text-renderer look-ups back to
// its cell. The cell is held weakly, also from the drawing thread; a cell that
// has gone makes the drawing answer false.

#include "PUIAsyncDrawingView.h"

#include <memory>

class PUITableViewCell;

class PUITableViewCellContentView : public PUIAsyncDrawingView {
public:
    explicit PUITableViewCellContentView(const foundation::Rect &frame = foundation::Rect());

    std::shared_ptr<PUITableViewCell> cell() const { return cell_.lock(); }
    void setCell(std::weak_ptr<PUITableViewCell> cell) { cell_ = std::move(cell); }

    PUIDrawingSnapshot drawingSnapshot() const override;
    bool drawInContext(toolkit::DrawingContext &ctx, bool asynchornously,
                       const PUIDrawingSnapshot &snapshot) override;
    void drawingWillStartAsynchronously(bool asynchornously) override;
    void drawingDidFinishAsynchronously(bool asynchornously, bool success) override;

    void mouseDown(const toolkit::Event &e) override;
    void mouseDragged(const toolkit::Event &e) override;
    void mouseEntered(const toolkit::Event &e) override;
    void mouseExited(const toolkit::Event &e) override;
    void mouseMoved(const toolkit::Event &e) override;
    void mouseUp(const toolkit::Event &e) override;
    std::shared_ptr<toolkit::TextRenderer> textRendererAtPoint(foundation::Point point) override;
    // A click into an inactive window only activates it.
    bool acceptsFirstMouse(const toolkit::Event &e) const override { return false; }

private:
    // The cell for a call that may run on the drawing thread.
    std::shared_ptr<PUITableViewCell> lockCell() const { return cell_.lock(); }
    std::weak_ptr<PUITableViewCell> cell_;
};
