#pragma once

// The statuses of one topic, paged by a stored page number.

#include "PliroAccountStream.h"

class PliroTrendStatusesStream : public PliroAccountStream {
public:
    PliroTrendStatusesStream() = default;
    ~PliroTrendStatusesStream() override;

    QString className() const override { return QStringLiteral("PliroTrendStatusesStream"); }

    const QString &trendName() const { return trendName_; }
    void setTrendName(const QString &name) { trendName_ = name; }
    uint64_t loadedPage() const { return loadedPage_; }

    // The account prefix, "trend/", the topic name, ".scrollPosition".
    QString autosaveName() const override;
    bool supportsFillingInGaps() const override { return false; }
    // Nothing is sent without a topic name.
    bool _loadNewer() override;
    bool _loadOlder() override;
    // An older page counts; after any page the count is at least 1.
    void addStatuses(const PliroStatusList &statuses, int64_t type) override;
    using PliroAccountStream::addStatuses;

    // "trendname", restored as it is (null included).
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    uint64_t loadedPage_ = 0;
    QString trendName_;
};
