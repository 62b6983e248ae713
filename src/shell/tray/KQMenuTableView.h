#pragma once

// The status menu's table; a plain table with nothing of its own.

#include "TableView.h"

class KQMenuTableView : public toolkit::TableView {
public:
    using TableView::TableView;
    QString className() const override { return QStringLiteral("KQMenuTableView"); }
};
