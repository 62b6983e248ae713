/*
 * Walks a GIF's blocks by hand to count frames and collect delays, and leaves the pixels to
 * QImageReader. fromData() accepts bytes only after scan() has found at least two frames;
 * setCurrentFrame() then calls readNext() until the wanted frame is reached, with restart() first
 * for a frame further back. A successful readNext() sets image_, duration_ and current_ together,
 * so they describe the same frame. No lock guards them.
 */
#include "AnimatedImageRepresentation.h"

#include "ImageDecoder.h"

#include <QBuffer>
#include <QImageReader>

#include <cstring>

namespace pictures {

namespace {

// A little-endian reader over the bytes that answers false past the end.
struct Cursor {
    // The read methods do not check bounds; the caller first asks has() for as many bytes as it
    // will take.
    const uchar *p;
    qsizetype size;
    qsizetype at = 0;
    bool has(qsizetype n) const { return at + n <= size; }
    int u8() { return p[at++]; }
    int u16() {
        const int v = p[at] | (p[at + 1] << 8);
        at += 2;
        return v;
    }
    // Skips data sub-blocks up to and with the terminator.
    bool skipSubBlocks() {
        // For 02 AA BB 00 the cursor moves four bytes and ends behind the zero. Data that stops
        // before a zero length gives false.
        while (has(1)) {
            const int n = u8();
            if (n == 0) return true;
            if (!has(n)) return false;
            at += n;
        }
        return false;
    }
};

bool tooLarge(int w, int h) {
    return w > ImageDecoder::kMaxDimension || h > ImageDecoder::kMaxDimension ||
           qint64(w) * h > ImageDecoder::kMaxPixels;
}

} // namespace

bool AnimatedImageRepresentation::isGIFData(const QByteArray &bytes) {
    return bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a");
}

bool AnimatedImageRepresentation::scan(const QByteArray &bytes, FrameTable *table) {
    FrameTable t;
    // 13 bytes are the 6 of the signature and the 7 of the screen descriptor, so the reads up to
    // the colour table need no further check.
    if (!isGIFData(bytes) || bytes.size() < 13) return false;
    Cursor c{reinterpret_cast<const uchar *>(bytes.constData()), bytes.size()};
    c.at = 6;
    const int width = c.u16();
    const int height = c.u16();
    const int flags = c.u8();
    c.at += 2;
    if (tooLarge(width, height)) return false;
    t.size = foundation::Size(width, height);
    if (flags & 0x80) {
        // The low three bits give the table size: 7 means 256 colours of three bytes, 768 in all;
        // 0 means 2 colours, 6 bytes.
        const qsizetype n = 3 * (qsizetype(1) << ((flags & 7) + 1));
        if (!c.has(n)) return false;
        c.at += n;
    }
    bool loopBlock = false;
    int loops = 0;
    double pendingDelay = 0;
    bool ended = false;
    while (!ended && c.has(1)) {
        switch (c.u8()) {
        case 0x21: {
            if (!c.has(1)) {
                // break leaves only the switch, so ended is what stops the loop. Frames counted so
                // far still stand.
                ended = true;
                break;
            }
            const int label = c.u8();
            // The fields are read without moving the cursor, so skipSubBlocks() below can start at
            // the length byte. A delay stored as 0A 00 is 10 hundredths, or 0.1 seconds.
            if (label == 0xF9 && c.has(6) && c.p[c.at] == 4) {
                pendingDelay = (c.p[c.at + 2] | (c.p[c.at + 3] << 8)) / 100.0;
            } else if (label == 0xFF && c.has(12) && c.p[c.at] == 11 &&
                       (memcmp(c.p + c.at + 1, "NETSCAPE2.0", 11) == 0 ||
                        memcmp(c.p + c.at + 1, "ANIMEXTS1.0", 11) == 0)) {
                const qsizetype sub = c.at + 12;
                if (sub + 4 <= c.size && c.p[sub] >= 3 && c.p[sub + 1] == 1) {
                    loopBlock = true;
                    loops = c.p[sub + 2] | (c.p[sub + 3] << 8);
                }
            }
            if (!c.skipSubBlocks()) {
                ended = true;
                break;
            }
            break;
        }
        case 0x2C: {
            if (!c.has(9)) {
                ended = true;
                break;
            }
            c.at += 4;
            const int w = c.u16();
            const int h = c.u16();
            const int f = c.u8();
            // An oversized frame rejects the whole file, whereas a cut stream keeps its earlier
            // frames.
            if (tooLarge(w, h)) return false;
            if (f & 0x80) {
                const qsizetype n = 3 * (qsizetype(1) << ((f & 7) + 1));
                if (!c.has(n)) {
                    ended = true;
                    break;
                }
                c.at += n;
            }
            if (!c.has(1)) {
                ended = true;
                break;
            }
            c.at += 1; // LZW minimum code size
            if (!c.skipSubBlocks()) {
                ended = true; // cut inside this frame: it does not count
                break;
            }
            // Added only once all the frame's data has been passed, so delays holds exactly
            // frameCount entries. The pending delay is then reset because it applies to a single
            // frame.
            t.delays.push_back(pendingDelay);
            pendingDelay = 0;
            ++t.frameCount;
            break;
        }
        case 0x3B:
            ended = true;
            break;
        default:
            ended = true; // garbage after the frames read so far
            break;
        }
    }
    if (t.frameCount == 0) return false;
    // For ever, N passes, or one pass without a loop block.
    t.loopCount = !loopBlock ? 1 : loops;
    if (table) *table = std::move(t);
    return true;
}

std::shared_ptr<AnimatedImageRepresentation> AnimatedImageRepresentation::fromData(const QByteArray &bytes) {
    FrameTable table;
    if (!scan(bytes, &table)) return nullptr;
    if (table.frameCount < 2 || table.frameCount > kMaxFrames) return nullptr;
    auto rep = std::make_shared<AnimatedImageRepresentation>(bytes, std::move(table));
    return rep;
}

AnimatedImageRepresentation::AnimatedImageRepresentation(QByteArray bytes, FrameTable table)
    : data_(std::move(bytes)), table_(std::move(table)) {}

// Defined here because the header only forward-declares QBuffer and QImageReader, and unique_ptr
// needs the full types to delete them.
AnimatedImageRepresentation::~AnimatedImageRepresentation() = default;

void AnimatedImageRepresentation::restart() {
    // The reader holds a plain pointer to the buffer, so it must go before the buffer is replaced.
    reader_.reset();
    buffer_ = std::make_unique<QBuffer>();
    buffer_->setData(data_);
    buffer_->open(QIODevice::ReadOnly);
    reader_ = std::make_unique<QImageReader>(buffer_.get(), "gif");
    current_ = -1;
}

bool AnimatedImageRepresentation::readNext() {
    if (!reader_) restart();
    QImage next = reader_->read();
    if (next.isNull()) return false;
    image_ = std::move(next);
    duration_ = reader_->nextImageDelay() / 1000.0;
    ++current_;
    return true;
}

bool AnimatedImageRepresentation::setCurrentFrame(int index) {
    if (index < 0 || index >= table_.frameCount) return false;
    if (index == current_) return true;
    // Going from frame 5 to 7 takes two reads; from 5 to 3 it takes a restart and four reads,
    // frames 0 to 3.
    if (index < current_ || !reader_) restart();
    while (current_ < index)
        if (!readNext()) {
            // Keep a consistent reader: the next request starts over.
            reader_.reset();
            return false;
        }
    return true;
}

QImage AnimatedImageRepresentation::currentImage() {
    if (current_ < 0) setCurrentFrame(0);
    return image_;
}

double AnimatedImageRepresentation::currentFrameDuration() const {
    if (current_ < 0 || current_ >= int(table_.delays.size())) return 0;
    return duration_;
}

} // namespace pictures
