/*
 * Searches users by keyword and offers a toolbar button that saves or removes that search for the
 * account. makeUserList passes the keyword to the list. The button calls toggleSaveSearch, which
 * changes the saved searches and then rebuilds the button, so its title follows searchSaved.
 */
#include "PMUserSearchViewController.h"

#include "ClassRegistry.h"
#include "LocalizedStrings.h"
#include "PUIBarButtonItem.h"
#include "PUIToolbarItem.h"
#include "PUIToolbarView.h"
#include "PliroAccount.h"
#include "PliroSearchUserList.h"

namespace {
const foundation::ClassRegistration<PMUserSearchViewController> reg("PMUserSearchViewController");
} // namespace

void PMUserSearchViewController::viewDidLoad() {
    PMUserStreamViewController::viewDidLoad();
    updateBarButtonItem();
}

bool PMUserSearchViewController::searchSaved() const {
    auto a = account();
    if (!a || !a->savedSearches()) return false;
    // The lookup builds its key the same way as toggleSaveSearch, so both speak of the same entry.
    return a->savedSearches()->contains(PliroAccount::searchKeyForUsername(keyword_));
}

void PMUserSearchViewController::toggleSaveSearch() {
    if (auto a = account()) {
        const QString key = PliroAccount::searchKeyForUsername(keyword_);
        if (searchSaved())
            a->removeSavedSearchWithSearchKey(key);
        else
            a->saveSearchWithSearchKey(key);
    }
    // Comes after the change, because the new title is chosen by asking searchSaved again.
    updateBarButtonItem();
}

void PMUserSearchViewController::updateBarButtonItem() {
    // A screen without a toolbar or toolbar item simply has no save button.
    if (!toolbar() || !toolbar()->toolbarItem()) return;
    auto item = std::make_shared<PUIBarButtonItem>(
        foundation::localized(searchSaved() ? "search_unsave_key" : "search_save_key"),
        std::static_pointer_cast<foundation::Object>(shared_from_this()),
        [](foundation::Object &target, toolkit::Control &) {
            // The cast holds because the target passed above is this very screen.
            static_cast<PMUserSearchViewController &>(target).toggleSaveSearch();
        });
    toolbar()->toolbarItem()->setRightBarButtonItem(item);
}

std::shared_ptr<toolkit::ViewController> PMUserSearchViewController::copy() const {
    return std::make_shared<PMUserSearchViewController>(*this);
}

// Decoding gives null whatever the archive holds, so a search screen is not restored from one.
foundation::ObjectRef PMUserSearchViewController::initWithCoder(foundation::KeyedUnarchiver &,
                                                                foundation::ObjectRef) {
    return nullptr;
}

std::shared_ptr<PliroUserList> PMUserSearchViewController::makeUserList() {
    // An empty keyword makes no list, so no search is set up for it.
    if (!account() || keyword_.isEmpty()) return nullptr;
    auto list = std::make_shared<PliroSearchUserList>();
    list->setAccount(account());
    list->setKeyword(keyword_);
    return list;
}
