/*
 * Holds what a toolbar shows for one screen and tells the toolbar when any of it changes. Each
 * setter stores its value and then reports it under a string key; while a toolbar is attached, the
 * item observes its own keys and passes itself to the toolbar's _updateToolbarItem. A new property
 * that should refresh the toolbar needs its key in the setter, the key set and valueForKey.
 */
#include "PUIToolbarItem.h"

#include "LocalizedStrings.h"
#include "PUIToolbarView.h"

namespace {
const QString kTitle = QStringLiteral("title");
const QString kPrompt = QStringLiteral("prompt");
const QString kBack = QStringLiteral("backBarButtonItem");
const QString kLeft = QStringLiteral("leftBarButtonItem");
const QString kRight = QStringLiteral("rightBarButtonItem");
const QString kTitleView = QStringLiteral("titleView");
const QString kHidesBack = QStringLiteral("hidesBackButton");
} // namespace

PUIToolbarItem::PUIToolbarItem(const QString &title) {
    setTitle(title);
}

const QSet<QString> &PUIToolbarItem::_keyPathsTriggeringUIUpdates() {
    // Allocated once and never freed, so the set stays usable even while the program's static
    // objects are being destroyed.
    static const auto &keys =
        *new QSet<QString>{kTitle, kPrompt, kBack, kLeft, kRight, kTitleView, kHidesBack};
    return keys;
}

void PUIToolbarItem::setTitle(const QString &title) {
    const QString old = title_;
    title_ = title;
    didChange(kTitle, old, title_);
}

void PUIToolbarItem::setPrompt(const QString &prompt) {
    const QString old = prompt_;
    prompt_ = prompt;
    didChange(kPrompt, old, prompt_);
}

void PUIToolbarItem::setTitleView(std::shared_ptr<toolkit::View> view) {
    // The local keeps the old view alive until the observers have been told.
    auto old = std::move(titleView_);
    titleView_ = std::move(view);
    didChange(kTitleView, foundation::toVariant(old), foundation::toVariant(titleView_));
}

// Without a stored item, each call makes a new one, so results can't be compared by identity. It
// carries this item's title, or the localized "Back" when the title is null.
std::shared_ptr<PUIBarButtonItem> PUIToolbarItem::backBarButtonItem() const {
    if (back_) return back_;
    return std::make_shared<PUIBarButtonItem>(
        title_.isNull() ? foundation::localized(QStringLiteral("Back")) : title_,
        std::weak_ptr<foundation::Object>(), PUIBarButtonItem::Action());
}

void PUIToolbarItem::setBackBarButtonItem(std::shared_ptr<PUIBarButtonItem> item) {
    auto old = std::move(back_);
    back_ = std::move(item);
    didChange(kBack, foundation::toVariant(old), foundation::toVariant(back_));
}

void PUIToolbarItem::setLeftBarButtonItem(std::shared_ptr<PUIBarButtonItem> item, bool) {
    // Setting the same object again reports nothing, unlike the title, prompt and back item
    // setters, which report every call.
    if (item == left_) return;
    auto old = std::move(left_);
    left_ = std::move(item);
    didChange(kLeft, foundation::toVariant(old), foundation::toVariant(left_));
}

void PUIToolbarItem::setRightBarButtonItem(std::shared_ptr<PUIBarButtonItem> item, bool) {
    if (item == right_) return;
    auto old = std::move(right_);
    right_ = std::move(item);
    didChange(kRight, foundation::toVariant(old), foundation::toVariant(right_));
}

void PUIToolbarItem::setHidesBackButton(bool hides, bool) {
    const bool old = hidesBackButton_;
    hidesBackButton_ = hides;
    didChange(kHidesBack, old, hides);
}

void PUIToolbarItem::_setToolbar(const std::shared_ptr<PUIToolbarView> &toolbar) {
    // A toolbar that has died locks to null, just like none at all; attached_ tells the two apart,
    // so detaching after its death still clears the observations.
    if (attached_ == bool(toolbar) && toolbar_.lock() == toolbar) return;
    observations_.clear();
    // Stored first, so that the initial notifications below reach the new toolbar.
    toolbar_ = toolbar;
    attached_ = bool(toolbar);
    if (!toolbar) return;
    // The item must already be held by a shared pointer here. The observers capture it weakly,
    // since the item stores their tokens and a strong capture could keep it alive forever.
    std::weak_ptr<PUIToolbarItem> weakSelf = std::static_pointer_cast<PUIToolbarItem>(shared_from_this());
    for (const QString &key : _keyPathsTriggeringUIUpdates())
        observations_.push_back(observe(
            key,
            [weakSelf](const QVariant &, const QVariant &) {
                auto self = weakSelf.lock();
                if (!self) return;
                if (auto t = self->_toolbar()) t->_updateToolbarItem(self, false);
            },
            true));
}

QVariant PUIToolbarItem::valueForKey(const QString &key) const {
    if (key == kTitle) return title_;
    if (key == kPrompt) return prompt_;
    if (key == kHidesBack) return hidesBackButton_;
    // Gives the stored back item, null when none was set, and not the substitute that
    // backBarButtonItem makes.
    if (key == kBack) return foundation::toVariant(back_);
    if (key == kLeft) return foundation::toVariant(left_);
    if (key == kRight) return foundation::toVariant(right_);
    if (key == kTitleView) return foundation::toVariant(titleView_);
    return {};
}
