#pragma once

// The compose window's top-left avatar: the sending account's picture, which
// opens a menu of the accounts to switch to, or for a direct message the sender
// and recipient pair (drawn only once the recipient's avatar has arrived).

#include "KQWebImageCombinedOperation.h"
#include "View.h"

#include <QImage>
#include <QMenu>

class KQComposeWindowController;
class PliroAccount;
class PliroUser;

class KQComposeAvatarView : public toolkit::View {
public:
    explicit KQComposeAvatarView(const foundation::Rect &frame = foundation::Rect());
    ~KQComposeAvatarView() override;

    std::shared_ptr<KQComposeWindowController> controller() const { return controller_.lock(); }
    void setController(std::weak_ptr<KQComposeWindowController> c) { controller_ = std::move(c); }

    int64_t selectedAccountIndex() const { return selectedAccountIndex_; }
    void setSelectedAccountIndex(int64_t index);
    std::shared_ptr<PliroAccount> selectedAccount() const;

    // One item per account: the account's picture, tag = index.
    std::shared_ptr<QMenu> defaultMenu();
    void switchAccount(int64_t tag);
    // Whether a press opens the menu: no recipient and at least two accounts.
    bool opensMenu() const;

    std::shared_ptr<PliroUser> directMessageUser() const { return directMessageUser_; }
    void setDirectMessageUser(const std::shared_ptr<PliroUser> &user);
    const QImage &directMessageUserAvatar() const { return directMessageUserAvatar_; }
    bool isDownloadingAvatar() const { return bool(download_); }

    // Where the menu opens, in the view (y up): the selected item at this point.
    foundation::Point menuLocation() const;

    void mouseDown(const toolkit::Event &e) override;
    void drawRect(const foundation::Rect &dirty) override;

private:
    std::weak_ptr<KQComposeWindowController> controller_;
    int64_t selectedAccountIndex_ = 1;
    std::shared_ptr<PliroUser> directMessageUser_;
    QImage directMessageUserAvatar_;
    KQWebImageCombinedOperationRef download_;
};
