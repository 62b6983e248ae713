#pragma once

// What the service layer reads from, and reports back to, a finished piece of
// writing: a status, a comment or reply, a repost or a direct message. The
// composer's document implements it; the account sends it.

#include "Object.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class PliroBaseStatus;
class PliroUploadImage;
class PliroUser;

class PliroComposition {
public:
    virtual ~PliroComposition() = default;

    // Called exactly once per send with the outcome: the endpoint's answer, or the
    // PliroRequestError.
    virtual void didSend(const foundation::ObjectRef &result) = 0;
    // Called once when the send failed, before didSend().
    virtual void errorSending() = 0;

    virtual bool isDirectMessage() const = 0;
    virtual bool canPostImage() const = 0;
    virtual bool requiresUserInput() const = 0;

    // 0 status, 1 comment or reply, 2 repost, 3 direct message; any other value posts a status.
    virtual int64_t type() const = 0;
    virtual void setType(int64_t type) = 0;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    virtual std::shared_ptr<PliroUser> replyToUser() const = 0;
    virtual void setReplyToUser(const std::shared_ptr<PliroUser> &user) = 0;
    virtual std::shared_ptr<PliroUser> directMessageUser() const = 0;
    virtual void setDirectMessageUser(const std::shared_ptr<PliroUser> &user) = 0;
    // Type 2: the status reposted; type 1: the replied status when the reply is also reposted.
    virtual std::shared_ptr<PliroBaseStatus> retweetingStatus() const = 0;
    virtual void setRetweetingStatus(const std::shared_ptr<PliroBaseStatus> &status) = 0;
    // Type 1: the status or comment replied to; type 2: the reposted status when also commented.
    virtual std::shared_ptr<PliroBaseStatus> replyToStatus() const = 0;
    virtual void setReplyToStatus(const std::shared_ptr<PliroBaseStatus> &status) = 0;
    // Degrees; 0 when there is no location.
    virtual double latitude() const = 0;
    virtual void setLatitude(double latitude) = 0;
    virtual double longitude() const = 0;
    virtual void setLongitude(double longitude) = 0;
    virtual int64_t characterLimit() const = 0;
    virtual int64_t uploadImageCountLimit() const = 0;
    // The attached pictures in posting order.
    virtual std::vector<std::shared_ptr<PliroUploadImage>> uploadImages() const = 0;
    virtual void setUploadImages(const std::vector<std::shared_ptr<PliroUploadImage>> &images) = 0;
};
