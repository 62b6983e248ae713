#pragma once

// Hides the statuses of one author (a muted user): by user ID when it has one,
// so a change of screen name does not lift the mute; by screen name otherwise.
// Only the status's own author is tested, never the quoted one.

#include "PliroStatusFilter.h"

#include <cstdint>

class PliroStatusUserFilter : public PliroStatusFilter {
public:
    PliroStatusUserFilter() = default;
    ~PliroStatusUserFilter() override;

    QString className() const override { return QStringLiteral("PliroStatusUserFilter"); }
    bool validateStatus(const std::shared_ptr<PliroBaseStatus> &status) const override;
    QString title() const override { return screenname_; }

    // The same object, or any user filter (highlighters too) with the same user ID.
    bool isEqual(const PliroStatusFilter *other) const override;

    // The author test alone, shared with the highlighter.
    bool matchesAuthor(const PliroBaseStatus &status) const;

    const QString &screenname() const { return screenname_; }
    void setScreenname(const QString &name) { screenname_ = name; }
    uint64_t userID() const { return userID_; }
    void setUserID(uint64_t id) { userID_ = id; }

    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    QString screenname_;
    uint64_t userID_ = 0;
};
