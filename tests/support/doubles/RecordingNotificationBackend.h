/*
 * Stores the notifications shown and withdrawn in call order and answers the capability questions
 * from flags that a test can switch. The flags start out true, so a test turns off what it wants
 * to be missing. They do not filter anything: show() records even while the back end is set
 * unavailable.
 */
#pragma once

// A back end that only records what the centre asked of it, for tests; activate()
// plays the part of the user acting on a shown notification.

#include "UserNotificationBackend.h"

#include <vector>

namespace desktop {

class RecordingNotificationBackend : public UserNotificationBackend {
public:
    bool isAvailable() const override { return available_; }
    bool supportsReply() const override { return supportsReply_; }
    bool supportsInlineReply() const override { return supportsInlineReply_; }
    void setAvailable(bool v) { available_ = v; }
    void setSupportsReply(bool v) { supportsReply_ = v; }
    void setSupportsInlineReply(bool v) { supportsInlineReply_ = v; }

    void show(const NotificationRef &notification) override { shown_.push_back(notification); }
    void withdraw(const NotificationRef &notification) override { withdrawn_.push_back(notification); }
    void withdrawAll() override { ++withdrawAllCount_; }

    const std::vector<NotificationRef> &shown() const { return shown_; }
    const std::vector<NotificationRef> &withdrawn() const { return withdrawn_; }
    int withdrawAllCount() const { return withdrawAllCount_; }
    void clear();

    // Hands the activation to the base class's reportActivation(). The notification need not have
    // been shown first, as the list is not consulted.
    void activate(const NotificationRef &notification, UserNotification::ActivationType type,
                  const QString &response = QString()) const {
        reportActivation(notification, type, response);
    }

private:
    bool available_ = true;
    bool supportsReply_ = true;
    bool supportsInlineReply_ = true;
    std::vector<NotificationRef> shown_;
    std::vector<NotificationRef> withdrawn_;
    int withdrawAllCount_ = 0;
};

} // namespace desktop
