/*
 * Appends each badge update to a list in the order of the calls, hidden counts and repeats
 * included, so a test can check the whole sequence and not just the final badge.
 */
#pragma once

// Records every badge update, for tests.

#include "LauncherBadgeBackend.h"

#include <vector>

namespace desktop {

class RecordingLauncherBadgeBackend : public LauncherBadgeBackend {
public:
    struct Update {
        QString appUri;
        int64_t count;
        bool countVisible;
    };
    void update(const QString &appUri, int64_t count, bool countVisible) override {
        updates_.push_back({appUri, count, countVisible});
    }
    const std::vector<Update> &updates() const { return updates_; }

private:
    std::vector<Update> updates_;
};

} // namespace desktop
