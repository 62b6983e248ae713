#pragma once

// The base of the account's status filters: one test per filter, run off the
// main thread by the streams. A filter is complete before it joins an account's
// list and is never changed afterwards, so a walk can read it without a lock.

#include "KeyedArchiver.h"
#include "Object.h"

#include <QString>

#include <memory>
#include <vector>

class PliroBaseStatus;

class PliroStatusFilter : public foundation::Object, public foundation::Coding {
public:
    PliroStatusFilter() = default;
    ~PliroStatusFilter() override;

    QString className() const override { return QStringLiteral("PliroStatusFilter"); }

    // True when the status is to be hidden. May set the status's display marks
    // (mentionedMe, isSpecial). Called on a background queue.
    virtual bool validateStatus(const std::shared_ptr<PliroBaseStatus> &status) const;
    // What the preference pane lists; null in the base.
    virtual QString title() const { return title_; }

    // Any other filter is equal only to itself.
    virtual bool isEqual(const PliroStatusFilter *other) const { return other == this; }

    // Seconds since the reference date.
    double createTime() const { return createTime_; }
    void setCreateTime(double t) { createTime_ = t; }
    double expireTime() const { return expireTime_; }
    void setExpireTime(double t) { expireTime_ = t; }
    // 0 or less: for ever.
    double duration() const { return expireTime_ - createTime_; }
    bool filterQuotedStatus() const { return filterQuotedStatus_; }
    void setFilterQuotedStatus(bool v) { filterQuotedStatus_ = v; }

    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    double createTime_ = 0;
    double expireTime_ = 0;
    bool filterQuotedStatus_ = false;
    QString title_;
};

// What a stream's filter walk receives: a fresh list per call, of filters that
// nobody changes any more.
using PliroStatusFilterList = std::vector<std::shared_ptr<const PliroStatusFilter>>;
