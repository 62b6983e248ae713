#pragma once

// What a table shows: sections, rows and a cell for each visible row (held weakly).

#include "IndexPath.h"

#include <memory>

namespace toolkit {

class TableView;
class TableViewCell;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual qint64 numberOfSectionsInTableView(TableView &tableView) { return 1; }
    virtual qint64 numberOfRowsInSection(TableView &tableView, qint64 section) = 0;
    // Usually TableView::dequeueReusableCell(identifier) or a new cell.
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView &tableView, const IndexPath &indexPath) = 0;
};

} // namespace toolkit
