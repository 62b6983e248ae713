#pragma once

// A row view of a table. Tables keep cells of one reuse identifier in a queue
// once their rows scroll out of view and hand them out again, after
// prepareForReuse, for other rows.
//
// Cells may register text renderers (bounds coordinates are the renderers'
// frames): the host then finds them under the pointer through textRendererAtPoint.

#include "View.h"

#include <QString>

#include <memory>
#include <vector>

namespace toolkit {

class TableView;
class TextRenderer;

class TableViewCell : public View {
public:
    // initWithStyle:reuseIdentifier:
    explicit TableViewCell(int style = 0, const QString &reuseIdentifier = QString());

    int style() const { return style_; }
    const QString &reuseIdentifier() const { return reuseIdentifier_; }

    // Before a queued cell is handed out for another row. The base deselects without animation.
    virtual void prepareForReuse();
    // Before the cell is shown for a row (after the data source configured it).
    virtual void prepareForDisplay() {}

    bool isSelected() const { return selected_; }
    // The base stores the state and redraws.
    virtual void setSelected(bool selected, bool animated);

    // A copy of the cell showing the same row, for classes that support it; null otherwise.
    virtual std::shared_ptr<TableViewCell> copyCell() const { return nullptr; }

    std::shared_ptr<TableView> tableView() const { return table_.lock(); }
    void setTableView(std::weak_ptr<TableView> t) { table_ = std::move(t); }

    const std::vector<std::shared_ptr<TextRenderer>> &textRenderers() const { return textRenderers_; }
    // Ties each renderer to this cell as the view it draws in (also when called from a constructor).
    void setTextRenderers(std::vector<std::shared_ptr<TextRenderer>> renderers);
    // The registered renderer whose frame holds the point (bounds coordinates).
    std::shared_ptr<TextRenderer> textRendererAtPoint(foundation::Point point) override;
    void didMoveToSuperview() override;

private:
    void tieTextRenderers();
    int style_;
    QString reuseIdentifier_;
    bool selected_ = false;
    std::weak_ptr<TableView> table_;
    std::vector<std::shared_ptr<TextRenderer>> textRenderers_;
};

} // namespace toolkit
