#pragma once

#include "PUIEmoticon.h"

class PUIEmoticonPickerViewController;

// Told of each emoticon picked in the picker (held weakly).
class PUIEmoticonPickerDelegate {
public:
    virtual ~PUIEmoticonPickerDelegate() = default;
    virtual void emoticonPickerDidPickEmoticon(PUIEmoticonPickerViewController &picker,
                                               const PUIEmoticonRef &emoticon) = 0;
};
