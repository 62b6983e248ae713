/*
 * Derives title, search key and saved state from the keyword of the bound search stream, so the
 * screen keeps no copy of them. The save button closes a loop: a click toggles the key in the
 * account, and updateSaveButton then installs a new button with the title for the new state.
 * Setting the button up waits for viewDidLoad, after the base's part.
 */
#include "PMSearchStatusesStreamViewController.h"

#include "ClassRegistry.h"
#include "LocalizedStrings.h"
#include "PMSavedSearchButton.h"
#include "PliroAccount.h"
#include "PliroSearchStatusesStream.h"
#include "TextUtils.h"

namespace {
const foundation::ClassRegistration<PMSearchStatusesStreamViewController>
    reg("PMSearchStatusesStreamViewController");
} // namespace

std::shared_ptr<PliroSearchStatusesStream> PMSearchStatusesStreamViewController::searchStream() const {
    // Null when no stream is bound or when it is of another kind; the callers then treat the
    // screen as having no keyword.
    return std::dynamic_pointer_cast<PliroSearchStatusesStream>(statusStream());
}

QString PMSearchStatusesStreamViewController::title() const {
    auto stream = searchStream();
    // The key is cut to one bounded line for display only. searchKey returns it whole, so saving
    // and lookup are not affected by the cut.
    if (stream && !stream->keyword().isEmpty())
        return foundation::boundedLine(PliroAccount::searchKeyForKeyword(stream->keyword()));
    const QString own = KQStatusStreamViewController::title();
    return own.isEmpty() ? foundation::localized("Search") : own;
}

QString PMSearchStatusesStreamViewController::unreadBarHintFormat() const {
    return foundation::localized("%@ New Statuses");
}

void PMSearchStatusesStreamViewController::viewDidLoad() {
    // The base loads first because install silently does nothing while the screen has no toolbar.
    KQStatusStreamViewController::viewDidLoad();
    updateSaveButton();
}

QString PMSearchStatusesStreamViewController::searchKey() const {
    auto stream = searchStream();
    return stream && !stream->keyword().isEmpty() ? PliroAccount::searchKeyForKeyword(stream->keyword())
                                                  : QString();
}

bool PMSearchStatusesStreamViewController::searchSaved() const {
    // An empty key gives false, so a screen without a keyword shows the button in its "save" form.
    return PMSavedSearchButton::isSaved(account().get(), searchKey());
}

void PMSearchStatusesStreamViewController::toggleSaveSearch() {
    PMSavedSearchButton::toggle(account().get(), searchKey());
    // The old button cannot change its title, so it is replaced. With no account or an empty key
    // the toggle did nothing, and the same title comes back.
    updateSaveButton();
}

void PMSearchStatusesStreamViewController::updateSaveButton() {
    // The lambda captures nothing and works on the screen it is handed, so it adds no reference
    // from the button to the screen.
    PMSavedSearchButton::install(*this, searchSaved(), [](KQStatusStreamViewController &screen) {
        if (auto *self = dynamic_cast<PMSearchStatusesStreamViewController *>(&screen))
            self->toggleSaveSearch();
    });
}

std::shared_ptr<toolkit::ViewController> PMSearchStatusesStreamViewController::copy() const {
    // Stores the reading position in this screen before it serves as the source of the copy.
    const_cast<PMSearchStatusesStreamViewController *>(this)->saveScrollPosition();
    return std::make_shared<PMSearchStatusesStreamViewController>(*this);
}
