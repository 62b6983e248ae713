#pragma once

// The main window's root screen: the side bar, the columns and the scheme
// handlers. What the application delegate asks of it is declared here; the
// side bar and columns fill it in. The delegate makes it only through
// PliroForMacAppDelegate::makeRootViewController().

#include "ViewController.h"

#include <QString>
#include <QVariantMap>

#include <memory>

class PliroAccount;
class PMColumnViewController;
class PUIViewController;

class PMRootViewController : public toolkit::ViewController {
public:
    virtual std::shared_ptr<PliroAccount> selectedAccount() const { return nullptr; }
    // A system notification the person clicked: open the screen for its item type.
    virtual void userActivatedNotificationWithType(int itemType, const std::shared_ptr<PliroAccount> &account,
                                                   const QVariantMap &userInfo) {}
    virtual void compose() {}
    virtual void newDirectMessage() {}
    virtual void composeWithType(int type, const QString &initialContent) {}
    // Writes the column file, then keeps only the first column.
    virtual void prepareColumnsForTermination() {}
    // Brings back the saved columns.
    virtual void restoreSnappingControllers() {}

    // Columns beside the first one; the main window's columns fill these in.
    // A new last column holding the screen as its root.
    virtual void addColumnWithViewController(const std::shared_ptr<PUIViewController> &controller) {}
    // A column dropped back into the main window as its last column.
    virtual void addColumn(const std::shared_ptr<PMColumnViewController> &column) {}
    virtual void removeColumn(const std::shared_ptr<PMColumnViewController> &column) {}
    // Tears a snapped column out into a satellite window.
    virtual void unsnapColumn(const std::shared_ptr<PMColumnViewController> &column) {}
};
