/*
 * Keeps one string that serves as search term, title and archived value, on top of the base's
 * times and quoted-status flag.
 */
#pragma once

// Hides statuses whose text contains the keyword (case-sensitive), also when
// only the quoted status holds it.

#include "PliroStatusFilter.h"

class PliroStatusKeywordFilter : public PliroStatusFilter {
public:
    // Turns on the quoted-status flag, which the base leaves off.
    PliroStatusKeywordFilter();
    ~PliroStatusKeywordFilter() override;

    QString className() const override { return QStringLiteral("PliroStatusKeywordFilter"); }
    bool validateStatus(const std::shared_ptr<PliroBaseStatus> &status) const override;
    QString title() const override { return keyword_; }

    const QString &keyword() const { return keyword_; }
    // Call it before the filter joins an account's list, since validateStatus reads the keyword
    // without a lock.
    void setKeyword(const QString &keyword) { keyword_ = keyword; }

    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    QString keyword_;
};
