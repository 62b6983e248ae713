/*
 * Loads the statuses of a topic by page number, with loadedPage_ linking the requests to the
 * answers. _loadNewer asks for page 1 again each time, _loadOlder for the page after the count,
 * and addStatuses moves the count when an answer arrives. Both loads need a topic name.
 */
#include "PliroTrendStatusesStream.h"

#include "ClassRegistry.h"
#include "PliroAPI.h"

static const foundation::ClassRegistration<PliroTrendStatusesStream>
    kRegistration("PliroTrendStatusesStream");

PliroTrendStatusesStream::~PliroTrendStatusesStream() = default;

QString PliroTrendStatusesStream::autosaveName() const {
    return PliroAccountStream::autosaveName() + QStringLiteral("trend/") + trendName_ +
           QStringLiteral(".scrollPosition");
}

bool PliroTrendStatusesStream::_loadNewer() {
    if (trendName_.isNull()) return false;
    auto api = request(loadNewerResponseCallback());
    if (!api) return false;
    api->trendStatusesWithTrend(trendName_, 1, 100);
    return true;
}

bool PliroTrendStatusesStream::_loadOlder() {
    if (trendName_.isNull()) return false;
    auto api = request(loadOlderResponseCallback());
    if (!api) return false;
    // The count moves in addStatuses, not here, so a load that adds nothing asks for the same page
    // again.
    api->trendStatusesWithTrend(trendName_, int64_t(loadedPage_ + 1), 100);
    return true;
}

void PliroTrendStatusesStream::addStatuses(const PliroStatusList &statuses, int64_t type) {
    // Counted before the lower limit applies: a first newer page takes 0 to 1, the next older one
    // makes it 2, and a later refresh leaves it at 2.
    if (type == AddingOlder) ++loadedPage_;
    if (loadedPage_ < 1) loadedPage_ = 1;
    PliroAccountStream::addStatuses(statuses, type);
}

void PliroTrendStatusesStream::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    PliroAccountStream::encodeWithCoder(coder);
    // The page count is not written with the name, so a newly built stream starts counting from 0
    // after restoring.
    coder.encodeString(trendName_, QStringLiteral("trendname"));
}

foundation::ObjectRef PliroTrendStatusesStream::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                              foundation::ObjectRef self) {
    self = PliroAccountStream::initWithCoder(coder, std::move(self));
    if (!self) return nullptr;
    trendName_ = coder.decodeString(QStringLiteral("trendname"));
    return self;
}
