#pragma once

// A row of the searches screen: a saved search with a small remove button that
// fades in while the pointer is over the row, a trend, or the loading row (a
// spinner and no text).

#include "Button.h"
#include "PMGroupedTextCell.h"
#include "Spinner.h"

#include <memory>

class PliroAccount;

class PMTrendTitleCell : public PMGroupedTextCell {
public:
    static constexpr double kRemoveButtonSize = 9;
    static constexpr double kRemoveButtonMargin = 10;
    static constexpr double kHiddenScale = 0.1;
    static constexpr double kShownAlpha = 0.3;
    static constexpr double kFadeDuration = 0.2;

    explicit PMTrendTitleCell(int style = 0, const QString &reuseIdentifier = QString());

    const std::shared_ptr<toolkit::Button> &removeButton() const { return removeButton_; }
    // Made on first use.
    std::shared_ptr<toolkit::Spinner> indicatorView();
    std::shared_ptr<PliroAccount> account() const { return account_.lock(); }
    void setAccount(const std::weak_ptr<PliroAccount> &account) { account_ = account; }
    bool canRemove() const { return canRemove_; }
    void setCanRemove(bool canRemove);
    bool loading() const { return loading_; }
    void setLoading(bool loading);

    // The remove button's place for a cell of that size and group margin.
    static foundation::Rect removeButtonFrame(const foundation::Rect &cellBounds, double padding);

    void mouseEntered(const toolkit::Event &e) override;
    void mouseExited(const toolkit::Event &e) override;
    void layoutSubviews() override;
    void viewDidMoveToWindow() override;
    void remove();
    foundation::EdgeInsets textEdgeInsets() const override;
    int32_t lineBreakMode() const override { return kDefaultLineBreakMode; }
    void drawCellContent(const foundation::Rect &groupRect) override;

private:
    // Fades the button in or out by where the pointer is now.
    void updateRemoveButtonForPointer();

    std::shared_ptr<toolkit::Button> removeButton_;
    std::shared_ptr<toolkit::Spinner> indicatorView_;
    std::weak_ptr<PliroAccount> account_;
    bool canRemove_ = false;
    bool loading_ = false;
};
