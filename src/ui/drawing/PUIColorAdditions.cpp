/*
 * Keeps each named colour in a function-local static built on its first call, so callers may hold
 * the reference instead of copying the colour. One macro writes the accessors, apart from the link
 * button colour that forwards to another.
 */
#include "PUIColorAdditions.h"

#include "PUIDrawingFunctions.h"

// Commas in a value must sit inside parentheses, as in PUIColorWithRGB(64, 64, 64), or the
// preprocessor splits it into extra arguments.
#define PUI_NAMED_COLOR(name, value)                                                                         \
    const QColor &PUIColorAdditions::name() {                                                                \
        static const QColor color = value;                                                                   \
        return color;                                                                                        \
    }

PUI_NAMED_COLOR(pui_statusNormalTextColor, PUIColorWithRGB(64, 64, 64))
PUI_NAMED_COLOR(pui_statusLinkTextColor, PUIColorWithRGB(87, 108, 121))
PUI_NAMED_COLOR(pui_statusHashtagTextColor, PUIColorWithRGB(153, 153, 153))
PUI_NAMED_COLOR(pui_messageNormalTextColor, PUIColorWithRGB(0, 0, 0))
PUI_NAMED_COLOR(pui_messageLinkTextColor, PUIColorWithRGB(0, 61, 101))
PUI_NAMED_COLOR(pui_messageHashtagTextColor, PUIColorWithRGB(76, 76, 76))
PUI_NAMED_COLOR(pui_videoLinkButtonTextColor, PUIColorWithRGB(26, 125, 227))
PUI_NAMED_COLOR(pui_highlightedLinkButtonTextColor, QColor(Qt::white))
#undef PUI_NAMED_COLOR

const QColor &PUIColorAdditions::pui_normalLinkButtonTextColor() {
    // Forwards, so changing the status link colour changes this one too.
    return pui_statusLinkTextColor();
}
