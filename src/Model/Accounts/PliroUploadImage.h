#pragma once

// One picture attached to a status, prepared for upload (animated GIFs byte for
// byte, everything else as PNG, no wider than 2048 pixels) and, for an account
// with the privileged authorization, uploaded on its own ahead of the post,
// which then names it by the picture ID the service returned. Main thread only.

#include "Object.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class PliroAccount;
class PliroHTTPRequest;
class PliroRequestError;

class PliroUploadImage : public foundation::Object {
public:
    static constexpr int kMaximumWidth = 2048;

    PliroUploadImage() = default;
    ~PliroUploadImage() override;
    QString className() const override { return QStringLiteral("PliroUploadImage"); }

    // A picture prepared from file data, or null when the data is not a picture.
    static std::shared_ptr<PliroUploadImage> imageWithImageData(const QByteArray &data);
    // Prepare imageData from file data; data that is not a picture changes nothing.
    void setImageWithOriginalImageData(const QByteArray &data);
    // Prepare imageData as PNG, scaled to 2048 wide (height rounded up) when wider.
    void setImage(const QImage &image);

    // GIF or PNG bytes to upload, or null.
    const QByteArray &imageData() const { return imageData_; }
    // 0 to 1.
    double uploadProgress() const { return uploadProgress_; }
    // The last failed upload's error; a later success leaves it in place.
    std::shared_ptr<PliroRequestError> uploadError() const { return uploadError_; }
    // The service's ID of the uploaded picture, or null.
    const QString &pictureID() const { return pictureID_; }
    std::shared_ptr<PliroHTTPRequest> uploadRequest() const { return uploadRequest_.lock(); }
    bool uploading() const { return uploadRequest() != nullptr; }
    bool uploaded() const { return !pictureID_.isEmpty(); }

    // The account holds the privileged authorization.
    static bool canUploadSeparatelyWithAccount(const std::shared_ptr<PliroAccount> &account);
    // Starts the upload when allowed and needed: data present, not uploaded, not uploading.
    void beginImageUploadWithAccount(const std::shared_ptr<PliroAccount> &account);
    // Cancels a running upload; its completion then reports a code-0 failure.
    void cancelImageUpload();

    void uploadProgressDidUpdate(double fraction);
    // Info: the attempt the answer belongs to; answers of earlier attempts are ignored.
    void uploadFinished(const foundation::ObjectRef &result, const foundation::ObjectRef &info);

    // The image additions: the first frame's frame count, and PNG of a picture.
    static bool isAnimatedGIF(const QByteArray &data);
    static QByteArray PNGRepresentation(const QImage &image);
    // PNG as well; the factor is not used by PNG encoding.
    static QByteArray JPEGRepersentationWithCompressFactor(const QImage &image, double factor);

private:
    QByteArray imageData_;
    double uploadProgress_ = 0;
    std::shared_ptr<PliroRequestError> uploadError_;
    QString pictureID_;
    std::weak_ptr<PliroHTTPRequest> uploadRequest_;
    uint64_t attempt_ = 0;
};

// Notifications, object: the upload picture.
extern const QString PliroUploadImageDidStartUploadNotification;
extern const QString PliroUploadImageUploadProgressDidUpdateNotification;
extern const QString PliroUploadImageDidFinishUploadNotification;
extern const QString PliroUploadImageDidFailedToUploadNotification;
