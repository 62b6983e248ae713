#pragma once

// The statuses of one of the account's lists.

#include "KQStatusStreamViewController.h"

class PliroList;

class PMListViewController : public KQStatusStreamViewController {
public:
    PMListViewController() = default;
    PMListViewController(const PMListViewController &other) = default;

    QString className() const override { return QStringLiteral("PMListViewController"); }
    QString title() const override;
    QString unreadBarHintFormat() const override;
    // Pushed onto a column from a list screen: its title and back arrow show in every column.
    bool showsToolbar() const override { return true; }

    std::shared_ptr<PliroList> list() const { return list_; }
    // Also shows the list's stream.
    void setList(const std::shared_ptr<PliroList> &list);

    std::shared_ptr<toolkit::ViewController> copy() const override;
    // "list_id": restored only while the account still has a list of that ID.
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    std::shared_ptr<PliroList> list_;
};
