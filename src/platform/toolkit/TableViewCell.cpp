#include "TableViewCell.h"

#include "TextRenderer.h"

namespace toolkit {

TableViewCell::TableViewCell(int style, const QString &reuseIdentifier)
    : View(foundation::Rect(0, 0, 320, 44)), style_(style), reuseIdentifier_(reuseIdentifier) {}

void TableViewCell::prepareForReuse() {
    if (selected_) setSelected(false, false);
}

void TableViewCell::setSelected(bool selected, bool animated) {
    if (selected == selected_) return;
    selected_ = selected;
    setNeedsDisplay();
}

void TableViewCell::setTextRenderers(std::vector<std::shared_ptr<TextRenderer>> renderers) {
    textRenderers_ = std::move(renderers);
    tieTextRenderers();
}

// Also called once the cell is in a tree: a cell may register its renderers in
// its constructor, before it can hand out references to itself.
void TableViewCell::tieTextRenderers() {
    auto self = std::dynamic_pointer_cast<View>(weak_from_this().lock());
    if (!self) return;
    for (auto &r : textRenderers_)
        if (r && r->view() != self) r->setView(self);
}

void TableViewCell::didMoveToSuperview() {
    View::didMoveToSuperview();
    tieTextRenderers();
}

std::shared_ptr<TextRenderer> TableViewCell::textRendererAtPoint(foundation::Point point) {
    tieTextRenderers();
    for (auto &r : textRenderers_)
        if (r && r->frame().contains(point)) return r;
    return nullptr;
}

} // namespace toolkit
