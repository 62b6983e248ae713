#pragma once

// Pictures out of clipboard or drag data, in order of preference: local files
// named in text/uri-list that can be read as pictures (their whole bytes,
// unchanged), else PNG data unchanged, else TIFF data or any other picture the
// data holds, converted to PNG. Nothing usable gives an empty list.

#include <QByteArray>
#include <QList>

class QMimeData;

class KQPasteboardImageReader {
public:
    static QList<QByteArray> imageDatas(const QMimeData *data);
    // Whether the data offers something imageDatas() could read (cheap: no decoding
    // of clipboard pictures, files are probed).
    static bool canReadImages(const QMimeData *data);
};
