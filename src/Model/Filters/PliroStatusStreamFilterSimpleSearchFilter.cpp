/*
 * Checks a row's own fields first and then those of the status it quotes, through the same helper.
 */
#include "PliroStatusStreamFilterSimpleSearchFilter.h"

#include "PliroBaseStatus.h"
#include "PliroUser.h"

PliroStatusStreamFilterSimpleSearchFilter::~PliroStatusStreamFilterSimpleSearchFilter() = default;

namespace {

bool found(const QString &text, const QString &query) {
    // A null text would contain an empty query, so it is ruled out first; with an empty query any
    // non-null field matches.
    return !text.isNull() && text.contains(query, Qt::CaseInsensitive);
}

bool matches(const PliroBaseStatus &status, const QString &query) {
    if (found(status.text(), query)) return true;
    const auto author = status.user();
    return author && (found(author->screenName(), query) || found(author->remark(), query));
}

} // namespace

bool PliroStatusStreamFilterSimpleSearchFilter::validStatus(const std::shared_ptr<PliroBaseStatus> &status) const {
    if (!status || status->isDummy()) return false;
    if (matches(*status, query_)) return true;
    // Goes one level deep: a status quoted by the quoted one is not searched.
    const auto quoted = status->quotedBaseStatus();
    return quoted && matches(*quoted, query_);
}
