#pragma once

// What the message screens add to PliroDirectMessage: its attributed text, built
// once from the plain text and kept on the message as the model's attributed
// text (an attachment, never archived), and the size that text measures at a
// width, kept beside it so that row heights and drawing lay the text out once.
// Main thread only.

#include "Geometry.h"
#include "PUIAttributedText.h"

#include <QColor>

#include <memory>

class PliroDirectMessage;

class PliroDirectMessageMessageAdditions {
public:
    PliroDirectMessageMessageAdditions() = delete;

    static const QColor &pui_messageNormalTextColor();  // rgb(0, 0, 0)
    static const QColor &pui_messageLinkTextColor();    // rgb(0, 61, 101)
    static const QColor &pui_messageHashtagTextColor(); // rgb(76, 76, 76)

    // The stored text, else a new one for a message with text (right-aligned for
    // the account's own messages); null for a message without text.
    static PUIAttributedTextRef pui_attributedText(PliroDirectMessage &message);
    // The string of pui_attributedText; null without text.
    static toolkit::AttributedStringRef attributedTextContent(PliroDirectMessage &message);
    // The text's size constrained to (width, maxHeight), measured once per width
    // and string; zero without text.
    static foundation::Size textSize(PliroDirectMessage &message, double width, double maxHeight);
};
