#include "PMLocationManager.h"

#include "Alert.h"
#include "Clock.h"
#include "DesktopEntry.h"
#include "Error.h"
#include "LazyLibrary.h"
#include "LocalizedStrings.h"
#include "Log.h"
#include "NotificationCenter.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

const QString PMLocationManagerDidStartUpdatingNotification =
    QStringLiteral("PMLocationManagerDidStartUpdatingNotification");
const QString PMLocationManagerDidFinishUpdatingNotification =
    QStringLiteral("PMLocationManagerDidFinishUpdatingNotification");
const QString PMLocationManagerDidFailedToUpdateNotification =
    QStringLiteral("PMLocationManagerDidFailedToUpdateNotification");
const QString PMLocationManagerNotificationLocationKey =
    QStringLiteral("PMLocationManagerNotificationLocationKey");
const QString PMLocationManagerNotificationErrorKey = QStringLiteral("PMLocationManagerNotificationErrorKey");
const QString PMLocationManagerErrorDomain = QStringLiteral("PMLocationManagerErrorDomain");

namespace {
constexpr double kMaximumFixAge = 7.5;
constexpr double kGoodEnoughAccuracy = 400;
constexpr int kFixesBeforeGivingUp = 4;

using SourceEntry = void (*)(const QString &desktopId, std::shared_ptr<LocationSource> &source);

// The module lies beside the layers' shared libraries (pliro_foundation's folder).
QByteArray modulePath() {
    Dl_info info{};
    const auto anchor = static_cast<void (*)(const QString &)>(&foundation::log);
    if (!dladdr(reinterpret_cast<void *>(anchor), &info) || !info.dli_fname) return QByteArray();
    return QFile::encodeName(QFileInfo(QString::fromLocal8Bit(info.dli_fname))
                                 .absoluteDir()
                                 .filePath(QStringLiteral(PLIRO_LOCATION_MODULE)));
}

// Without the module: no positioning at all, which the manager reports as such.
class UnavailableLocationSource : public LocationSource {
public:
    bool servicesEnabled() const override { return false; }
    void startUpdating() override {}
    void stopUpdating() override {}
};

// Qt Positioning's source from its own library, opened once and kept.
std::shared_ptr<LocationSource> makeDesktopSource() {
    static SourceEntry entry = nullptr;
    static auto &library = *new foundation::LazyLibrary(
        modulePath(), QStringLiteral("positioning"), [](foundation::LazyLibrary::Symbols &resolve) {
            return resolve("pliroCreateQtLocationSource", entry);
        });
    std::shared_ptr<LocationSource> source;
    if (library.load()) entry(desktop::desktopFileId(), source);
    if (!source) source = std::make_shared<UnavailableLocationSource>();
    return source;
}
} // namespace

const std::shared_ptr<PMLocationManager> &PMLocationManager::sharedManager() {
    static const auto &shared =
        *new std::shared_ptr<PMLocationManager>(std::make_shared<PMLocationManager>());
    return shared;
}

PMLocationManager::~PMLocationManager() {
    if (timeoutTimer_) timeoutTimer_->invalidate();
}

void PMLocationManager::setSource(std::shared_ptr<LocationSource> source) {
    if (source_) source_->setHandlers(nullptr, nullptr);
    source_ = std::move(source);
    if (!source_) return;
    std::weak_ptr<PMLocationManager> weak = std::static_pointer_cast<PMLocationManager>(shared_from_this());
    source_->setHandlers(
        [weak](const std::vector<std::shared_ptr<PMLocation>> &fixes) {
            if (auto self = weak.lock()) self->didUpdateLocations(fixes);
        },
        [weak](LocationSource::Error e) {
            if (auto self = weak.lock()) self->didFailWithError(e);
        });
}

LocationSource &PMLocationManager::source() {
    if (!source_) setSource(makeDesktopSource());
    return *source_;
}

