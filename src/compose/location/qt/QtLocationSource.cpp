/*
 * Wraps a Qt position source and turns its signals into the LocationSource calls deliver() and
 * fail(). The constructor picks the source and connects both signals; nothing flows until
 * startUpdating(). When no source could be made, the object still exists, reports its services as
 * disabled and ignores start and stop.
 */
#include "QtLocationSource.h"

#include <QGeoPositionInfoSource>

#include <limits>

QtLocationSource::QtLocationSource(const QString &desktopId) {
    QVariantMap params{{QStringLiteral("desktopId"), desktopId}};
    source_ = QGeoPositionInfoSource::createSource(QStringLiteral("geoclue2"), params, nullptr);
    if (!source_) source_ = QGeoPositionInfoSource::createDefaultSource(nullptr);
    if (!source_) return;
    // The source is also the context object, so both connections, which capture this, end when the
    // destructor deletes it.
    QObject::connect(
        source_, &QGeoPositionInfoSource::positionUpdated, source_, [this](const QGeoPositionInfo &info) {
            if (!info.isValid()) return;
            const double accuracy = info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                                        ? info.attribute(QGeoPositionInfo::HorizontalAccuracy)
                                        : std::numeric_limits<double>::quiet_NaN();
            const auto c = info.coordinate();
            // Qt counts milliseconds and PMLocation gets seconds: 1500 becomes 1.5. A fix without
            // a valid time gets 0.
            const double stamp =
                info.timestamp().isValid() ? info.timestamp().toMSecsSinceEpoch() / 1000.0 : 0;
            deliver({std::make_shared<PMLocation>(c.latitude(), c.longitude(), accuracy, stamp)});
        });
    QObject::connect(source_, &QGeoPositionInfoSource::errorOccurred, source_,
                     [this](QGeoPositionInfoSource::Error e) {
                         // Only a refused access keeps its own code; every other Qt error is
                         // reported as OtherError.
                         fail(e == QGeoPositionInfoSource::AccessError ? AccessDenied : OtherError);
                     });
}

QtLocationSource::~QtLocationSource() {
    if (source_) delete source_.data();
}

bool QtLocationSource::servicesEnabled() const {
    return source_ && source_->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

void QtLocationSource::startUpdating() {
    if (source_) {
        source_->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
        source_->startUpdates();
    }
}

void QtLocationSource::stopUpdating() {
    if (source_) source_->stopUpdates();
}

// The entry point PMLocationManager looks up when it opens this library.
extern "C" Q_DECL_EXPORT void pliroCreateQtLocationSource(const QString &desktopId,
                                                          std::shared_ptr<LocationSource> &source) {
    source = std::make_shared<QtLocationSource>(desktopId);
}
