#pragma once

// What the side bar shows and where its clicks go. The bar knows nothing of
// accounts or screens: sections are accounts, rows the seven views of the
// selected account. The bar holds its delegate weakly. The operations after
// the required ones are optional: left as they are they do nothing (and a row
// may always be selected). Item clicks pass no side bar (null).

#include "Image.h"
#include "IndexPath.h"

#include <QString>

#include <cstdint>

namespace toolkit {
class Button;
}

class PMSideBarView;

class PMSidebarViewDelegate {
public:
    virtual ~PMSidebarViewDelegate() = default;

    // --- Required
    virtual int64_t numberOfSectionsInSidebarView(PMSideBarView *sidebarView) = 0;
    // Asked for section 0 only: the number of rows of every section.
    virtual int64_t sideBarViewNumberOfItemsInSection(PMSideBarView *sidebarView, int64_t section) = 0;
    // The heading's avatar.
    virtual toolkit::ImageRef sidebarViewImageForSection(PMSideBarView *sidebarView, int64_t section) = 0;
    virtual QString sidebarViewTitleForSection(PMSideBarView *sidebarView, int64_t section) = 0;
    // Bits 1, 2, 4, 8: fresh statuses, mentions, comments, direct messages.
    virtual int64_t sideBarViewBadgeForSection(PMSideBarView *sidebarView, int64_t section) = 0;
    virtual QString sidebarViewImageNameForRow(PMSideBarView *sidebarView, int64_t row) = 0;
    virtual QString sidebarViewTitleForRow(PMSideBarView *sidebarView, int64_t row) = 0;
    // 1 when the row's view has fresh items, else 0.
    virtual int64_t sideBarViewBadgeForRow(PMSideBarView *sidebarView, int64_t row) = 0;
    // The selected row and section.
    virtual toolkit::IndexPath selectedRowInSidebarView(PMSideBarView *sidebarView) = 0;
    // Never asked by the bar.
    virtual toolkit::ImageRef sidebarViewImageForRow(PMSideBarView *sidebarView, int64_t row) = 0;

    // --- Optional
    virtual bool sidebarViewShouldSelectRow(PMSideBarView *sidebarView, int64_t row) { return true; }
    virtual void sidebarViewDidSelectSection(PMSideBarView *sidebarView, int64_t section) {}
    virtual void sidebarViewDidSelectRow(PMSideBarView *sidebarView, int64_t row) {}
    virtual void sidebarViewDidClickShouldNotSelectRow(PMSideBarView *sidebarView, int64_t row) {}
    // A click on the row that is already selected.
    virtual void sidebarViewDoubleClickedRow(PMSideBarView *sidebarView, int64_t row) {}
    virtual void sidebarViewDoubleClickedSection(PMSideBarView *sidebarView, int64_t section) {}
    virtual void sidebarViewDidClickComposeButton(PMSideBarView *sidebarView, toolkit::Button &button) {}
    virtual void sidebarViewDidClickMenuButton(PMSideBarView *sidebarView, toolkit::Button &button) {}
};
