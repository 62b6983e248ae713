#pragma once

// The frames of an animated GIF over its encoded bytes. The frame table (count,
// delays, loop count) comes from one scan of the blocks, without decoding; frames
// are decoded one at a time, forwards only: going back to frame 0 starts a new
// reader over the same bytes. Nothing is decoded ahead or kept.
//
// Made on any thread; afterwards used on one thread (the main thread).

#include "Geometry.h"
#include "Object.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <vector>

class QBuffer;
class QImageReader;

namespace pictures {

class AnimatedImageRepresentation : public foundation::Object {
public:
    // Beyond this many frames a GIF is shown as its first frame, still.
    static constexpr int kMaxFrames = 4096;

    struct FrameTable {
        int frameCount = 0;
        // 0 for ever, else the number of passes.
        int loopCount = 1;
        // Per frame, in seconds, as stored (a missing delay is 0).
        std::vector<double> delays;
        foundation::Size size;
    };

    // The table of GIF bytes; none for bytes that are not a GIF, a truncated
    // stream (the frames before the cut count), or a frame over the decoder's limits.
    static bool scan(const QByteArray &bytes, FrameTable *table);
    // A representation of bytes holding more than one frame; null otherwise.
    static std::shared_ptr<AnimatedImageRepresentation> fromData(const QByteArray &bytes);
    static bool isGIFData(const QByteArray &bytes);

    AnimatedImageRepresentation(QByteArray bytes, FrameTable table);
    ~AnimatedImageRepresentation() override;

    const QByteArray &data() const { return data_; }
    const FrameTable &frameTable() const { return table_; }
    int frameCount() const { return table_.frameCount; }
    int loopCount() const { return table_.loopCount; }
    int currentFrame() const { return current_; }
    // Decodes the frame (forwards; back means a fresh reader). False when it
    // cannot be decoded: the last good frame stays current.
    bool setCurrentFrame(int index);
    // The current frame's picture (decoding frame 0 on first use).
    QImage currentImage();
    // The current frame's delay in seconds, as the reader reports it.
    double currentFrameDuration() const;
    // Bytes of pixels this representation holds now (one frame).
    qint64 heldBytes() const { return image_.sizeInBytes(); }

private:
    void restart();
    bool readNext();

    QByteArray data_;
    FrameTable table_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QImageReader> reader_;
    int current_ = -1; // frame in image_, -1 before the first read
    QImage image_;
    double duration_ = 0;
};

using AnimatedImageRepresentationRef = std::shared_ptr<AnimatedImageRepresentation>;

} // namespace pictures
