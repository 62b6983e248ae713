/*
 * Translates the toolkit's blend modes into the composition modes that QPainter takes.
 */
#pragma once

#include <QPainter>

namespace toolkit {

// The blend modes that drawing uses; each maps to one QPainter composition mode.
enum class BlendMode { Normal, Screen, Overlay, SourceAtop, Clear, Copy, DestinationIn, DestinationAtop };

inline QPainter::CompositionMode toQt(BlendMode m) {
    switch (m) {
    case BlendMode::Screen:
        return QPainter::CompositionMode_Screen;
    case BlendMode::Overlay:
        return QPainter::CompositionMode_Overlay;
    case BlendMode::SourceAtop:
        return QPainter::CompositionMode_SourceAtop;
    case BlendMode::Clear:
        return QPainter::CompositionMode_Clear;
    // Source replaces what is beneath, alpha included, where SourceOver would blend with it.
    case BlendMode::Copy:
        return QPainter::CompositionMode_Source;
    case BlendMode::DestinationIn:
        return QPainter::CompositionMode_DestinationIn;
    case BlendMode::DestinationAtop:
        return QPainter::CompositionMode_DestinationAtop;
    // Leaves the switch for the SourceOver below, which also serves values outside the enum.
    // Without a default label, compilers can warn about an unhandled mode.
    case BlendMode::Normal:
        break;
    }
    return QPainter::CompositionMode_SourceOver;
}

} // namespace toolkit
