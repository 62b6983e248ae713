/*
 * Supplies a filter with no settings of its own: the verdict comes from the status alone, the
 * title is a null string, and encoding leaves out even the base's times and flag.
 */
#pragma once

// Hides statuses that the service marked as advertisements.

#include "PliroStatusFilter.h"

class PliroStatusAdvertisementFilter : public PliroStatusFilter {
public:
    PliroStatusAdvertisementFilter() = default;
    ~PliroStatusAdvertisementFilter() override;

    QString className() const override { return QStringLiteral("PliroStatusAdvertisementFilter"); }
    bool validateStatus(const std::shared_ptr<PliroBaseStatus> &status) const override;
    QString title() const override { return QString(); }

    // Never archived.
    void encodeWithCoder(foundation::KeyedArchiver &) const override {}
};
