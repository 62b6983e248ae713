#pragma once

// The account pop-up of the Filter and Notification panes: one item per
// account, titled with its screen name and, when the avatar is there at that
// moment, a 15 × 15 copy of it.

#include <QImage>

#include <memory>

class PliroAccount;
class QComboBox;
class QHBoxLayout;

class PMPreferencesAccountChooser {
public:
    // Refills the pop-up and answers the account to show: `chosen` while it is
    // still signed in, else the first (null without accounts).
    static std::shared_ptr<PliroAccount> rebuild(QComboBox &chooser,
                                                 const std::shared_ptr<PliroAccount> &chosen);
    // The pane's top row: "Account:", a new pop-up (given back in `chooser`)
    // and a stretch, after which the pane may add its own controls.
    static QHBoxLayout *makeRow(QComboBox *&chooser);
    // The account at a pop-up index, null beyond the list.
    static std::shared_ptr<PliroAccount> accountAtIndex(int index);
    // The whole avatar drawn into 15 × 15 points (null for no avatar).
    static QImage smallAvatar(const QImage &avatar);
};
