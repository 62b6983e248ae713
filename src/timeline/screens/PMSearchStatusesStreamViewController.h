#pragma once

// The statuses found for one keyword, with a button that saves or forgets it
// among the account's saved searches.

#include "KQStatusStreamViewController.h"

class PliroSearchStatusesStream;

class PMSearchStatusesStreamViewController : public KQStatusStreamViewController {
public:
    PMSearchStatusesStreamViewController() = default;
    PMSearchStatusesStreamViewController(const PMSearchStatusesStreamViewController &other) = default;

    QString className() const override { return QStringLiteral("PMSearchStatusesStreamViewController"); }
    // The keyword; without one the creator's title, else "Search".
    QString title() const override;
    QString unreadBarHintFormat() const override;
    std::shared_ptr<PliroSearchStatusesStream> searchStream() const;

    void viewDidLoad() override;
    // Its title, back arrow and save button show in every column, the first one too.
    bool showsToolbar() const override { return true; }
    // The keyword is among the account's saved searches.
    bool searchSaved() const;
    // The key saved for this screen; empty without a stream.
    QString searchKey() const;
    void toggleSaveSearch();
    // The toolbar's right button, titled by searchSaved.
    void updateSaveButton();

    std::shared_ptr<toolkit::ViewController> copy() const override;
};
