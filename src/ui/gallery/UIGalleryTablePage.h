#pragma once

// A gallery page of rows: a toolbar strip with a title over a table that fills
// the rest, fed by one object that is the table's data source and delegate.

#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "View.h"

#include <QString>

#include <memory>

namespace uigallery {

class UIGalleryTableRows : public toolkit::TableViewDataSource, public toolkit::TableViewDelegate {};

std::shared_ptr<toolkit::View> makeTablePage(const foundation::Rect &frame, const QString &title,
                                             std::shared_ptr<UIGalleryTableRows> rows);

} // namespace uigallery
