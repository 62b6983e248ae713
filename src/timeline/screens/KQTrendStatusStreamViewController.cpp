/*
 * Adapts the status stream screen to a topic: the stream's trend name gives both the title and the
 * key under which the topic is saved. The toolbar button is installed when the view loads and
 * again after each toggle, so it follows the account's saved state.
 */
#include "KQTrendStatusStreamViewController.h"

#include "ClassRegistry.h"
#include "LocalizedStrings.h"
#include "PMSavedSearchButton.h"
#include "PliroAccount.h"
#include "PliroTrendStatusesStream.h"
#include "TextUtils.h"

namespace {
// Registers the class under its name during static initialization.
const foundation::ClassRegistration<KQTrendStatusStreamViewController>
    reg("KQTrendStatusStreamViewController");
} // namespace

// Null when there is no stream or it is of another kind; the callers check for that.
std::shared_ptr<PliroTrendStatusesStream> KQTrendStatusStreamViewController::trendStream() const {
    return std::dynamic_pointer_cast<PliroTrendStatusesStream>(statusStream());
}

// The topic goes through boundedLine before it is shown, whereas searchKey returns it unmodified.
QString KQTrendStatusStreamViewController::title() const {
    auto stream = trendStream();
    if (stream && !stream->trendName().isEmpty())
        return foundation::boundedLine(PliroAccount::searchKeyForTopicName(stream->trendName()));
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

// Must stay the single source of the key, so that the saved check and the toggle refer to the same
// entry.
QString KQTrendStatusStreamViewController::searchKey() const {
    auto stream = trendStream();
    return stream && !stream->trendName().isEmpty() ? PliroAccount::searchKeyForTopicName(stream->trendName())
                                                    : QString();
}

bool KQTrendStatusStreamViewController::searchSaved() const {
    return PMSavedSearchButton::isSaved(account().get(), searchKey());
}

// The button is reinstalled after the toggle because its state is read from searchSaved at that
// moment.
void KQTrendStatusStreamViewController::toggleSaveSearch() {
    PMSavedSearchButton::toggle(account().get(), searchKey());
    updateSaveButton();
}

// The callback captures nothing and gets the screen as its argument, so the button does not extend
// the screen's life.
void KQTrendStatusStreamViewController::updateSaveButton() {
    PMSavedSearchButton::install(*this, searchSaved(), [](KQStatusStreamViewController &screen) {
        if (auto *self = dynamic_cast<KQTrendStatusStreamViewController *>(&screen)) self->toggleSaveSearch();
    });
}

// Saving the scroll position changes this screen, hence the cast, and it comes first so the copy
// constructor sees the updated state.
std::shared_ptr<toolkit::ViewController> KQTrendStatusStreamViewController::copy() const {
    const_cast<KQTrendStatusStreamViewController *>(this)->saveScrollPosition();
    return std::make_shared<KQTrendStatusStreamViewController>(*this);
}
