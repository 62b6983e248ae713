#pragma once

// One fix of a location source: degrees, a horizontal accuracy in metres
// (negative or NaN: invalid) and a time stamp in seconds since 1970.

#include "Object.h"

#include <cmath>

class PMLocation : public foundation::Object {
public:
    PMLocation(double latitude, double longitude, double horizontalAccuracy, double timestamp)
        : latitude_(latitude), longitude_(longitude), accuracy_(horizontalAccuracy), timestamp_(timestamp) {}
    QString className() const override { return QStringLiteral("PMLocation"); }

    double latitude() const { return latitude_; }
    double longitude() const { return longitude_; }
    double horizontalAccuracy() const { return accuracy_; }
    double timestamp() const { return timestamp_; }
    bool hasValidAccuracy() const { return !std::isnan(accuracy_) && accuracy_ >= 0; }

private:
    double latitude_, longitude_, accuracy_, timestamp_;
};
