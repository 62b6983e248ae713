#pragma once

// The screen of one user for one account: a 70-point header with the back
// arrow, the avatar and screen name and four icon tabs; the chosen tab's
// screen below it; and, for another user than the account's own, a 32-point
// bottom bar with the follow button. Opened with a screen name (the user is
// then loaded) or a user. Main thread only.

#include "KQMasterViewController.h"
#include "KQUITabBarDelegate.h"
#include "NotificationCenter.h"
#include "PMAutomaticRefreshing.h"
#include "PUIAccountViewController.h"

#include <QString>

#include <memory>
#include <vector>

class KQActionWebImageView;
class KQUITabBar;
class KQUserToolbarView;
class PMFollowButton;
class PliroAccount;
class PliroStream;
class PliroUser;

namespace toolkit {
class Button;
class Spinner;
class View;
} // namespace toolkit

class KQUserViewController : public KQMasterViewController,
                             public KQUITabBarDelegate,
                             public PMAutomaticRefreshing,
                             public PUIAccountViewController {
public:
    static constexpr double kHeaderHeight = 70;
    static constexpr double kBottomBarHeight = 32;
    static constexpr int kTabCount = 4;

    KQUserViewController() = default;
    KQUserViewController(const KQUserViewController &other);
    ~KQUserViewController() override;
    QString className() const override { return QStringLiteral("KQUserViewController"); }

    static std::shared_ptr<KQUserViewController> initWithUsername(const QString &username);
    static std::shared_ptr<KQUserViewController> initWithUser(const std::shared_ptr<PliroUser> &user);

    std::shared_ptr<PliroAccount> account() const override { return account_; }
    // It shows no kind of item a system notification is about.
    bool respondsToUserNotificationType(int64_t) override { return false; }
    void setAccount(const std::shared_ptr<PliroAccount> &account) { account_ = account; }
    const QString &username() const { return username_; }
    void setUsername(const QString &name) { username_ = name; }
    const std::shared_ptr<PliroUser> &user() const { return user_; }
    void setUser(const std::shared_ptr<PliroUser> &user) { user_ = user; }
    int64_t initialTabIndex() const { return initialTabIndex_; }
    void setInitialTabIndex(int64_t i) { initialTabIndex_ = i; }

    const std::shared_ptr<KQUserToolbarView> &toolBar() const { return toolBar_; }
    const std::shared_ptr<toolkit::Spinner> &spinner() const { return spinner_; }
    const std::shared_ptr<KQUITabBar> &tabBar() const { return tabBar_; }
    const std::shared_ptr<toolkit::View> &bottomBar() const { return bottomBar_; }
    const std::shared_ptr<toolkit::Button> &backButton() const { return backButton_; }
    const std::shared_ptr<PMFollowButton> &followButton() const { return followButton_; }
    const std::shared_ptr<PUIViewController> &subViewController() const { return subViewController_; }
    const std::vector<std::shared_ptr<PUIViewController>> &subViewControllers() const {
        return subViewControllers_;
    }

    bool iFollowThem() const { return iFollowThem_; }
    bool theyFollowMe() const { return theyFollowMe_; }
    bool loadingFollowStatus() const { return flags_.loadingFollowStatus; }
    bool didLoadFollowStatus() const { return flags_.didLoadFollowStatus; }
    bool isProcessingFollowAction() const { return flags_.isProcessingFollowAction; }

    // The account user's screen name equals the shown one (or `username`) ignoring case.
    bool isMe() const;
    bool canMakeActions() const { return !isMe(); }
    bool userIsLoaded() const { return user_ != nullptr; }
    QString title() const override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    virtual std::vector<std::shared_ptr<PUIViewController>> makeSubViewControllers();
    virtual QString imageNameForTab(int64_t index) const;
    // Tab 0: the user's timeline.
    virtual std::shared_ptr<PUIViewController> makeTimelineTab();
    std::shared_ptr<PUIViewController> makeProfileTab();
    std::shared_ptr<PUIViewController> makeStreamTab(const std::shared_ptr<PliroStream> &stream,
                                                     const char *titleKey);
    void goTabIndex(int64_t index);
    void firstTab() { goTabIndex(0); }
    void setSubViewController(const std::shared_ptr<PUIViewController> &controller, bool animated);
    foundation::Rect subViewControllerRect() const;

    void tabBarDidSelectTab(KQUITabBar &tabBar, int64_t index) override { goTabIndex(index); }
    QString tabBarImageNameForTabAtIndex(KQUITabBar &tabBar, int64_t index) override {
        return imageNameForTab(index);
    }
    std::vector<std::shared_ptr<PUIViewController>> visibleViewControllers() const override;
    bool performKeyAction(const toolkit::Event &e) override;
    bool supportsAutoRefreshing() const override;
    void refresh() override;

    void toggleFollow();
    void follow();
    void unfollow();
    void unfollowAlertDidEnd(int returnCode);
    void followActionResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void loadFollowState();
    void followStatus(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void updateFollowButton();

    void loadUser();
    void userResponse(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    void userDidLoad();

    // The user's page on the service's web site.
    QString webPageURL() const;
    void viewOnWeb();
    void viewAvatar(KQActionWebImageView &sender);
    // Until the picture viewer opens large avatars, a hook for it (tests, the viewer).
    using AvatarOpener = std::function<void(const QString &url, KQUserViewController &screen)>;
    static void setAvatarOpener(AvatarOpener opener);
    // Accepted and doing nothing.
    void nextTab() {}
    void previousTab() {}

    std::shared_ptr<toolkit::ViewController> copy() const override;
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

protected:
    std::shared_ptr<KQUserViewController> sharedUser() {
        return std::static_pointer_cast<KQUserViewController>(shared_from_this());
    }
    // The current tab, when it is a stream screen, saves its reading position.
    void saveCurrentTabPosition() const;

private:
    std::shared_ptr<PliroAccount> account_;
    QString username_;
    std::shared_ptr<KQUserToolbarView> toolBar_;
    std::shared_ptr<toolkit::Spinner> spinner_;
    std::shared_ptr<KQUITabBar> tabBar_;
    std::shared_ptr<PUIViewController> subViewController_;
    bool iFollowThem_ = false;
    bool theyFollowMe_ = false;
    struct {
        bool loadingFollowStatus : 1 = false;
        bool didLoadFollowStatus : 1 = false;
        bool isProcessingFollowAction : 1 = false;
    } flags_;
    std::shared_ptr<PliroUser> user_;
    std::shared_ptr<toolkit::View> bottomBar_;
    std::shared_ptr<toolkit::Button> backButton_;
    int64_t initialTabIndex_ = 0;
    std::shared_ptr<PMFollowButton> followButton_;
    std::vector<std::shared_ptr<PUIViewController>> subViewControllers_;
    foundation::ObserverToken menuFollowToken_; // a follow or unfollow from the options menu
};
