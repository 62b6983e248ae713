#pragma once

// One row of a rounded group on a light grey page: the group's border, rounded
// corners on the first and last rows of a section, a fill that darkens evenly
// over the whole group, separators between rows and a white highlight under the
// last row. While a press is held inside a row that can act, it shows the
// pressed fill. Subclasses draw their contents in drawCellContent. Cells draw
// on the main thread.

#include "TableViewCell.h"

#include <cstdint>

class PMGroupedCell : public toolkit::TableViewCell {
public:
    static constexpr double kOuterRadius = 5;
    static constexpr double kInnerRadius = 4;

    explicit PMGroupedCell(int style = 0, const QString &reuseIdentifier = QString());

    bool isFirstRow() const { return firstRow_; }
    void setIsFirstRow(bool f) { firstRow_ = f; }
    bool isLastRow() const { return lastRow_; }
    void setIsLastRow(bool l) { lastRow_ = l; }
    bool canPerformAction() const { return canPerformAction_; }
    void setCanPerformAction(bool c) { canPerformAction_ = c; }
    double paddingLeftRight() const { return padding_; }
    void setPaddingLeftRight(double p) { padding_ = p; }
    int64_t rowIndex() const { return rowIndex_; }
    void setRowIndex(int64_t r) { rowIndex_ = r; }
    int64_t allRows() const { return allRows_; }
    void setAllRows(int64_t n) { allRows_ = n; }

    void prepareForReuse() override;
    void drawRect(const foundation::Rect &dirty) override;
    // The group rectangle inside the border.
    virtual void drawCellContent(const foundation::Rect &groupRect) {}

    // The toolkit redraws nothing on a press, so the pressed look is marked here.
    void mouseDown(const toolkit::Event &e) override;
    void mouseUp(const toolkit::Event &e) override;
    void mouseDragged(const toolkit::Event &e) override;

private:
    bool firstRow_ = false;
    bool lastRow_ = false;
    bool canPerformAction_ = false;
    double padding_ = 12;
    int64_t rowIndex_ = 0;
    int64_t allRows_ = 1;
};
