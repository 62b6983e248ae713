#pragma once

// The base of the paged user lists behind the people screens: the errors of the
// last failed load in each direction and the operations a screen calls. The
// base itself loads nothing and holds no users.
//
// A list archives nothing of its users; restored lists start empty.

#include "KeyedArchiver.h"
#include "Object.h"
#include "PliroRequestError.h"

#include <memory>
#include <vector>

class PliroUser;

class PliroUserList : public foundation::Object, public foundation::Coding {
public:
    using Users = std::vector<std::shared_ptr<PliroUser>>;

    PliroUserList() = default;
    ~PliroUserList() override;
    QString className() const override { return QStringLiteral("PliroUserList"); }

    // The users in display order (none in the base).
    virtual const Users &users() const;
    virtual void loadNewer() {}
    virtual void loadOlder() {}
    virtual bool isEnded() const { return false; }
    virtual void retryLoadOlder() {}

    // The error of the last failed load of that direction; null after a success.
    PliroRequestErrorRef loadNewerError() const { return loadNewerError_; }
    void setLoadNewerError(const PliroRequestErrorRef &error) { loadNewerError_ = error; }
    PliroRequestErrorRef loadOlderError() const { return loadOlderError_; }
    void setLoadOlderError(const PliroRequestErrorRef &error) { loadOlderError_ = error; }

    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    PliroRequestErrorRef loadNewerError_;
    PliroRequestErrorRef loadOlderError_;
};
