#include "KQComposeEmoticonPopover.h"

#include "Event.h"
#include "KQComposeTextView.h"
#include "KQComposeWindow.h"
#include "KQComposerButton.h"
#include "PUIEmoticonPickerViewController.h"
#include "Popover.h"

#include <QTextCursor>
#include <QTextEdit>

std::shared_ptr<KQComposeEmoticonPopover>
KQComposeEmoticonPopover::create(const std::shared_ptr<KQComposeWindow> &window) {
    std::shared_ptr<KQComposeEmoticonPopover> p(new KQComposeEmoticonPopover());
    p->window_ = window;
    return p;
}

KQComposeEmoticonPopover::~KQComposeEmoticonPopover() {
    if (popover_) {
        popover_->setDidClose({});
        if (popover_->isShown()) popover_->close();
    }
}

bool KQComposeEmoticonPopover::isShown() const {
    return popover_ && popover_->isShown();
}

void KQComposeEmoticonPopover::toggle() {
    if (isShown()) {
        popover_->close();
        return;
    }
    auto window = window_.lock();
    if (!window) return;
    // Made on the first opening: most windows are sent without an emoticon.
    if (!popover_) {
        popover_ = std::make_shared<toolkit::Popover>();
        std::weak_ptr<KQComposeEmoticonPopover> weak = weak_from_this();
        popover_->setDidClose([weak] {
            if (auto self = weak.lock()) self->didClose();
        });
    }
    const auto &button = window->emojiButton();
    picker_ = PUIEmoticonPickerViewController::create();
    picker_->setDelegate(weak_from_this());
    popover_->setContentSize(
        foundation::Size(PUIEmoticonPickerViewController::kWidth, PUIEmoticonPickerViewController::kHeight));
    popover_->setContentView(picker_->view());
    button->setPressedDown(true);
    button->setNeedsDisplay();
    popover_->showRelativeToRect(button->bounds(), *button, toolkit::Popover::Edge::MaxY);
}

void KQComposeEmoticonPopover::emoticonPickerDidPickEmoticon(PUIEmoticonPickerViewController &,
                                                             const PUIEmoticonRef &emoticon) {
    auto window = window_.lock();
    if (!window || !emoticon) return;
    QTextEdit *edit = window->textView()->textEdit();
    QTextCursor cursor = edit->textCursor();
    cursor.insertText(emoticon->phrase());
    edit->setTextCursor(cursor);
    const uint64_t held = toolkit::Event::currentModifierFlags();
    if (!(held & (toolkit::Event::CommandKeyMask | toolkit::Event::ShiftKeyMask)) && popover_)
        popover_->close();
}

void KQComposeEmoticonPopover::didClose() {
    picker_.reset();
    if (auto window = window_.lock()) {
        window->emojiButton()->setPressedDown(false);
        window->emojiButton()->setNeedsDisplay();
    }
}
