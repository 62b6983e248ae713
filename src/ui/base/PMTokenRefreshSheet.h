#pragma once

// The sheet that asks the person to sign an account with an expired token in
// again. It ends on the main window with code 1 after a new sign-in and 0 after
// removing the account.

#include <memory>

class PliroAccount;

namespace toolkit {
class Window;
}

class PMTokenRefreshSheet {
public:
    static constexpr int kSignedIn = 1;
    static constexpr int kRemovedAccount = 0;

    virtual ~PMTokenRefreshSheet() = default;
    virtual void setAccount(const std::shared_ptr<PliroAccount> &account) = 0;
    // The window shown as the sheet.
    virtual std::shared_ptr<toolkit::Window> sheetWindow() = 0;
};
