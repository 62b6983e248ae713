#pragma once

// The control tint the title-bar pictures follow. The desktop has no such
// setting, so the provider answers the colour tint unless told otherwise (tests
// and a future preference); a change posts ControlTintDidChangeNotification.
// Main thread only.

#include <QString>

class PUIControlTintProvider {
public:
    enum class Tint { Color, Graphite };

    static const QString ControlTintDidChangeNotification;

    static Tint currentTint();
    // Posts the notification when the tint changes.
    static void setCurrentTint(Tint tint);
    static bool isGraphite() { return currentTint() == Tint::Graphite; }
};
