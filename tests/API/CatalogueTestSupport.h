#pragma once

// An account of the stand-in's demo user with an ordinary and a privileged
// token, call objects bound to it, and helpers that run one operation and read
// what the stand-in received.

#include "Dispatch.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroSuperpowerAPI.h"
#include "PliroUser.h"
#include "ServiceTestSupport.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace servicetest {

// Records the refreshes a successful post asks for, in order with the callbacks.
class RecordingAccount : public PliroAccount {
public:
    void refreshTimelineForType(int64_t type) override {
        events->push_back("refresh " + std::to_string(type));
    }
    std::shared_ptr<std::vector<std::string>> events = std::make_shared<std::vector<std::string>>();
};

class CatalogueTest : public LiveService {
protected:
    void SetUp() override {
        LiveService::SetUp();
        if (HasFatalFailure()) return;
        account = std::make_shared<RecordingAccount>();
        auto user = std::make_shared<PliroUser>();
        user->setUserID(server.demoUserId());
        account->setUser(user);
        account->setApiRoot(apiRoot());
        ordinaryToken = q(server.issueToken(server.demoUserId(), false));
        privilegedToken = q(server.issueToken(server.demoUserId(), true));
        account->setOAuth2Token(ordinaryToken);
        account->setSuperpowerToken(privilegedToken);
    }

    using Operation = std::function<void(PliroAPI &)>;

    // Sends one operation and waits for its one delivery; the callback records
    // "callback" into the account's events.
    std::shared_ptr<Delivery> run(const Operation &op, bool privileged = false) {
        auto delivery = std::make_shared<Delivery>();
        auto events = account->events;
        PliroCallbackRef cb = PliroCallbackForBlock(
            [delivery, events](const foundation::ObjectRef &result, const foundation::ObjectRef &info) {
                events->push_back("callback");
                delivery->results.push_back(result);
                delivery->infos.push_back(info);
            });
        PliroAPIRef api = privileged ? PliroAPIRef(account->authenticatedSuperpowerRequest(cb))
                                     : account->authenticatedRequest(cb);
        op(*api);
        api.reset();
        EXPECT_TRUE(waitFor([&] { return delivery->count() > 0; }));
        spin();
        EXPECT_EQ(delivery->count(), 1u);
        return delivery;
    }

    // Sends an operation whose callback never fires; waits until the stand-in has
    // seen `expectedRequests` requests (none: lets the queues run).
    std::shared_ptr<Delivery> runSilent(const Operation &op, size_t expectedRequests,
                                        bool privileged = false) {
        auto delivery = std::make_shared<Delivery>();
        PliroCallbackRef cb = recordingCallback(delivery);
        PliroAPIRef api = privileged ? PliroAPIRef(account->authenticatedSuperpowerRequest(cb))
                                     : account->authenticatedRequest(cb);
        const size_t before = server.requests().size();
        op(*api);
        api.reset();
        if (expectedRequests > 0) {
            EXPECT_TRUE(waitFor([&] { return server.requests().size() >= before + expectedRequests; }));
        }
        spin(40);
        foundation::dispatch::drainForTests();
        spin(40);
        return delivery;
    }

    sandbox::RecordedRequest lastRequest() const {
        auto all = server.requests();
        EXPECT_FALSE(all.empty());
        return all.empty() ? sandbox::RecordedRequest() : all.back();
    }

    // The parameters a request carried (query for GET, form fields for POST), in order.
    static sandbox::Pairs params(const sandbox::RecordedRequest &r) {
        return r.method == "GET" ? r.queryItems : r.form;
    }

    // A status of the demo user's home timeline.
    uint64_t someStatusID() {
        uint64_t id = 0;
        const uint64_t demo = server.demoUserId();
        server.inspect([&](const sandbox::Store &st) {
            for (const auto &[sid, s] : st.statuses)
                if (!s.deleted && s.userId == demo) id = sid;
        });
        return id;
    }

    std::shared_ptr<RecordingAccount> account;
    QString ordinaryToken;
    QString privilegedToken;
};

inline QJsonValue jsonOf(const foundation::ObjectRef &result) {
    return PliroAPI::jsonValue(result);
}

} // namespace servicetest
