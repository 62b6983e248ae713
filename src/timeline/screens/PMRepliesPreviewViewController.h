#pragma once

// The one-status screen stripped down for a row's pinch preview: no toolbar,
// no status row, no pull to refresh, no unread bar and no preview of its own,
// always at the top; an optional 8 pt separator strip above the rows.

#include "PMStatusViewController.h"

class PMRepliesPreviewViewController : public PMStatusViewController {
public:
    static constexpr double kSeparatorHeight = 8;

    PMRepliesPreviewViewController();
    PMRepliesPreviewViewController(const PMRepliesPreviewViewController &other) = default;

    QString className() const override { return QStringLiteral("PMRepliesPreviewViewController"); }

    bool needsSeparator() const { return needsSeparator_; }
    void setNeedsSeparator(bool needs) { needsSeparator_ = needs; }
    const std::shared_ptr<toolkit::View> &separator() const { return separator_; }

    bool showsBaseStatusSection() const override { return false; }
    double toolbarViewHeight() const override { return 0; }
    bool canPullToRefresh() const override { return false; }
    bool supportsAutoRefreshing() const override { return false; }
    bool enablesPinchPreview() const override { return false; }
    // The table leaves the separator's strip free.
    foundation::Rect tableViewFrame() const override;

    void viewDidLoad() override;
    // Neither does anything (not even the base's).
    void viewWillAppear(bool) override {}
    void viewDidDisappear(bool) override {}

    // Rows never offer their details button, nor "view replies" in their menus.
    void setUpStatusCell(KQStatusCell &cell, const std::shared_ptr<PliroBaseStatus> &status) override;
    using PMStatusViewController::validateMenuItem;
    bool validateMenuItem(QAction &item, KQStatusCell &cell) override;

    std::shared_ptr<toolkit::ViewController> copy() const override;

private:
    bool needsSeparator_ = false;
    std::shared_ptr<toolkit::View> separator_;
};
