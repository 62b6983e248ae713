/*
 * Wraps the scope-denied notice in a grey table row and lets it stretch with the row; make it
 * through create(), as the constructor alone builds the notice but leaves it out of the view tree.
 */
#include "PMScopeAccessDeniedCell.h"

PMScopeAccessDeniedCell::PMScopeAccessDeniedCell(int style, const QString &reuseIdentifier)
    : toolkit::TableViewCell(style, reuseIdentifier) {
    setBackgroundColor(QColor::fromRgbF(245.0f / 255, 245.0f / 255, 245.0f / 255, 1.0f));
    view_ = PMScopeAccessDeniedView::create(bounds());
    view_->setAutoresizingMask(toolkit::FlexibleSize);
}

std::shared_ptr<PMScopeAccessDeniedCell> PMScopeAccessDeniedCell::create(const QString &reuseIdentifier) {
    auto cell = std::make_shared<PMScopeAccessDeniedCell>(0, reuseIdentifier);
    cell->addSubview(cell->view_);
    return cell;
}

void PMScopeAccessDeniedCell::setNeedsDisplay() {
    toolkit::TableViewCell::setNeedsDisplay();
}
