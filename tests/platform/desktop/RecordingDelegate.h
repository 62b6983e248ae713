#pragma once

#include "UserNotification.h"
#include "UserNotificationCenterDelegate.h"

#include <vector>

// Answers the presentation question with `present` and records every activation
// with the state the notification had at that moment.
class RecordingDelegate : public desktop::UserNotificationCenterDelegate {
public:
    struct Activation {
        std::shared_ptr<desktop::UserNotification> notification;
        desktop::UserNotification::ActivationType type;
        QString response;
    };

    bool present = false;
    int asked = 0;
    std::vector<Activation> activations;

    bool shouldPresent(const std::shared_ptr<desktop::UserNotification> &) override {
        ++asked;
        return present;
    }
    void didActivate(const std::shared_ptr<desktop::UserNotification> &n) override {
        activations.push_back({n, n->activationType(), n->response()});
    }
};
