#pragma once

// One friend group of an account, with its status stream made on first use.
// A list read from an archive finds its account by user ID on first use.

#include "KeyedArchiver.h"
#include "Object.h"

#include <QJsonObject>

#include <cstdint>
#include <memory>

class PliroAccount;
class PliroListStream;

class PliroList : public foundation::Object, public foundation::Coding {
public:
    PliroList();
    ~PliroList() override;

    QString className() const override { return QStringLiteral("PliroList"); }

    // One element of the friend-groups answer's "lists".
    static std::shared_ptr<PliroList> listWithDictionary(const QJsonObject &dictionary);
    void initWithDictionary(const QJsonObject &dictionary);

    bool isPrivate() const { return mode_ == u"private"; }

    // The set account; else, once, the account the archive named (looked up in the
    // root object); else null.
    std::shared_ptr<PliroAccount> account();
    void setAccount(const std::weak_ptr<PliroAccount> &account) { account_ = account; }
    // Made on first use with this list and its account, then kept.
    std::shared_ptr<PliroListStream> stream();

    const QString &listID() const { return listID_; }
    void setListID(const QString &v) { listID_ = v; }
    const QString &name() const { return name_; }
    void setName(const QString &v) { name_ = v; }
    const QString &mode() const { return mode_; }
    void setMode(const QString &v) { mode_ = v; }
    // The group's description (the "description" member).
    QString description() const override { return description_; }
    void setDescription(const QString &v) { description_ = v; }
    int64_t memberCount() const { return memberCount_; }
    void setMemberCount(int64_t v) { memberCount_ = v; }
    uint64_t decodedAccountID() const { return decodedAccountID_; }

    // "idstr", "name", "mode", "description", "member_count", "account_id".
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    QString listID_;
    QString name_;
    QString mode_;
    QString description_;
    int64_t memberCount_ = 0;
    std::weak_ptr<PliroAccount> account_;
    std::shared_ptr<PliroListStream> stream_;
    uint64_t decodedAccountID_ = 0;
};
