/*
 * Prepares the bytes of one picture and runs its separate upload, telling observers of each stage
 * through the notification centre. File data or a decoded image ends up in imageData_, which an
 * upload then sends. Only a weak reference to the request is kept, and uploading() is true just
 * while that request lives. Progress and completion carry the number of their attempt and are
 * dropped when a newer one has begun. The picture ID from the answer marks the picture as uploaded
 * and blocks another upload.
 */
#include "PliroUploadImage.h"

#include "NotificationCenter.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroHTTPRequest.h"
#include "PliroRequestError.h"
#include "PliroSuperpowerAPI.h"

#include <QBuffer>
#include <QImageReader>
#include <QJsonObject>
#include <QPainter>

using foundation::ObjectRef;

const QString PliroUploadImageDidStartUploadNotification =
    QStringLiteral("PliroUploadImageDidStartUploadNotification");
const QString PliroUploadImageUploadProgressDidUpdateNotification =
    QStringLiteral("PliroUploadImageUploadProgressDidUpdateNotification");
const QString PliroUploadImageDidFinishUploadNotification =
    QStringLiteral("PliroUploadImageDidFinishUploadNotification");
const QString PliroUploadImageDidFailedToUploadNotification =
    QStringLiteral("PliroUploadImageDidFailedToUploadNotification");

PliroUploadImage::~PliroUploadImage() = default;

std::shared_ptr<PliroUploadImage> PliroUploadImage::imageWithImageData(const QByteArray &data) {
    auto image = std::make_shared<PliroUploadImage>();
    image->setImageWithOriginalImageData(data);
    // Bytes that were never set are the only sign that preparing failed.
    return image->imageData_.isNull() ? nullptr : image;
}

void PliroUploadImage::setImageWithOriginalImageData(const QByteArray &data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Decoding is the test for a real picture, for animated GIFs too, though their decoded frame
    // is then thrown away.
    const QImage image = reader.read();
    if (image.isNull()) return;
    // Encoding again would keep one frame only, so the original bytes stay. A GIF with a single
    // frame goes on and becomes PNG.
    if (isAnimatedGIF(data)) {
        imageData_ = data;
        return;
    }
    setImage(image);
}

void PliroUploadImage::setImage(const QImage &image) {
    if (image.isNull()) return;
    if (image.width() <= kMaximumWidth) {
        imageData_ = PNGRepresentation(image);
        return;
    }
    // Rounded up, so a thin picture keeps at least one row.
    const int64_t height = (int64_t(image.height()) * kMaximumWidth + image.width() - 1) / image.width();
    // For 5000 by 1 the height is (2048 + 4999) / 5000 = 1, where plain division would give 0 and
    // a null image. The product is 64-bit because a height of 1048576 times 2048 no longer fits an
    // int.
    QImage scaled(kMaximumWidth, int(height), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the painter blends onto them, so they must be
    // cleared first.
    scaled.fill(Qt::transparent);
    {
        // The block ends the painter before the image it draws on is encoded.
        QPainter painter(&scaled);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, scaled.width(), scaled.height()), image);
    }
    imageData_ = JPEGRepersentationWithCompressFactor(scaled, 0.92);
}

bool PliroUploadImage::isAnimatedGIF(const QByteArray &data) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.format() == "gif" && reader.imageCount() > 1;
}

QByteArray PliroUploadImage::PNGRepresentation(const QImage &image) {
    if (image.isNull()) return QByteArray();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A null array stands for failure; as imageData_ it makes beginImageUploadWithAccount return
    // early.
    if (!image.save(&buffer, "PNG")) return QByteArray();
    return png;
}

QByteArray PliroUploadImage::JPEGRepersentationWithCompressFactor(const QImage &image, double) {
    return PNGRepresentation(image);
}

bool PliroUploadImage::canUploadSeparatelyWithAccount(const std::shared_ptr<PliroAccount> &account) {
    return account && account->superpowerAuthorized();
}

void PliroUploadImage::beginImageUploadWithAccount(const std::shared_ptr<PliroAccount> &account) {
    // Returns without a notification, so a caller that waits for one has to check these conditions
    // itself.
    if (!canUploadSeparatelyWithAccount(account) || imageData_.isNull() || uploaded() || uploading()) return;
    auto self = std::static_pointer_cast<PliroUploadImage>(shared_from_this());
    // Each attempt is tagged, so a late answer of a cancelled one cannot land on a newer one.
    const uint64_t attempt = ++attempt_;
    PliroCallbackRef callback =
        PLIRO_CALLBACK(self, &PliroUploadImage::uploadFinished, foundation::Box<uint64_t>::make(attempt));
    auto api = account->authenticatedSuperpowerRequest(callback);
    api->uploadImageWithData(imageData_);
    uploadProgress_ = 0;
    // Fetched after the upload call. When it is null, uploading() stays false and no progress is
    // reported.
    auto request = api->runningRequest();
    uploadRequest_ = request;
    if (request) {
        // The block is held by the request, so a strong reference here would keep the picture
        // alive as long as the request.
        std::weak_ptr<PliroUploadImage> weak = self;
        request->setUploadProgressBlock([weak, attempt](double fraction) {
            auto image = weak.lock();
            if (image && image->attempt_ == attempt) image->uploadProgressDidUpdate(fraction);
        });
    }
    foundation::NotificationCenter::defaultCenter().post(PliroUploadImageDidStartUploadNotification, self);
}

void PliroUploadImage::cancelImageUpload() {
    auto request = uploadRequest_.lock();
    if (!request) return;
    // attempt_ is left alone, so the cancelled upload's completion still counts unless a new
    // attempt has started by then.
    request->cancelRequest();
    uploadRequest_.reset();
}

void PliroUploadImage::uploadProgressDidUpdate(double fraction) {
    uploadProgress_ = fraction;
    foundation::NotificationCenter::defaultCenter().post(PliroUploadImageUploadProgressDidUpdateNotification,
                                                         shared_from_this());
}

void PliroUploadImage::uploadFinished(const ObjectRef &result, const ObjectRef &info) {
    const auto attempt = std::dynamic_pointer_cast<foundation::Box<uint64_t>>(info);
    // With attempt 1 cancelled and 2 running, an answer tagged 1 stops here, before it could clear
    // the request of attempt 2. An answer without a tag is taken as current.
    if (attempt && attempt->value() != attempt_) return;
    uploadProgress_ = 1.0;
    // Cleared before posting, so observers already see uploading() as false. Progress is 1 after a
    // failure as well.
    uploadRequest_.reset();
    auto &center = foundation::NotificationCenter::defaultCenter();
    if (auto error = std::dynamic_pointer_cast<PliroRequestError>(result)) {
        uploadError_ = error;
        center.post(PliroUploadImageDidFailedToUploadNotification, shared_from_this());
        return;
    }
    const QJsonValue answer = PliroAPI::jsonValue(result);
    if (answer.isObject()) {
        // Without a string ID, pictureID_ keeps its value and the finish notification is still
        // posted, so that notification alone does not prove that uploaded() is true.
        const QJsonValue id = answer.toObject().value(QStringLiteral("pic_id"));
        if (id.isString()) pictureID_ = id.toString();
    }
    center.post(PliroUploadImageDidFinishUploadNotification, shared_from_this());
}
