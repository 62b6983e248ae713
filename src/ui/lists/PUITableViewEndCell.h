#pragma once

// The footer row of a list: a spinner while older rows load, the end-of-list
// mark, or the request error's text in an inset grey pill. Changes of state
// are applied at the next drawing.

#include "PliroRequestError.h"
#include "Spinner.h"
#include "TableViewCell.h"

#include <memory>

class PUITableViewEndCell : public toolkit::TableViewCell {
public:
    explicit PUITableViewEndCell(int style = 0, const QString &reuseIdentifier = QString());

    bool loading() const { return loading_; }
    void setLoading(bool loading);
    bool isEnded() const { return isEnded_; }
    void setIsEnded(bool ended);
    PliroRequestErrorRef error() const { return error_; }
    void setError(const PliroRequestErrorRef &error);
    bool needsUpdate() const { return needsUpdate_; }
    void setNeedsUpdate(bool n) { needsUpdate_ = n; }
    std::shared_ptr<toolkit::Spinner> activityIndicator() const { return activityIndicator_; }
    void setActivityIndicator(const std::shared_ptr<toolkit::Spinner> &spinner);

    // The line shown for an error: its Chinese text, else "Error Loading List"
    // with the detail code in parentheses unless that is 0 or 200.
    static QString errorText(const PliroRequestError &error);

    void update();
    void layoutSubviews() override;
    void drawRect(const foundation::Rect &dirty) override;

private:
    bool loading_ = false;
    bool isEnded_ = false;
    bool needsUpdate_ = false;
    PliroRequestErrorRef error_;
    std::shared_ptr<toolkit::Spinner> activityIndicator_;
};
