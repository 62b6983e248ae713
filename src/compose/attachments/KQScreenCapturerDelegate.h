#pragma once

#include <QByteArray>

class KQScreenCapturer;

// Told of a finished capture (held weakly by the capturer).
class KQScreenCapturerDelegate {
public:
    virtual ~KQScreenCapturerDelegate() = default;
    virtual void screenCapturerDidFinishWithImageData(KQScreenCapturer &capturer, const QByteArray &png) = 0;
};
