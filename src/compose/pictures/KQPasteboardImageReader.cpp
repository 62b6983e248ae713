/*
 * Finds picture bytes in clipboard or drag data, trying local files first and the data's own
 * picture formats only when no file gave any bytes. forEachImageData() does the file step itself,
 * to hold one file at a time, and leaves the rest to imageDatas(). canReadImages() tests the same
 * sources without producing bytes.
 */
#include "KQPasteboardImageReader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>

namespace {
const QString kPNG = QStringLiteral("image/png");
const QString kTIFF = QStringLiteral("image/tiff");

bool isReadablePicture(const QString &path) {
    // Probes the file without decoding the whole picture, so a damaged one can still pass.
    QImageReader reader(path);
    return reader.canRead();
}

QByteArray asPNG(const QImage &image) {
    if (image.isNull()) return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return out;
}

QByteArray readPictureFile(const QUrl &url) {
    // Web addresses are skipped; nothing is fetched.
    if (!url.isLocalFile()) return {};
    const QString path = url.toLocalFile();
    if (!isReadablePicture(path)) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}
} // namespace

bool KQPasteboardImageReader::forEachImageData(const QMimeData *data,
                                               const std::function<bool(const QByteArray &)> &take) {
    if (!data) return false;
    bool offered = false;
    if (data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            const QByteArray bytes = readPictureFile(url);
            if (bytes.isEmpty()) continue;
            offered = true;
            // A refusal ends the whole run: later files are not read and the other formats are not
            // tried.
            if (!take(bytes)) return false;
        }
        if (offered) return true;
    }
    // Reached only when no file gave bytes, so this call normally goes on to the picture formats.
    const QList<QByteArray> rest = imageDatas(data);
    for (const QByteArray &bytes : rest)
        if (!take(bytes)) return false;
    return !rest.isEmpty();
}

QList<QByteArray> KQPasteboardImageReader::imageDatas(const QMimeData *data) {
    if (!data) return {};
    if (data->hasUrls()) {
        QList<QByteArray> files;
        for (const QUrl &url : data->urls()) {
            QByteArray bytes = readPictureFile(url);
            if (!bytes.isEmpty()) files.append(bytes);
        }
        if (!files.isEmpty()) return files;
    }
    if (data->hasFormat(kPNG)) {
        const QByteArray png = data->data(kPNG);
        // An empty PNG entry does not end the search; the next formats still get their turn.
        if (!png.isEmpty()) return {png};
    }
    if (data->hasFormat(kTIFF)) {
        const QByteArray png = asPNG(QImage::fromData(data->data(kTIFF)));
        return png.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{png};
    }
    if (data->hasImage()) {
        const QByteArray png = asPNG(qvariant_cast<QImage>(data->imageData()));
        if (!png.isEmpty()) return {png};
    }
    return {};
}

bool KQPasteboardImageReader::canReadImages(const QMimeData *data) {
    if (!data) return false;
    if (data->hasUrls())
        for (const QUrl &url : data->urls())
            if (url.isLocalFile() && isReadablePicture(url.toLocalFile())) return true;
    // Tests only that a format is present, so imageDatas() may still return an empty list.
    return data->hasFormat(kPNG) || data->hasFormat(kTIFF) || data->hasImage();
}
