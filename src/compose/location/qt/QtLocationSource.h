#pragma once

// Fixes from Qt Positioning: the GeoClue 2 service under the program's desktop
// file id, else Qt's default source. A fix without a horizontal accuracy is
// handed on as invalid. Its own library (pliro_location), which PMLocationManager
// opens at the first use: Qt Positioning is not loaded by a start.

#include "LocationSource.h"

#include <QPointer>

class QGeoPositionInfoSource;

class QtLocationSource : public LocationSource {
public:
    explicit QtLocationSource(const QString &desktopId);
    ~QtLocationSource() override;

    bool servicesEnabled() const override;
    void startUpdating() override;
    void stopUpdating() override;

private:
    QPointer<QGeoPositionInfoSource> source_;
};
