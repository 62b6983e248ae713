/*
 * Keeps the saved-search logic in stateless functions, so that a screen brings its own account,
 * key and click handler. A click runs the handler, which is expected to toggle the key and then
 * install a fresh button, since a button's title is fixed when it is made.
 */
#include "PMSavedSearchButton.h"

#include "KQStatusStreamViewController.h"
#include "LocalizedStrings.h"
#include "PUIBarButtonItem.h"
#include "PUIToolbarItem.h"
#include "PUIToolbarView.h"
#include "PliroAccount.h"

bool PMSavedSearchButton::isSaved(const PliroAccount *account, const QString &searchKey) {
    if (!account || searchKey.isEmpty()) return false;
    // An account with no saved-search collection counts as having saved nothing.
    const auto &saved = account->savedSearches();
    return saved && saved->contains(searchKey);
}

void PMSavedSearchButton::toggle(PliroAccount *account, const QString &searchKey) {
    if (!account || searchKey.isEmpty()) return;
    if (isSaved(account, searchKey))
        account->removeSavedSearchWithSearchKey(searchKey);
    else
        account->saveSearchWithSearchKey(searchKey);
}

void PMSavedSearchButton::install(KQStatusStreamViewController &screen, bool saved,
                                  std::function<void(KQStatusStreamViewController &)> onClick) {
    auto bar = screen.toolbar();
    if (!bar) return;
    // The target is held weakly, so the button in the screen's toolbar does not keep the screen
    // alive. Because of shared_from_this, the screen must already be owned by a shared_ptr, which
    // rules out a call from its constructor.
    auto button = std::make_shared<PUIBarButtonItem>(
        foundation::localized(saved ? "search_unsave_key" : "search_save_key"),
        std::weak_ptr<foundation::Object>(
            std::dynamic_pointer_cast<foundation::Object>(screen.shared_from_this())),
        [onClick = std::move(onClick)](foundation::Object &target, toolkit::Control &) {
            // The target arrives as a plain Object, so it is cast back; an empty handler is
            // skipped, as calling an empty std::function would throw.
            if (auto *s = dynamic_cast<KQStatusStreamViewController *>(&target); s && onClick) onClick(*s);
        });
    bar->toolbarItem()->setRightBarButtonItem(button);
}
