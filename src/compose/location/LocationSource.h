#pragma once

// Where fixes come from: the desktop's positioning service, or a test's own
// source. Delivers on the main thread through the handlers its client sets.

#include "PMLocation.h"

#include <functional>
#include <memory>
#include <vector>

class LocationSource {
public:
    enum Error { OtherError = 0, AccessDenied = 1 };
    using UpdateHandler = std::function<void(const std::vector<std::shared_ptr<PMLocation>> &fixes)>;
    using ErrorHandler = std::function<void(Error error)>;

    virtual ~LocationSource() = default;
    // False when there is no positioning at all (no service, no methods).
    virtual bool servicesEnabled() const = 0;
    virtual void startUpdating() = 0;
    virtual void stopUpdating() = 0;

    void setHandlers(UpdateHandler update, ErrorHandler error) {
        update_ = std::move(update);
        error_ = std::move(error);
    }

protected:
    void deliver(const std::vector<std::shared_ptr<PMLocation>> &fixes) {
        if (update_) update_(fixes);
    }
    void fail(Error error) {
        if (error_) error_(error);
    }

private:
    UpdateHandler update_;
    ErrorHandler error_;
};
