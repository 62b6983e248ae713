#pragma once

// A screen that can load what is new on its own: its column asks the top
// screen to refresh on every heartbeat and from the refresh command.

class PMAutomaticRefreshing {
public:
    virtual ~PMAutomaticRefreshing() = default;
    virtual bool supportsAutoRefreshing() const = 0;
    virtual void refresh() = 0;
};
