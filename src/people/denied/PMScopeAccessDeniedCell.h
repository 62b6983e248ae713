#pragma once

// A table row holding the scope-denied notice, for a list screen whose rows the
// service refused.

#include "PMScopeAccessDeniedView.h"
#include "TableViewCell.h"

class PMScopeAccessDeniedCell : public toolkit::TableViewCell {
public:
    // initWithStyle:reuseIdentifier: (the notice is added once the cell is shared).
    static std::shared_ptr<PMScopeAccessDeniedCell> create(const QString &reuseIdentifier);
    explicit PMScopeAccessDeniedCell(int style = 0, const QString &reuseIdentifier = QString());

    const std::shared_ptr<PMScopeAccessDeniedView> &view() const { return view_; }
    // The cell alone: the notice redraws on its own.
    void setNeedsDisplay() override;

private:
    std::shared_ptr<PMScopeAccessDeniedView> view_;
};
