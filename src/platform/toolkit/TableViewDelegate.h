#pragma once

// Heights, headers and the table's notices (held weakly).

#include "Event.h"
#include "IndexPath.h"
#include "ScrollViewDelegate.h"

#include <memory>

namespace toolkit {

class TableView;
class TableViewCell;
class View;

class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual double heightForRow(TableView &tableView, const IndexPath &indexPath) { return 44; }
    // A view above the section's rows; its frame height is the header's height. Null for none.
    virtual std::shared_ptr<View> headerViewForSection(TableView &tableView, qint64 section) {
        return nullptr;
    }
    // Whether a mouse-down on the row selects it (a right click may keep the selection).
    virtual bool shouldSelectRow(TableView &tableView, const IndexPath &indexPath, const Event *event) {
        return true;
    }
    // A press and release on the same row.
    virtual void didClickRow(TableView &tableView, const IndexPath &indexPath, const Event &event) {}
    virtual void selectionDidChange(TableView &tableView) {}
    // A cell is about to be shown for the row.
    virtual void willDisplayCell(TableView &tableView, TableViewCell &cell, const IndexPath &indexPath) {}
};

} // namespace toolkit