void PMLocationManager::startUpdatingLocation() {
    ++pendingRecipientCount_;
    if (updating_) return;
    if (!source().servicesEnabled()) {
        locatingFailedWithErrorCode(ServicesDisabled);
        return;
    }
    updating_ = true;
    mostAccurateLocation_.reset();
    retryTimes_ = 0;
    source().startUpdating();
    std::weak_ptr<PMLocationManager> weak = std::static_pointer_cast<PMLocationManager>(shared_from_this());
    if (timeoutTimer_) timeoutTimer_->invalidate();
    timeoutTimer_ = foundation::Timer::scheduled(timeoutInterval_, false, [weak](foundation::Timer &) {
        if (auto self = weak.lock()) self->timeout();
    });
    foundation::NotificationCenter::defaultCenter().post(PMLocationManagerDidStartUpdatingNotification,
                                                         shared_from_this());
}

void PMLocationManager::stopUpdatingLocation() {
    if (!updating_) return;
    if (--pendingRecipientCount_ < 1) stopUpdatingLocationInternal();
}

void PMLocationManager::stopUpdatingLocationInternal() {
    pendingRecipientCount_ = 0;
    updating_ = false;
    if (source_) source_->stopUpdating();
    if (timeoutTimer_) {
        timeoutTimer_->invalidate();
        timeoutTimer_.reset();
    }
}

void PMLocationManager::timeout() {
    if (!updating_) return;
    stopUpdatingLocationInternal();
    if (!mostAccurateLocation_)
        locatingFailedWithErrorCode(TimedOut);
    else
        locatingSuccessWithLocation(mostAccurateLocation_);
}

void PMLocationManager::didUpdateLocations(const std::vector<std::shared_ptr<PMLocation>> &locations) {
    // A late delivery after a stop starts nothing.
    if (!updating_ || locations.empty() || !locations.back()) return;
    const auto location = locations.back();
    ++retryTimes_;
    const double age = foundation::Clock::timeIntervalSince1970() - location->timestamp();
    if (age > kMaximumFixAge || !location->hasValidAccuracy()) return;
    latestLocation_ = location;
    if (!mostAccurateLocation_ ||
        mostAccurateLocation_->horizontalAccuracy() > location->horizontalAccuracy()) {
        mostAccurateLocation_ = location;
        if (location->horizontalAccuracy() <= kGoodEnoughAccuracy) {
            stopUpdatingLocationInternal();
            locatingSuccessWithLocation(location);
            return;
        }
    }
    if (retryTimes_ >= kFixesBeforeGivingUp) {
        stopUpdatingLocationInternal();
        locatingSuccessWithLocation(mostAccurateLocation_);
    }
}

void PMLocationManager::didFailWithError(LocationSource::Error error) {
    if (!updating_) return;
    stopUpdatingLocationInternal();
    locatingFailedWithErrorCode(error == LocationSource::AccessDenied ? AccessDenied : UnknownError);
}

void PMLocationManager::locatingSuccessWithLocation(const std::shared_ptr<PMLocation> &location) {
    QVariantMap info;
    if (location) info.insert(PMLocationManagerNotificationLocationKey, foundation::toVariant(location));
    foundation::NotificationCenter::defaultCenter().post(PMLocationManagerDidFinishUpdatingNotification,
                                                         shared_from_this(), info);
}

void PMLocationManager::locatingFailedWithErrorCode(unsigned code) {
    auto error = foundation::Error::make(PMLocationManagerErrorDomain, int64_t(code));
    foundation::NotificationCenter::defaultCenter().post(
        PMLocationManagerDidFailedToUpdateNotification, shared_from_this(),
        {{PMLocationManagerNotificationErrorKey, foundation::toVariant(error)}});
    QString informative;
    switch (code) {
    case ServicesDisabled:
    case AccessDenied:
        informative = foundation::localized("Please enable location services for this app");
        break;
    case TimedOut:
        informative = foundation::localized("Locating timed out");
        break;
    default:
        informative = foundation::localized("Unknow error.");
        break;
    }
    if (failureAlert_ && failureAlert_->isShowing()) failureAlert_->answer(toolkit::Alert::DefaultReturn);
    failureAlert_ =
        toolkit::Alert::create(foundation::localized("Locating Failed"), foundation::localized("OK"),
                               QString(), QStringLiteral("%1").arg(informative));
    failureAlert_->runApplicationModal({});
}
