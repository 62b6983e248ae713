#pragma once

// The account's favourites, paged by a stored page number, following every
// favourite change of the account at once.

#include "PliroAccountStream.h"

// Object the account; user info "status" the status whose favourite changed.
extern const QString PliroStatusFavoriteStateDidChangeNotifiaction;

class PliroFavoritesStream : public PliroAccountStream {
public:
    PliroFavoritesStream();
    ~PliroFavoritesStream() override;

    QString className() const override { return QStringLiteral("PliroFavoritesStream"); }

    uint64_t loadedPage() const { return loadedPage_; }

    QString autosaveName() const override;
    bool supportsFillingInGaps() const override { return false; }
    bool _loadNewer() override;
    bool _loadOlder() override;
    // Counts the page by the type the load asked for, then adds it.
    void addStatuses(const PliroStatusList &statuses, int64_t type) override;
    using PliroAccountStream::addStatuses;

    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

protected:
    void favoriteStateDidChangeNotification(const foundation::Notification &n);

private:
    uint64_t loadedPage_ = 0;
};
