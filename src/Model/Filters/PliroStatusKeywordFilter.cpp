/*
 * Tests a status's text for the keyword, going from the status down its quoted chain and stopping
 * at the first hit. The keyword is archived after the base fields and read back in the same order.
 */
#include "PliroStatusKeywordFilter.h"

#include "ClassRegistry.h"
#include "PliroBaseStatus.h"

static const foundation::ClassRegistration<PliroStatusKeywordFilter>
    kRegistration("PliroStatusKeywordFilter");

PliroStatusKeywordFilter::PliroStatusKeywordFilter() {
    setFilterQuotedStatus(true);
}

PliroStatusKeywordFilter::~PliroStatusKeywordFilter() = default;

bool PliroStatusKeywordFilter::validateStatus(const std::shared_ptr<PliroBaseStatus> &status) const {
    // Every string contains the empty string, so without this check a filter with no keyword would
    // hide everything that has a status.
    if (keyword_.isEmpty()) return false;
    // The quoted chain is a tree built from one answer, so this walk ends.
    for (auto current = status; current; current = current->quotedBaseStatus()) {
        if (current->text().contains(keyword_)) return true;
        if (!filterQuotedStatus()) break;
    }
    return false;
}

void PliroStatusKeywordFilter::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PliroStatusFilter::encodeWithCoder(coder);
    coder.encodeString(keyword_, QStringLiteral("keyword"));
}

foundation::ObjectRef PliroStatusKeywordFilter::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                              foundation::ObjectRef self) {
    // The base goes first because it overwrites the quoted-status flag from the archive; the
    // setter below must have the last word.
    self = PliroStatusFilter::initWithCoder(coder, std::move(self));
    keyword_ = coder.decodeString(QStringLiteral("keyword"));
    // Keyword filters always look into the quoted status, whatever was archived.
    setFilterQuotedStatus(true);
    return self;
}
