#pragma once

// The named text colours of statuses, messages and link buttons. Each is made
// once and the same object is answered afterwards (safe from any thread).

#include <QColor>

class PUIColorAdditions {
public:
    static const QColor &pui_statusNormalTextColor();
    static const QColor &pui_statusLinkTextColor();
    static const QColor &pui_statusHashtagTextColor();
    static const QColor &pui_messageNormalTextColor();
    static const QColor &pui_messageLinkTextColor();
    static const QColor &pui_messageHashtagTextColor();
    // The very object of pui_statusLinkTextColor.
    static const QColor &pui_normalLinkButtonTextColor();
    static const QColor &pui_videoLinkButtonTextColor();
    static const QColor &pui_highlightedLinkButtonTextColor();
};
