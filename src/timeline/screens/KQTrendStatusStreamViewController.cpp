#include "KQTrendStatusStreamViewController.h"

#include "ClassRegistry.h"
#include "LocalizedStrings.h"
#include "PUIBarButtonItem.h"
#include "PUIToolbarItem.h"
#include "PUIToolbarView.h"
#include "PliroAccount.h"
#include "PliroTrendStatusesStream.h"

namespace {
const foundation::ClassRegistration<KQTrendStatusStreamViewController>
    reg("KQTrendStatusStreamViewController");
} // namespace

std::shared_ptr<PliroTrendStatusesStream> KQTrendStatusStreamViewController::trendStream() const {
    return std::dynamic_pointer_cast<PliroTrendStatusesStream>(statusStream());
}

QString KQTrendStatusStreamViewController::title() const {
    auto stream = trendStream();
    if (stream && !stream->trendName().isEmpty())
        return PliroAccount::searchKeyForTopicName(stream->trendName());
    const QString own = KQStatusStreamViewController::title();
    return own.isEmpty() ? foundation::localized("Topic") : own;
}

QString KQTrendStatusStreamViewController::unreadBarHintFormat() const {
    return foundation::localized("%@ New Statuses");
}

void KQTrendStatusStreamViewController::viewDidLoad() {
    KQStatusStreamViewController::viewDidLoad();
    updateSaveButton();
}

bool KQTrendStatusStreamViewController::searchSaved() const {
    auto a = account();
    auto stream = trendStream();
    if (!a || !stream) return false;
    const auto &saved = a->savedSearches();
    return saved && saved->contains(PliroAccount::searchKeyForTopicName(stream->trendName()));
}

void KQTrendStatusStreamViewController::toggleSaveSearch() {
    auto a = account();
    auto stream = trendStream();
    if (a && stream && !stream->trendName().isEmpty()) {
        const QString key = PliroAccount::searchKeyForTopicName(stream->trendName());
        if (searchSaved())
            a->removeSavedSearchWithSearchKey(key);
        else
            a->saveSearchWithSearchKey(key);
    }
    updateSaveButton();
}

void KQTrendStatusStreamViewController::updateSaveButton() {
    auto bar = toolbar();
    if (!bar) return;
    auto button = std::make_shared<PUIBarButtonItem>(
        foundation::localized(searchSaved() ? "search_unsave_key" : "search_save_key"),
        std::weak_ptr<foundation::Object>(std::dynamic_pointer_cast<foundation::Object>(shared_from_this())),
        [](foundation::Object &target, toolkit::Control &) {
            if (auto *screen = dynamic_cast<KQTrendStatusStreamViewController *>(&target))
                screen->toggleSaveSearch();
        });
    bar->toolbarItem()->setRightBarButtonItem(button);
}

std::shared_ptr<toolkit::ViewController> KQTrendStatusStreamViewController::copy() const {
    const_cast<KQTrendStatusStreamViewController *>(this)->saveScrollPosition();
    return std::make_shared<KQTrendStatusStreamViewController>(*this);
}
