#pragma once

// Pictures out of clipboard or drag data, in order of preference: local files
// named in text/uri-list that can be read as pictures (their whole bytes,
// unchanged), else PNG data unchanged, else TIFF data or any other picture the
// data holds, converted to PNG. Nothing usable gives an empty list.

#include <QByteArray>
#include <QList>

#include <functional>

class QMimeData;

class KQPasteboardImageReader {
public:
    static QList<QByteArray> imageDatas(const QMimeData *data);
    // The same pictures one at a time, each file read only when its turn comes;
    // stops when `take` answers false. Answers whether anything was offered and
    // every offered picture taken.
    static bool forEachImageData(const QMimeData *data, const std::function<bool(const QByteArray &)> &take);
    // Whether the data offers something imageDatas() could read (cheap: no decoding
    // of clipboard pictures, files are probed).
    static bool canReadImages(const QMimeData *data);
};
