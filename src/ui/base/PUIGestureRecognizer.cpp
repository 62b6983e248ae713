#include "PUIGestureRecognizer.h"

#include "Event.h"

std::optional<bool> PUIGestureRecognizer::receive(PUIGestureSelector selector, const toolkit::Event &e) {
    switch (selector) {
    case PUIGestureSelector::ScrollWheel:
        return scrollWheel(e);
    case PUIGestureSelector::Magnify:
        return magnifyWithEvent(e);
    case PUIGestureSelector::BeginGesture:
        return beginGestureWithEvent(e);
    case PUIGestureSelector::EndGesture:
        return endGestureWithEvent(e);
    case PUIGestureSelector::Swipe:
        return swipeWithEvent(e);
    }
    return std::nullopt;
}
