#pragma once

// Every column but the main window's first: square corners while snapped into
// the main window, 8-point corners in a satellite window. Its account leaving
// removes it (see PMColumnViewController::accountSetDidChange).

#include "PMColumnViewController.h"

class PUIDragUnsnapColumnButton;

class PMSecondaryColumnViewController : public PMColumnViewController {
public:
    static constexpr double kUnsnappedCornerRadius = 8;

    QString className() const override { return QStringLiteral("PMSecondaryColumnViewController"); }
    bool isSecondary() const override { return true; }

    void viewDidLoad() override;
    void didSnap() override;
    void didUnsnap() override;
    // The drag handle shows exactly while snapped, in front of the screens.
    void updateUnsnapButton();
    // Asks the root view controller to tear the column out into a satellite window.
    void unsnap();
    // The drag handle (made with the view).
    std::shared_ptr<PUIDragUnsnapColumnButton> unsnapButton() const { return unsnapButton_; }

private:
    std::shared_ptr<PUIDragUnsnapColumnButton> unsnapButton_;
};
