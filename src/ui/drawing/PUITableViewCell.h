#pragma once

// The table cell base whose whole drawing is done by its content view, a
// PUITableViewCellContentView covering the cell. Subclasses draw their content
// in drawInContext (on the drawing queue when the content view draws in the
// background) from the snapshot they answer on the main thread.
//
// Marking the cell for display marks its content view too, also when the
// toolkit marks it (selection, a text renderer's press highlight).

#include "PUIAsyncDrawingView.h"
#include "PUITableViewCellContentView.h"
#include "TableViewCell.h"

#include <memory>

class PUITableViewCell : public toolkit::TableViewCell {
public:
    explicit PUITableViewCell(int style = 0, const QString &reuseIdentifier = QString());
    ~PUITableViewCell() override;

    std::shared_ptr<PUITableViewCellContentView> contentView() const;
    void setContentView(const std::shared_ptr<PUITableViewCellContentView> &view);

    void willMoveToSuperview(const std::shared_ptr<toolkit::View> &newSuperview) override;
    void setNeedsDisplay() override;
    void setNeedsDisplayInRect(const foundation::Rect &r) override;
    // Asks the content view to display at once.
    void redraw() override;
    void layoutSubviews() override;

    // Main thread: the immutable state the drawing reads. Null here.
    virtual PUIDrawingSnapshot drawingSnapshot() const { return nullptr; }
    virtual bool drawInContext(toolkit::DrawingContext &ctx, bool asynchornously,
                               const PUIDrawingSnapshot &snapshot) {
        return true;
    }
    virtual void drawingWillStartAsynchronously(bool asynchornously) {}
    // With success false it may come from the drawing thread.
    virtual void drawingDidFinishAsynchronously(bool asynchornously, bool success) {}

private:
    // The content view joins the cell once the cell is held by a shared pointer.
    void attachContentView() const;
    std::shared_ptr<PUITableViewCellContentView> contentView_;
};
