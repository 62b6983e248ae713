/*
 * Searches statuses by keyword, using creation times instead of IDs as page bounds. Both loads go
 * through superpowerRequest and return false without a keyword or a request. The keyword also
 * forms part of the autosave name and is archived, so a restored stream can repeat its search.
 */
#include "PliroSearchStatusesStream.h"

#include "ClassRegistry.h"
#include "PliroBaseStatus.h"
#include "PliroSuperpowerAPI.h"

static const foundation::ClassRegistration<PliroSearchStatusesStream>
    kRegistration("PliroSearchStatusesStream");

PliroSearchStatusesStream::~PliroSearchStatusesStream() = default;

QString PliroSearchStatusesStream::autosaveName() const {
    return PliroAccountStream::autosaveName() + QStringLiteral("search/statuses/") + keyword_ +
           QStringLiteral(".scrollPosition");
}

bool PliroSearchStatusesStream::_loadNewer() {
    // Only a null keyword stops the load; an empty but non-null one passes.
    if (keyword_.isNull()) return false;
    auto api = superpowerRequest(loadNewerResponseCallback());
    if (!api) return false;
    auto newest = newestStatus();
    // One past the newest creation time: 1000 gives 1001, and an empty stream gives 1.
    const double start = double(newest ? newest->createdAt() : 0) + 1;
    api->statusesWithKeyword(keyword_, start, 0, 50);
    return true;
}

bool PliroSearchStatusesStream::_loadOlder() {
    if (keyword_.isNull()) return false;
    auto api = superpowerRequest(loadOlderResponseCallback());
    if (!api) return false;
    auto oldest = oldestStatus();
    // One before the oldest creation time: 1000 gives 999. An empty stream gives -1, which the
    // call below turns into 0, the same end that _loadNewer passes.
    const double end = double(oldest ? oldest->createdAt() : 0) - 1;
    api->statusesWithKeyword(keyword_, 0, end > 0 ? end : 0, 50);
    return true;
}

void PliroSearchStatusesStream::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PliroAccountStream::encodeWithCoder(coder);
    coder.encodeString(keyword_, QStringLiteral("keyword"));
}

foundation::ObjectRef PliroSearchStatusesStream::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                               foundation::ObjectRef self) {
    self = PliroAccountStream::initWithCoder(coder, std::move(self));
    if (!self) return nullptr;
    keyword_ = coder.decodeString(QStringLiteral("keyword"));
    return self;
}
