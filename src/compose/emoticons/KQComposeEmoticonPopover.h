#pragma once

// The compose window's emoticon popover: a fresh picker each time it opens, at
// the emoticon button's top edge, the button pressed down while it shows. A
// picked emoticon's phrase goes in at the caret; the popover stays open while
// Ctrl (the Command key here) or Shift is held, so several can be picked in a row.

#include "PUIEmoticonPickerDelegate.h"

#include <memory>

class KQComposeWindow;
class PUIEmoticonPickerViewController;

namespace toolkit {
class Popover;
}

class KQComposeEmoticonPopover : public PUIEmoticonPickerDelegate,
                                 public std::enable_shared_from_this<KQComposeEmoticonPopover> {
public:
    static std::shared_ptr<KQComposeEmoticonPopover> create(const std::shared_ptr<KQComposeWindow> &window);
    ~KQComposeEmoticonPopover() override;

    const std::shared_ptr<toolkit::Popover> &popover() const { return popover_; }
    const std::shared_ptr<PUIEmoticonPickerViewController> &picker() const { return picker_; }
    bool isShown() const;
    // Closes a shown popover; else opens a new picker at the window's emoticon button.
    void toggle();
    void emoticonPickerDidPickEmoticon(PUIEmoticonPickerViewController &picker,
                                       const PUIEmoticonRef &emoticon) override;

private:
    KQComposeEmoticonPopover() = default;
    void didClose();

    std::weak_ptr<KQComposeWindow> window_;
    std::shared_ptr<toolkit::Popover> popover_;
    std::shared_ptr<PUIEmoticonPickerViewController> picker_;
};
