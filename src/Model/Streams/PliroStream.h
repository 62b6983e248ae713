#pragma once

// The base of every stream behind a timeline screen: the loading interface
// screens call, the autosave name, the ID of the newest status the user has
// seen (kept in the user defaults) and the time a screen last showed it.

#include "KeyedArchiver.h"
#include "Object.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class PliroBaseStatus;
class PliroDummyGapStatus;

using PliroStatusList = std::vector<std::shared_ptr<PliroBaseStatus>>;

class PliroStream : public foundation::Object, public foundation::Coding {
public:
    // The index answered for a status that is not listed.
    static constexpr int64_t NotFound = std::numeric_limits<int64_t>::max();

    PliroStream();
    ~PliroStream() override;

    QString className() const override { return QStringLiteral("PliroStream"); }

    // --- loading ---------------------------------------------------------------
    virtual void loadNewer() {}
    virtual void loadOlder() {}
    virtual void retryLoadOlder() {}
    virtual void fillInGap(const std::shared_ptr<PliroDummyGapStatus> &) {}
    virtual bool supportsFillingInGaps() const { return false; }
    virtual bool canLoadNewer() const { return true; }
    virtual bool isStreamEnded() const { return false; }
    bool hasData() { return !statuses()->empty(); }

    // --- the list ----------------------------------------------------------------
    // The list object itself; screens keep it and read it directly.
    virtual std::shared_ptr<PliroStatusList> statuses();
    // Puts a copy of the given statuses into the same list object.
    virtual void setStatuses(const PliroStatusList &statuses);
    virtual int64_t statuseIndexByID(uint64_t) { return 0; }

    // --- persisted state ----------------------------------------------------------
    // The key prefix in the user defaults; null for a stream that keeps nothing.
    virtual QString autosaveName() const { return QString(); }
    // autosaveName followed by "/viewedMostRecentID"; null with it.
    QString viewedMostRecentIDKey() const;
    // In memory; read from the user defaults while the memory holds 0.
    uint64_t viewedMostRecentID();
    void setViewedMostRecentID(uint64_t statusID);
    // Seconds since the reference date when a screen last stopped showing the stream.
    double cacheTime() const { return cacheTime_; }
    void setCacheTime(double t) { cacheTime_ = t; }

    // Nothing is archived; a restored stream starts empty.
    void encodeWithCoder(foundation::KeyedArchiver &) const override {}
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &, foundation::ObjectRef self) override {
        return self;
    }

private:
    std::shared_ptr<PliroStatusList> statuses_;
    uint64_t viewedMostRecentID_ = 0;
    double cacheTime_ = 0;
};
