#pragma once

// Additions to every toolkit view: gesture routing over the recognizers of the
// PUIViews up the tree, and the column identifier a view inherits from its
// controller.
//
// A plain toolkit view passes swipes to its next responder anyway, so the first
// PUIView above it routes them over the same recognizers.

#include "PUIGestureRecognizer.h"
#include "View.h"

#include <QString>

#include <memory>
#include <vector>

class PUIViewAdditions {
public:
    // The recognizers of the view and of each superview that is a PUIView, nearest first.
    static std::vector<std::shared_ptr<PUIGestureRecognizer>>
    responderGestureRecognizers(const toolkit::View &view);
    // Offers the event to every responding recognizer; true when any handled it
    // (consumed it while it cancels events, or is in state began or changed).
    static bool recognizeEvent(const toolkit::View &view, const toolkit::Event &e,
                               PUIGestureSelector selector);
    // Routed like the others; when not handled, the superview's swipeWithEvent.
    static void swipeWithEvent(toolkit::View &view, const toolkit::Event &e);

    // The identifier kept on the view, else (stored on the view from then on) that of
    // the first PUIViewController up the responder chain; null when neither has one.
    static QString columnIdentifier(toolkit::View &view);
    // A null identifier removes the one kept.
    static void setColumnIdentifier(toolkit::View &view, const QString &identifier);
};
