#pragma once

// What keeps a removed account from acting. The root object marks an account
// removed before it announces the change; from then on nothing carrying its token
// is sent and no answer of its calls reaches a caller, whoever still holds the
// account (a closing screen, a stream, a call on its way). The mark and the
// account's running requests hang on the account as one attachment. Main thread.

#include <memory>

class PliroAccount;
class PliroHTTPRequest;

class PliroAccountRemoval {
public:
    static bool isRemoved(const PliroAccount *account);
    // Marking an account removed cancels its running requests and ends its message
    // polling; adding it to the set again clears the mark.
    static void setRemoved(PliroAccount &account, bool removed);
    // Starts a request made for the account (null: for nobody), unless the account
    // was removed: then nothing is sent, a line naming the path is logged and the
    // answer is false.
    static bool send(PliroAccount *account, const std::shared_ptr<PliroHTTPRequest> &request);
};
