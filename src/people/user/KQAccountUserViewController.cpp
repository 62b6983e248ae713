/*
 * Specialises the user screen for an account's own user. initWithAccount fills in user and account
 * before the view loads; the base class later calls makeSubViewControllers and asks
 * imageNameForTab for icons, and the two lists have to agree index for index.
 */
#include "KQAccountUserViewController.h"

#include "ClassRegistry.h"
#include "KQStatusStreamViewController.h"
#include "LocalizedStrings.h"
#include "PliroAccount.h"
#include "PliroFavoritesStream.h"
#include "PliroMentionsStream.h"
#include "PliroUser.h"

using foundation::localized;

namespace {
const foundation::ClassRegistration<KQAccountUserViewController> reg("KQAccountUserViewController");
} // namespace

std::shared_ptr<KQAccountUserViewController>
KQAccountUserViewController::initWithAccount(const std::shared_ptr<PliroAccount> &account) {
    // A null account is accepted: the screen then has an empty username and no user.
    auto c = std::make_shared<KQAccountUserViewController>();
    auto user = account ? account->user() : nullptr;
    c->setUsername(user ? user->screenName() : QString());
    c->setUser(user);
    c->setAccount(account);
    c->setTitle(QStringLiteral("Profile"));
    return c;
}

std::vector<std::shared_ptr<PUIViewController>> KQAccountUserViewController::makeSubViewControllers() {
    auto a = account();
    auto mentions = makeStreamTab(a ? a->statusMentionsStream() : nullptr, "mentions");
    auto favorites = makeStreamTab(a ? a->favoritesStream() : nullptr, "favorites");
    // makeStreamTab returns the base type, so the unread bar can only be reached through a cast.
    if (auto f = std::dynamic_pointer_cast<KQStatusStreamViewController>(favorites))
        f->setEnablesUnreadbar(false);
    return {makeTimelineTab(), mentions, favorites, makeProfileTab()};
}

QString KQAccountUserViewController::imageNameForTab(int64_t index) const {
    static const char *names[] = {"clock.png", "at.png", "startab.png", "person.png"};
    return index >= 0 && index < 4 ? QString::fromLatin1(names[index]) : QString();
}

std::shared_ptr<toolkit::ViewController> KQAccountUserViewController::copy() const {
    // Saved first, so the stream's reading position is stored before the copy exists.
    saveCurrentTabPosition();
    return std::make_shared<KQAccountUserViewController>(*this);
}
