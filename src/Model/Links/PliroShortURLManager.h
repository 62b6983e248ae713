#pragma once

// Collects the service's short links found in status text, expands them in
// batches of at most 20 through a randomly chosen signed-in account and keeps
// the expansions in a bounded cache.
//
// enqueueShortURL(s)() and expandedURLWithShortURL() may be called from any thread
// (status text is built on the cell drawing queue too); one mutex guards the
// cache, the pending and requesting sets and the scheduled flag. The batch run,
// the requests and their answers happen on the main thread.

#include "Object.h"

#include <QCache>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <span>
#include <vector>

class PliroAccount;
class PliroExpandedURL;

// Posted on the main thread after a batch answered; object: the manager.
extern const QString PliroShortURLManagerBatchRequestDidSuccessNotification;
// User info: the batch's short links (QSet<QString>).
extern const QString PliroShortURLManagerNotificationShortURLSetKey;

class PliroShortURLManager : public foundation::Object {
public:
    static constexpr int kCacheLimit = 2000;
    static constexpr int kLinksPerRequest = 20;

    PliroShortURLManager();
    ~PliroShortURLManager() override;
    QString className() const override { return QStringLiteral("PliroShortURLManager"); }

    // The shared manager, made on first use and never released.
    static const std::shared_ptr<PliroShortURLManager> &defaultManager();

    // Queues a short link of the service for the next batch run, unless it is
    // empty, not a short link, cached, pending or under way. The first link of a
    // pass of the main queue schedules the run.
    void enqueueShortURL(const QString &shortURL);
    // The same for several links, in their order, under one reading of the
    // settings and one lock (the links of one status text).
    void enqueueShortURLs(std::span<const QString> shortURLs);
    // The cached expansion, or null.
    std::shared_ptr<PliroExpandedURL> expandedURLWithShortURL(const QString &shortURL) const;

    // Main thread: sends every pending link, 20 a request.
    void batchRequest();
    // Main thread: one request for the links (at most 20) through a random
    // signed-in account. Without an account nothing is sent and the links stay
    // "under way".
    void requestForURLSet(const QStringList &shortURLs);

protected:
    // The signed-in accounts to choose from (the root object's accounts).
    virtual std::vector<std::shared_ptr<PliroAccount>> signedInAccounts() const;

private:
    void didExpand(const QStringList &shortURLs, const foundation::ObjectRef &result);
    std::shared_ptr<PliroShortURLManager> self() {
        return std::static_pointer_cast<PliroShortURLManager>(shared_from_this());
    }

    mutable std::mutex mutex_;
    // QCache moves an entry to the front on every read, so reads lock too.
    mutable QCache<QString, std::shared_ptr<PliroExpandedURL>> shortURLs_;
    // Pending links in the order they were queued.
    QStringList pendingOrder_;
    QSet<QString> pendingURLs_;
    QSet<QString> requestingURLs_;
    bool scheduledRequest_ = false;
};
