#pragma once

// The find bar's search: keeps a row when the query occurs, ignoring case, in
// the status's text, author's screen name or remark, or in those of its quoted
// status. Placeholder rows never pass.

#include "PliroStatusStreamFilter.h"

#include <QString>

class PliroStatusStreamFilterSimpleSearchFilter : public PliroStatusStreamFilter {
public:
    PliroStatusStreamFilterSimpleSearchFilter() = default;
    ~PliroStatusStreamFilterSimpleSearchFilter() override;

    QString className() const override { return QStringLiteral("PliroStatusStreamFilterSimpleSearchFilter"); }
    bool validStatus(const std::shared_ptr<PliroBaseStatus> &status) const override;

    // The one search filter every find bar shares.
    static std::shared_ptr<PliroStatusStreamFilterSimpleSearchFilter> defaultStatusStreamFilter() {
        return PliroStatusStreamFilter::defaultStatusStreamFilter<
            PliroStatusStreamFilterSimpleSearchFilter>();
    }

    const QString &query() const { return query_; }
    void setQuery(const QString &query) { query_ = query; }

private:
    QString query_;
};
