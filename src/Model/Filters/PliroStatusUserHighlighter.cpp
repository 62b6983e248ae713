/*
 * Uses the filter walk for its side effect: a matching status is marked special, and the answer is
 * false on every path so that it stays visible. The author test and the archived name and ID come
 * from the user filter.
 */
#include "PliroStatusUserHighlighter.h"

#include "ClassRegistry.h"
#include "PliroBaseStatus.h"

static const foundation::ClassRegistration<PliroStatusUserHighlighter>
    kRegistration("PliroStatusUserHighlighter");

PliroStatusUserHighlighter::~PliroStatusUserHighlighter() = default;

bool PliroStatusUserHighlighter::validateStatus(const std::shared_ptr<PliroBaseStatus> &status) const {
    if (!status) return false;
    // A post by the author is settled here, so its text is not searched for a mention as well.
    if (highlightPosts_ && matchesAuthor(*status)) {
        status->setIsSpecial(true);
        return false;
    }
    // Without a screen name "@" alone would match every mention.
    if (highlightMentions_ && !screenname().isEmpty() &&
        status->text().contains(QLatin1Char('@') + screenname()))
        status->setIsSpecial(true);
    return false;
}

foundation::ObjectRef PliroStatusUserHighlighter::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                                foundation::ObjectRef self) {
    // The inherited part restores the name and ID; the flags are then set outright, whatever this
    // object held before.
    self = PliroStatusUserFilter::initWithCoder(coder, std::move(self));
    highlightPosts_ = true;
    highlightMentions_ = false;
    return self;
}
