/*
 * Keeps the tint in one function-local static that the getter and the setter share, starting as
 * Color.
 */
#include "PUIControlTintProvider.h"

#include "NotificationCenter.h"

const QString PUIControlTintProvider::ControlTintDidChangeNotification =
    QStringLiteral("PUIControlTintDidChangeNotification");

namespace {
PUIControlTintProvider::Tint &storedTint() {
    static PUIControlTintProvider::Tint tint = PUIControlTintProvider::Tint::Color;
    return tint;
}
} // namespace

PUIControlTintProvider::Tint PUIControlTintProvider::currentTint() {
    return storedTint();
}

void PUIControlTintProvider::setCurrentTint(Tint tint) {
    if (storedTint() == tint) return;
    // Stored before the post: an observer that asks currentTint() when notified must get the new
    // tint.
    storedTint() = tint;
    foundation::NotificationCenter::defaultCenter().post(ControlTintDidChangeNotification);
}
