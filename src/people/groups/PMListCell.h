#pragma once

// One of the account's lists: its name, its member count and description, and
// a disclosure arrow. The row lightens under the pointer and shows the pressed
// look while a click is held; a drag moves the window and drops the press.

#include "TableViewCell.h"

#include <memory>

class PliroList;

class PMListCell : public toolkit::TableViewCell {
public:
    static constexpr double kRedrawDuration = 0.3;

    explicit PMListCell(int style = 0, const QString &reuseIdentifier = QString());

    const std::shared_ptr<PliroList> &list() const { return list_; }
    void setList(const std::shared_ptr<PliroList> &list);

    bool isMouseInside() const { return flags_.isMouseInside; }
    bool isMouseInSubView() const { return flags_.isMouseInSubView; }
    bool isTracking() const { return flags_.isTracking; }

    // The second line: the description ("暂无描述" when empty), led by the member
    // count unless the list has none (the friend circle).
    static QString detailText(const PliroList &list);

    void mouseEntered(const toolkit::Event &e) override;
    void mouseExited(const toolkit::Event &e) override;
    void mouseDown(const toolkit::Event &e) override;
    void mouseUp(const toolkit::Event &e) override;
    void mouseDragged(const toolkit::Event &e) override;
    void updateViewAnimated();
    void drawRect(const foundation::Rect &dirty) override;

private:
    std::shared_ptr<PliroList> list_;
    struct Flags {
        bool isMouseInside : 1 = false;
        bool isMouseInSubView : 1 = false;
        bool superBlue : 1 = false;
        bool isRightMouseDown : 1 = false;
        bool isTracking : 1 = false;
    } flags_;
};
