#pragma once

// The save button the topic and search screens share: the screen's search key
// saved among, or forgotten from, the account's saved searches.

#include <QString>

#include <functional>

class KQStatusStreamViewController;
class PliroAccount;

class PMSavedSearchButton {
public:
    static bool isSaved(const PliroAccount *account, const QString &searchKey);
    // Saves a key that is not saved, forgets one that is; an empty key does nothing.
    static void toggle(PliroAccount *account, const QString &searchKey);
    // The screen's toolbar gets the right button, titled by `saved`; a click runs `onClick`.
    static void install(KQStatusStreamViewController &screen, bool saved,
                        std::function<void(KQStatusStreamViewController &)> onClick);
};
