/*
 * Ties a stream screen to one list: setList stores the list and binds its stream, and the title
 * follows the list's name. An archive holds the list's ID rather than the list, so restoring looks
 * the ID up among the account's current lists. The restore fails with null when the account, the
 * ID or the list is not there.
 */
#include "PMListViewController.h"

#include "ClassRegistry.h"
#include "KeyedArchiver.h"
#include "LocalizedStrings.h"
#include "PliroAccount.h"
#include "PliroList.h"
#include "PliroListStream.h"
#include "TextUtils.h"

namespace {
const foundation::ClassRegistration<PMListViewController> reg("PMListViewController");
const QString kListIDKey = QStringLiteral("list_id");
} // namespace

QString PMListViewController::title() const {
    // A title is one bounded line wherever it shows (toolbar, menus, window title).
    return list_ ? foundation::boundedLine(list_->name()) : KQStatusStreamViewController::title();
}

QString PMListViewController::unreadBarHintFormat() const {
    return foundation::localized("%@ New Statuses");
}

void PMListViewController::setList(const std::shared_ptr<PliroList> &list) {
    list_ = list;
    // A null list also clears the stream, so statuses of the former list do not stay bound.
    setStatusStream(list ? list->stream() : nullptr);
}

std::shared_ptr<toolkit::ViewController> PMListViewController::copy() const {
    const_cast<PMListViewController *>(this)->saveScrollPosition();
    return std::make_shared<PMListViewController>(*this);
}

void PMListViewController::encodeWithCoder(foundation::KeyedArchiver &coder) const {
    KQStatusStreamViewController::encodeWithCoder(coder);
    // Without a list no ID is written, and initWithCoder gives up on an empty ID, so such a screen
    // is not restored.
    if (list_) coder.encodeString(list_->listID(), kListIDKey);
}

foundation::ObjectRef PMListViewController::initWithCoder(foundation::KeyedUnarchiver &coder,
                                                          foundation::ObjectRef self) {
    // The base goes first: the account read on the next line is the one in place after its
    // decoding.
    self = KQStatusStreamViewController::initWithCoder(coder, self);
    auto a = account();
    if (!self || !a) return nullptr;
    const QString listID = coder.decodeString(kListIDKey);
    if (listID.isEmpty()) return nullptr;
    // Matching goes by ID, so a list renamed since archiving is still found and brings its new
    // name to the title.
    for (const auto &list : a->lists())
        if (list && list->listID() == listID) {
            setList(list);
            return self;
        }
    return nullptr; // the list was deleted meanwhile
}
