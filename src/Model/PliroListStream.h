#pragma once

// The status stream of one friend group. So far only its links to the list
// (weak: the list owns its stream) and to the account (strong, as every stream
// holds the account whose requests it sends).

#include "Object.h"

#include <memory>

class PliroAccount;
class PliroList;

class PliroListStream : public foundation::Object {
public:
    PliroListStream() = default;
    ~PliroListStream() override;

    QString className() const override { return QStringLiteral("PliroListStream"); }

    std::shared_ptr<PliroList> list() const { return list_.lock(); }
    void setList(const std::weak_ptr<PliroList> &list) { list_ = list; }
    std::shared_ptr<PliroAccount> account() const { return account_; }
    void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }

private:
    std::weak_ptr<PliroList> list_;
    std::shared_ptr<PliroAccount> account_;
};
