#pragma once

// The program's one location service. Compose windows ask it to start and stop;
// it counts them, keeps the most accurate fix of the current attempt and ends as
// soon as a fix is accurate enough, after four fixes or after a time-out, and
// announces the start, the result or the failure by notifications (object: the
// service). A failure is also shown in an alert. Main thread only.

#include "LocationSource.h"
#include "Object.h"
#include "Timer.h"

#include <QString>

#include <memory>

namespace toolkit {
class Alert;
}

extern const QString PMLocationManagerDidStartUpdatingNotification;
extern const QString PMLocationManagerDidFinishUpdatingNotification;
extern const QString PMLocationManagerDidFailedToUpdateNotification;
extern const QString PMLocationManagerNotificationLocationKey; // a PMLocation; absent when none
extern const QString PMLocationManagerNotificationErrorKey;    // a foundation::Error
extern const QString PMLocationManagerErrorDomain;

class PMLocationManager : public foundation::Object {
public:
    enum ErrorCode : unsigned { UnknownError = 0, ServicesDisabled = 1, AccessDenied = 2, TimedOut = 3 };

    // Made once; its source is the desktop's positioning, made on first use.
    static const std::shared_ptr<PMLocationManager> &sharedManager();
    PMLocationManager() = default;
    ~PMLocationManager() override;
    QString className() const override { return QStringLiteral("PMLocationManager"); }

    // Tests give their own source (before the first start).
    void setSource(std::shared_ptr<LocationSource> source);

    void startUpdatingLocation();
    void stopUpdatingLocation();

    bool isUpdating() const { return updating_; }
    int pendingRecipientCount() const { return pendingRecipientCount_; }
    int retryTimes() const { return retryTimes_; }
    double timeoutInterval() const { return timeoutInterval_; }
    void setTimeoutInterval(double t) { timeoutInterval_ = t; }
    std::shared_ptr<PMLocation> latestLocation() const { return latestLocation_; }
    std::shared_ptr<PMLocation> mostAccurateLocation() const { return mostAccurateLocation_; }
    // The alert of the last failure (tests answer it).
    std::shared_ptr<toolkit::Alert> failureAlert() const { return failureAlert_; }

    // The source's deliveries.
    void didUpdateLocations(const std::vector<std::shared_ptr<PMLocation>> &locations);
    void didFailWithError(LocationSource::Error error);
    void timeout();

private:
    LocationSource &source();
    void stopUpdatingLocationInternal();
    void locatingSuccessWithLocation(const std::shared_ptr<PMLocation> &location);
    void locatingFailedWithErrorCode(unsigned code);

    std::shared_ptr<LocationSource> source_;
    bool updating_ = false;
    int pendingRecipientCount_ = 0;
    int retryTimes_ = 0;
    double timeoutInterval_ = 10;
    std::shared_ptr<PMLocation> latestLocation_;
    std::shared_ptr<PMLocation> mostAccurateLocation_;
    std::shared_ptr<foundation::Timer> timeoutTimer_;
    std::shared_ptr<toolkit::Alert> failureAlert_;
};
