#pragma once

// The base of the streams of one user: the user shown, archived as "user".

#include "PliroAccountStream.h"

class PliroUser;

class PliroUserStream : public PliroAccountStream {
public:
    PliroUserStream() = default;
    ~PliroUserStream() override;

    QString className() const override { return QStringLiteral("PliroUserStream"); }

    std::shared_ptr<PliroUser> user() const { return user_; }
    void setUser(const std::shared_ptr<PliroUser> &user) { user_ = user; }

    // The account prefix, "user/", the user's ID, "/".
    QString autosaveName() const override;

    // "user"; without a user the stream does not restore.
    void encodeWithCoder(foundation::KeyedArchiver &coder) const override;
    foundation::ObjectRef initWithCoder(foundation::KeyedUnarchiver &coder,
                                        foundation::ObjectRef self) override;

private:
    std::shared_ptr<PliroUser> user_;
};
