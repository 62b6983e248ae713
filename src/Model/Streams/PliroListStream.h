#pragma once

// The filtered status stream of one friend group. The list owns its stream, so
// the stream links back to the list, and to the list's account, weakly.

#include "PliroAccountStream.h"

#include <memory>

class PliroList;

class PliroListStream : public PliroAccountStream {
public:
    PliroListStream() = default;
    ~PliroListStream() override;

    QString className() const override { return QStringLiteral("PliroListStream"); }

    std::shared_ptr<PliroList> list() const { return list_.lock(); }
    void setList(const std::weak_ptr<PliroList> &list) { list_ = list; }
    // Kept weakly: the account owns its lists, which own their streams.
    void setAccount(const std::shared_ptr<PliroAccount> &account) { setAccountWeakly(account); }

    // The account prefix, "list/", the list's name, ".scrollPosition".
    QString autosaveName() const override;
    bool appliesStatusFilter() const override { return true; }
    // Nothing is sent once the list is gone.
    bool _loadNewer() override;
    bool _loadOlder() override;

private:
    std::weak_ptr<PliroList> list_;
};
