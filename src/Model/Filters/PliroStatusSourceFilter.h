/*
 * Keeps one client name that serves as comparison value, title and archived value; the base
 * supplies the rest.
 */
#pragma once

// Hides statuses posted with one client (exact name). Comments carry no client
// and are never hidden.

#include "PliroStatusFilter.h"

class PliroStatusSourceFilter : public PliroStatusFilter {
public:
    PliroStatusSourceFilter() = default;
    ~PliroStatusSourceFilter() override;

    QString className() const override { return QStringLiteral("PliroStatusSourceFilter"); }
    // The comparison is case-sensitive and covers the whole name: "Web" does not hide a status
    // posted with "Web Lite". A quoted status is not looked at.
    bool validateStatus(const std::shared_ptr<PliroBaseStatus> &status) const override;
    QString title() const override { return source_; }

    const QString &source() const { return source_; }
    void setSource(const QString &source) { source_ = source; }

    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    QString source_;
};
