#pragma once

// The status list behind one timeline screen, newest first: the loading
// protocol with its flags and stored errors, adding a page by adding type with
// duplicates dropped, pinned top statuses, optional filtering off the main
// thread with a list of hidden statuses, unread tracking and the stream
// notifications. Main thread only, apart from the filter walk.

#include "PliroCallback.h"
#include "PliroStatusFilter.h"
#include "PliroStream.h"

#include <QString>

#include <cstdint>
#include <memory>

class PliroRequestError;
namespace foundation {
struct Notification;
}

// Posted with the stream as object after every addition.
extern const QString PliroStreamStatusChangedNotification;
extern const QString PliroStatusStreamDidReceiveNewStatusesNotificationKey;
extern const QString PliroStatusStreamDidReceiveRequestErrorNotificationKey;
extern const QString PliroStatusStreamDidRemoveStatusNotificationKey;
// User-info keys of the stream notifications.
extern const QString PliroStatusStreamNotificationAddingTypeKey;    // qint64
extern const QString PliroStatusStreamNotificationStatusesArrayKey; // ObjectArray
extern const QString PliroStatusStreamNotificationRequestErrorKey;  // PliroRequestError
extern const QString PliroStatusStreamNotificationBaseStatusKey;    // PliroBaseStatus
extern const QString PliroStatusStreamNotificationStatusIndexKey;   // qint64
// Observed for any sender: object the deleted status.
extern const QString PliroStatusDeleteNotification;
// Observed for any sender: a column goes away; user info carries its identifier.
extern const QString PliroObjectWithIdentifierWillDeallocNotification;
extern const QString PliroObjectUserInfoUniqueIdentifierKey;

class PliroConcreteStatusesStream : public PliroStream {
public:
    // Adding types.
    enum : int64_t { AddingNewer = 0, AddingOlder = 1, AddingGap = 2 };

    PliroConcreteStatusesStream();
    ~PliroConcreteStatusesStream() override;

    QString className() const override { return QStringLiteral("PliroConcreteStatusesStream"); }

    // --- loading ---------------------------------------------------------------
    void loadNewer() override;
    void loadOlder() override;
    void retryLoadOlder() override;
    void markAtEnd() { atEnd_ = true; }
    bool isStreamEnded() const override { return atEnd_; }
    bool isLoadingNewer() const { return loadingNewer_; }
    bool isLoadingOlder() const { return loadingOlder_; }
    std::shared_ptr<PliroRequestError> loadNewerError() const { return loadNewerError_; }
    std::shared_ptr<PliroRequestError> loadOlderError() const { return loadOlderError_; }

    // --- reading the list --------------------------------------------------------
    std::shared_ptr<PliroStatusList> statuses() override { return list_; }
    void setStatuses(const PliroStatusList &statuses) override { *list_ = statuses; }
    // First element equal to the status (by ID), or NotFound.
    int64_t statuseIndex(const std::shared_ptr<PliroBaseStatus> &status) const;
    int64_t statuseIndexByID(uint64_t statusID) override;
    std::shared_ptr<PliroBaseStatus> statusWithID(uint64_t statusID) const;
    // Element 0, or element 1 when it is later (a pinned status may sit on top).
    static std::shared_ptr<PliroBaseStatus> newestStatusFromArray(const PliroStatusList &array);
    static std::shared_ptr<PliroBaseStatus> oldestStatusFromArray(const PliroStatusList &array);
    // Over the list and the hidden list.
    std::shared_ptr<PliroBaseStatus> newestStatus() const;
    std::shared_ptr<PliroBaseStatus> oldestStatus() const;
    uint64_t newestStatusID() const;
    uint64_t oldestStatusID() const;
    int64_t topStatusesCount() const { return topStatusesCount_; }
    int64_t loadOlderSuccessTimes() const { return loadOlderSuccessTimes_; }
    const PliroStatusList &invalidStatuses() const { return invalidStatuses_; }

    // --- unread tracking ------------------------------------------------------------
    void updateViewedMostRecentID();
    std::shared_ptr<PliroBaseStatus> viewedMostRecentStatus();
    // Statuses above the viewed one, pinned ones not counted; never below 0.
    virtual int64_t unreadCount();
    void markStatusWithIDAsRead(uint64_t statusID);
    QString autosaveName() const override { return QStringLiteral("statuses/"); }

    // --- adding and removing ----------------------------------------------------------
    // The one way statuses enter the list.
    virtual void addStatuses(const PliroStatusList &statuses, int64_t type);
    void addStatuses(const PliroStatusList &statuses) { addStatuses(statuses, AddingNewer); }
    void addStatus(const std::shared_ptr<PliroBaseStatus> &status) { addStatuses({status}, AddingNewer); }
    void _deleteStatus(const std::shared_ptr<PliroBaseStatus> &status);
    void addInvalidStatuses(const PliroStatusList &statuses);

    // --- hooks of the stream kinds ----------------------------------------------------
    virtual int64_t maxCount() const { return 500; }
    virtual uint64_t minStatusesToConsiderBeingGap() const { return 5; }
    virtual bool shouldIndexUsersInAutocomplete() const { return false; }
    virtual bool appliesStatusFilter() const { return false; }
    // Each sends one request with the matching response callback and answers
    // true, or answers false when no request can be sent (the flag is then
    // not left set).
    virtual bool _loadNewer() { return false; }
    virtual bool _loadOlder() { return false; }
    virtual void noticeDidReceiveNewStatuses(const PliroStatusList &statuses, int64_t type);
    // A fresh list for one walk; empty in this class.
    virtual PliroStatusFilterList statusFilters() { return {}; }

    PliroCallbackRef loadNewerResponseCallback();
    PliroCallbackRef loadOlderResponseCallback();
    PliroCallbackRef filteringCallbackWithCallback(PliroCallbackRef inner);

    // --- notifications ------------------------------------------------------------------
    void noticeDidReceiveRequestError(const std::shared_ptr<PliroRequestError> &error);
    void noticeDidRemoveStatus(const std::shared_ptr<PliroBaseStatus> &status, int64_t index);
    void postStatusesChangedNotification();

    // --- gaps: no stream fills them --------------------------------------------------------
    void _loadBeforeGap(const std::shared_ptr<PliroDummyGapStatus> &) {}
    PliroCallbackRef fillInGapResponseCallback(const std::shared_ptr<PliroDummyGapStatus> &gap);

    // --- response operations ----------------------------------------------------------------
    void loadNewerResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void loadOlderResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void fillInGapResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void filterResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void statusesResponse(const foundation::ObjectRef &result, bool couldBeGap, bool isFromFillingInGap);

    // The statuses of an answer, in order; anything else in it is skipped.
    static PliroStatusList statusesOfResult(const foundation::ObjectRef &result);

protected:
    void deleteStatusNotification(const foundation::Notification &n);
    void pliroObjectWillDeallocNotification(const foundation::Notification &n);
    std::shared_ptr<PliroConcreteStatusesStream> sharedSelf() {
        return std::static_pointer_cast<PliroConcreteStatusesStream>(shared_from_this());
    }
    void setAtEnd(bool v) { atEnd_ = v; }

private:
    std::shared_ptr<PliroStatusList> list_ = std::make_shared<PliroStatusList>();
    bool loadingNewer_ = false;
    bool loadingOlder_ = false;
    bool atEnd_ = false;
    std::shared_ptr<PliroRequestError> loadNewerError_;
    std::shared_ptr<PliroRequestError> loadOlderError_;
    int64_t topStatusesCount_ = 0;
    int64_t loadOlderSuccessTimes_ = 0;
    PliroStatusList invalidStatuses_;
};
