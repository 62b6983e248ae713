#pragma once

// One 40-point row of the suggestion pop-up: a 26-point avatar (none for action
// rows, type 99) and the item's text with its subtext in brackets. An animated
// selection shows a brighter blue for an instant and then crossfades to the
// selected look. A reused or removed row stops its avatar download.

#include "KQWebImageView.h"
#include "PliroAutocompleteResultItem.h"
#include "TableViewCell.h"

class KQAutoCompleteCell : public toolkit::TableViewCell {
public:
    static const QString kReuseIdentifier;
    static constexpr double kSelectFadeDelay = 0.1;
    static constexpr double kSelectFadeDuration = 0.25;
    static constexpr double kDeselectFadeDuration = 0.1;

    explicit KQAutoCompleteCell(int style = 0, const QString &reuseIdentifier = kReuseIdentifier);

    const PliroAutocompleteResultItemRef &result() const { return result_; }
    // Stores the item and starts its avatar.
    void setResult(const PliroAutocompleteResultItemRef &item);
    const std::shared_ptr<KQWebImageView> &imageView() const { return imageView_; }
    bool superBlue() const { return superBlue_; }
    // What the row shows as text: the text, then " (subtext)" when there is one.
    static QString displayText(const PliroAutoCompleteResultItem &item);

    void prepareForReuse() override;
    void willMoveToSuperview(const std::shared_ptr<toolkit::View> &newSuperview) override;
    void didMoveToSuperview() override;
    void setSelected(bool selected, bool animated) override;
    void drawRect(const foundation::Rect &dirty) override;

private:
    void attachImageView();
    PliroAutocompleteResultItemRef result_;
    std::shared_ptr<KQWebImageView> imageView_;
    bool superBlue_ = false;
};
