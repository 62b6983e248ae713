#include "PMSearchStatusesStreamViewController.h"

#include "ClassRegistry.h"
#include "LocalizedStrings.h"
#include "PUIBarButtonItem.h"
#include "PUIToolbarItem.h"
#include "PUIToolbarView.h"
#include "PliroAccount.h"
#include "PliroSearchStatusesStream.h"

namespace {
const foundation::ClassRegistration<PMSearchStatusesStreamViewController>
    reg("PMSearchStatusesStreamViewController");
} // namespace

std::shared_ptr<PliroSearchStatusesStream> PMSearchStatusesStreamViewController::searchStream() const {
    return std::dynamic_pointer_cast<PliroSearchStatusesStream>(statusStream());
}

QString PMSearchStatusesStreamViewController::title() const {
    auto stream = searchStream();
    if (stream && !stream->keyword().isEmpty()) return PliroAccount::searchKeyForKeyword(stream->keyword());
    const QString own = KQStatusStreamViewController::title();
    return own.isEmpty() ? foundation::localized("Search") : own;
}

QString PMSearchStatusesStreamViewController::unreadBarHintFormat() const {
    return foundation::localized("%@ New Statuses");
}

void PMSearchStatusesStreamViewController::viewDidLoad() {
    KQStatusStreamViewController::viewDidLoad();
    updateSaveButton();
}

bool PMSearchStatusesStreamViewController::searchSaved() const {
    auto a = account();
    auto stream = searchStream();
    if (!a || !stream) return false;
    const auto &saved = a->savedSearches();
    return saved && saved->contains(PliroAccount::searchKeyForKeyword(stream->keyword()));
}

void PMSearchStatusesStreamViewController::toggleSaveSearch() {
    auto a = account();
    auto stream = searchStream();
    if (a && stream && !stream->keyword().isEmpty()) {
        const QString key = PliroAccount::searchKeyForKeyword(stream->keyword());
        if (searchSaved())
            a->removeSavedSearchWithSearchKey(key);
        else
            a->saveSearchWithSearchKey(key);
    }
    updateSaveButton();
}

void PMSearchStatusesStreamViewController::updateSaveButton() {
    auto bar = toolbar();
    if (!bar) return;
    auto button = std::make_shared<PUIBarButtonItem>(
        foundation::localized(searchSaved() ? "search_unsave_key" : "search_save_key"),
        std::weak_ptr<foundation::Object>(std::dynamic_pointer_cast<foundation::Object>(shared_from_this())),
        [](foundation::Object &target, toolkit::Control &) {
            if (auto *screen = dynamic_cast<PMSearchStatusesStreamViewController *>(&target))
                screen->toggleSaveSearch();
        });
    bar->toolbarItem()->setRightBarButtonItem(button);
}

std::shared_ptr<toolkit::ViewController> PMSearchStatusesStreamViewController::copy() const {
    const_cast<PMSearchStatusesStreamViewController *>(this)->saveScrollPosition();
    return std::make_shared<PMSearchStatusesStreamViewController>(*this);
}
