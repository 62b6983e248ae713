#pragma once

// Opens a table row in place into a preview of another screen: two fingers
// spread vertically on the row darken the table, keep a copy of the row on top
// and grow the preview out below it as the fingers move. Released beyond 0.9 it
// stays open (expanded mode, 90 % of the space); otherwise, on a pinch closed
// again or a click beside it, it shrinks back onto the row and goes away.
// toggleExpandedModeForCell opens and closes it without a gesture.
// Main thread only.

#include "PUIGestureRecognizerDelegate.h"
#include "PUITableViewPinchPreview.h"
#include "PUIViewController.h"

#include "Control.h"
#include "TableView.h"

#include <memory>

class PUIPinchGestureRecognizer;

class PUITableViewPinchPreviewController : public PUIViewController, public PUIGestureRecognizerDelegate {
public:
    static constexpr double kTableMaximumMagnification = 1.75;
    static constexpr double kExpandedPercentage = 0.9;
    static constexpr double kAnimationDuration = 0.25;

    // The table's pinch goes on the contents controller's view, which must be a
    // PUIView.
    static std::shared_ptr<PUITableViewPinchPreviewController>
    create(const std::shared_ptr<toolkit::TableView> &tableView,
           const std::shared_ptr<PUIViewController> &contentsController);
    ~PUITableViewPinchPreviewController() override;

    QString className() const override { return QStringLiteral("PUITableViewPinchPreviewController"); }

    std::shared_ptr<PUIViewController> contentsController() const { return contentsController_.lock(); }
    // Also makes it the parent view controller.
    void setContentsController(const std::shared_ptr<PUIViewController> &controller);
    std::shared_ptr<toolkit::TableView> tableView() const { return tableView_.lock(); }
    void setTableView(const std::shared_ptr<toolkit::TableView> &t) { tableView_ = t; }
    bool supportsExpandedMode() const { return supportsExpandedMode_; }
    void setSupportsExpandedMode(bool s) { supportsExpandedMode_ = s; }
    std::shared_ptr<toolkit::TableViewCell> pinchingCell() const { return pinchingCell_.lock(); }
    void setPinchingCell(const std::shared_ptr<toolkit::TableViewCell> &c) { pinchingCell_ = c; }
    foundation::ObjectRef currentCellIdentifier() const { return currentCellIdentifier_; }
    void setCurrentCellIdentifier(foundation::ObjectRef i) { currentCellIdentifier_ = std::move(i); }
    foundation::Rect cellRect() const { return cellRect_; }
    void setCellRect(const foundation::Rect &r) { cellRect_ = r; }
    double lastPercentage() const { return lastPercentage_; }
    void setLastPercentage(double p) { lastPercentage_ = p; }
    std::shared_ptr<toolkit::Control> pinchBlackout() const { return pinchBlackout_; }
    std::shared_ptr<toolkit::View> pinchContainer() const { return pinchContainer_; }
    std::shared_ptr<toolkit::View> pinchCellView() const { return pinchCellView_; }
    std::shared_ptr<toolkit::View> previewViewContainer() const { return previewViewContainer_; }
    std::shared_ptr<PUIViewController> previewViewController() const { return previewViewController_; }
    std::shared_ptr<toolkit::View> pinchShadowTop() const { return pinchShadowTop_; }
    std::shared_ptr<toolkit::View> pinchShadowBottom() const { return pinchShadowBottom_; }
    bool viewDidPrepare() const { return viewDidPrepare_; }
    bool expandedMode() const { return expandedMode_; }
    void setExpandedMode(bool e) { expandedMode_ = e; }
    // The table's recognizer and the one on the open preview.
    std::shared_ptr<PUIPinchGestureRecognizer> pinchRecognizer() const { return pinchRecognizer_; }
    std::shared_ptr<PUIPinchGestureRecognizer> dismissRecognizer() const { return dismissRecognizer_; }

    // The view calls liveResize on every change of its size.
    void loadView() override;
    void viewDidLoad() override;

    // False, doing nothing, for a null cell or without expanded mode; otherwise
    // opens the cell's preview expanded, or closes an open one.
    bool toggleExpandedModeForCell(const std::shared_ptr<toolkit::TableViewCell> &cell);
    void dismiss();
    void blackoutClicked();
    bool gestureRecognizerShouldBegin(PUIGestureRecognizer &recognizer) override;
    void pinchGesture(PUIPinchGestureRecognizer &recognizer, const toolkit::Event &event);
    void dismissGesture(PUIPinchGestureRecognizer &recognizer, const toolkit::Event &event);

    void updateViewsWithPercentage(double percentage, bool animated);
    // One layout step for a fraction, without animation of its own.
    void layoutViewsWithPercentage(double percentage);
    void setupViews();
    void teardownViews();
    foundation::Rect deriveCellRect() const;
    void updateCellRectForDismiss();
    void liveResize();
    std::shared_ptr<toolkit::TableViewCell>
    interactionCell(const PUIPinchGestureRecognizer &recognizer) const;

private:
    PUITableViewPinchPreviewController() = default;
    std::shared_ptr<PUITableViewPinchPreview> preview() const;

    std::weak_ptr<PUIViewController> contentsController_;
    std::weak_ptr<toolkit::TableView> tableView_;
    bool supportsExpandedMode_ = true;
    std::weak_ptr<toolkit::TableViewCell> pinchingCell_;
    foundation::ObjectRef currentCellIdentifier_;
    foundation::Rect cellRect_;
    double lastPercentage_ = 0;
    std::shared_ptr<toolkit::Control> pinchBlackout_;
    std::shared_ptr<toolkit::View> pinchContainer_;
    std::shared_ptr<toolkit::View> pinchCellView_;
    std::shared_ptr<toolkit::View> previewViewContainer_;
    std::shared_ptr<PUIViewController> previewViewController_;
    std::shared_ptr<toolkit::View> pinchShadowTop_;
    std::shared_ptr<toolkit::View> pinchShadowBottom_;
    std::shared_ptr<PUIPinchGestureRecognizer> pinchRecognizer_;
    std::shared_ptr<PUIPinchGestureRecognizer> dismissRecognizer_;
    bool viewDidPrepare_ = false;
    bool expandedMode_ = false;
};
