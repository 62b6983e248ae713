/*
 * Drives PliroUploadImage from raw picture bytes to the answer of a local server. Bytes are first
 * prepared, as PNG or as an untouched animated GIF, and then sent with the account's privileged
 * token; the outcome shows in the picture's state and in notifications counted by UploadEvents.
 * Counters must be attached before an upload begins, because the start is announced at once, and
 * special answers must be queued on the server before the request they are meant for. Results
 * arrive through the event loop, so tests wait before reading them.
 */
#include "CatalogueTestSupport.h"

#include "Log.h"
#include "NotificationCenter.h"
#include "PliroRequestError.h"
#include "PliroUploadImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

using namespace servicetest;

namespace {

QByteArray encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    // The buffer writes straight into bytes, which is declared first and so outlives it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Returns a null image when the data cannot be read as a picture.
QImage decoded(const QByteArray &data, QByteArray *format = nullptr) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked before reading, because the reader recognises the format from the data still ahead of
    // it.
    if (format) *format = reader.format();
    return reader.read();
}

// A 1×1 GIF of two frames (black, then white), written by hand: Qt has no GIF writer.
QByteArray twoFrameGIF() {
    const unsigned char bytes[] = {
        'G',  'I',  'F', '8',  '9',  'a',  1, 0, 1, 0, 0x80, 0, 0,             // screen, two-colour table
        0,    0,    0,   0xFF, 0xFF, 0xFF,                                     // black, white
        0x21, 0xF9, 4,   0,    10,   0,    0, 0,                               // frame delay
        0x2C, 0,    0,   0,    0,    1,    0, 1, 0, 0, 2,    2, 0x44, 0x01, 0, // pixel 0
        0x21, 0xF9, 4,   0,    10,   0,    0, 0,                               //
        0x2C, 0,    0,   0,    0,    1,    0, 1, 0, 0, 2,    2, 0x4C, 0x01, 0, // pixel 1
        0x3B};
    // The length is passed because the data contains zeros: taken as a C string it would end after
    // seven bytes. The constructor copies, so the local array may go away.
    return QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes);
}

// Counts the four notifications of one upload picture.
struct UploadEvents {
    // The observers write through pointers into this object, so a copy would not count for itself:
    // the notifications would still reach the original's counters.
    explicit UploadEvents(const std::shared_ptr<PliroUploadImage> &image) {
        auto &center = foundation::NotificationCenter::defaultCenter();
        for (const auto &entry : std::vector<std::pair<QString, int *>>{
                 {PliroUploadImageDidStartUploadNotification, &started},
                 {PliroUploadImageUploadProgressDidUpdateNotification, &progress},
                 {PliroUploadImageDidFinishUploadNotification, &finished},
                 {PliroUploadImageDidFailedToUploadNotification, &failed}}) {
            // Copied out of the entry because the list is a temporary that is gone after the loop,
            // while the observer lives on.
            int *counter = entry.second;
            tokens.push_back(
                center.addObserver(entry.first, image, [counter](const foundation::Notification &) { ++*counter; }));
        }
    }
    int started = 0, progress = 0, finished = 0, failed = 0;
    std::vector<foundation::ObserverToken> tokens;
};

class UploadImageTest : public CatalogueTest {
protected:
    // Far below the width limit, so it is converted from JPEG to PNG but not scaled.
    std::shared_ptr<PliroUploadImage> picture() {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        return PliroUploadImage::imageWithImageData(encoded(image, "JPEG"));
    }
    // Returns after the first success or failure, then lets queued work run so that a duplicate
    // notification would still be counted. It returns at once if an earlier attempt on the same
    // counters has already ended. A timeout leaves only this helper; the calling test goes on.
    void waitForAnswer(const UploadEvents &events) {
        ASSERT_TRUE(waitFor([&] { return events.finished + events.failed > 0; }));
        spin();
    }
};

} // namespace

TEST_F(UploadImageTest, PicturesArePreparedAsPNGNoWiderThan2048) {
    struct Case {
        int w, h;
        const char *format;
        int expectedW, expectedH;
    };
    // Width 2048 is still allowed. 4096×3000 is halved to 2048×1500. For 3000×1001 the height is
    // 1001 × 2048 / 3000 = 683.3, expected as 684, so it is rounded up. Small pictures are not
    // enlarged.
    for (const Case &c : {Case{2048, 100, "JPEG", 2048, 100}, Case{4096, 3000, "PNG", 2048, 1500},
                          Case{3000, 1001, "JPEG", 2048, 684}, Case{40, 30, "BMP", 40, 30}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        QImage source(c.w, c.h, QImage::Format_RGB32);
        source.fill(Qt::yellow);
        auto image = PliroUploadImage::imageWithImageData(encoded(source, c.format));
        ASSERT_TRUE(image);
        QByteArray format;
        const QImage result = decoded(image->imageData(), &format);
        EXPECT_EQ(format, "png");
        EXPECT_EQ(result.width(), c.expectedW);
        EXPECT_EQ(result.height(), c.expectedH);
        // Shows that the content survived the conversion, not just the size.
        EXPECT_EQ(QColor(result.pixel(result.width() / 2, result.height() / 2)), QColor(Qt::yellow));
    }
}

TEST_F(UploadImageTest, AnimatedGIFsAreKeptByteForByteAndNonPicturesGiveNull) {
    const QByteArray gif = twoFrameGIF();
    ASSERT_TRUE(PliroUploadImage::isAnimatedGIF(gif));
    auto image = PliroUploadImage::imageWithImageData(gif);
    ASSERT_TRUE(image);
    // Encoding it again as PNG would keep only a single frame.
    EXPECT_EQ(image->imageData(), gif);

    // A single-frame GIF becomes PNG like any other picture.
    const QByteArray still = gif.left(40) + QByteArray(1, 0x3B);
    // Makes sure the shortened data is still a readable picture; otherwise the PNG check below
    // would prove nothing.
    ASSERT_FALSE(decoded(still).isNull());
    auto stillImage = PliroUploadImage::imageWithImageData(still);
    ASSERT_TRUE(stillImage);
    EXPECT_TRUE(stillImage->imageData().startsWith("\x89PNG"));

    // Besides empty data and plain text, this tries a GIF that ends before its first frame and a
    // PNG cut off inside its first chunk: a correct signature alone is not enough.
    for (const QByteArray &junk : {QByteArray(), QByteArray("not a picture"), gif.left(12),
                                   encoded(QImage(10, 10, QImage::Format_RGB32), "PNG").left(30)}) {
        EXPECT_FALSE(PliroUploadImage::imageWithImageData(junk));
    }
    PliroUploadImage untouched;
    untouched.setImageWithOriginalImageData("junk");
    // Unreadable data passed to the setter must leave the picture without any data.
    EXPECT_TRUE(untouched.imageData().isNull());
}

TEST_F(UploadImageTest, AnUploadStartsOnceReportsProgressAndFinishesWithItsID) {
    auto image = picture();
    UploadEvents events(image);
    // Starts the request list afresh, so that the count of one below covers this upload alone.
    server.clearRequests();
    image->beginImageUploadWithAccount(account);
    // No event has been processed yet, so the state must change within the call itself.
    EXPECT_TRUE(image->uploading());
    image->beginImageUploadWithAccount(account); // while uploading: nothing
    EXPECT_EQ(events.started, 1);
    waitForAnswer(events);

    EXPECT_EQ(events.finished, 1);
    EXPECT_EQ(events.failed, 0);
    EXPECT_TRUE(image->uploaded());
    EXPECT_FALSE(image->uploading());
    EXPECT_EQ(image->uploadProgress(), 1.0);
    const auto uploads = server.requestsTo("statuses/upload_pic.json");
    ASSERT_EQ(uploads.size(), 1u);
    // The privileged token is used for uploads, and it travels in the header; the form stays
    // empty.
    EXPECT_EQ(uploads[0].header("Authorization").value_or(""), "OAuth2 " + s(privilegedToken));
    ASSERT_NE(uploads[0].part("pic"), nullptr);
    // The server must receive the prepared PNG, not the JPEG the picture was made from.
    EXPECT_EQ(QByteArray::fromStdString(uploads[0].part("pic")->data), image->imageData());
    EXPECT_TRUE(uploads[0].form.empty());
    EXPECT_TRUE(server.requests().size() == 1u);

    // Uploaded: nothing more to do.
    image->beginImageUploadWithAccount(account);
    EXPECT_EQ(events.started, 1);
}

TEST_F(UploadImageTest, ProgressIsForwarded) {
    // Large enough for the transfer to report how far it got.
    QImage noise(1500, 1500, QImage::Format_RGB32);
    // Varied pixels keep the PNG from compressing to almost nothing: x=3, y=5 gives red 86, green
    // 6, blue 15. The width of 1500 also avoids scaling.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x ^ y) % 256, (x * y) % 256));
    auto image = PliroUploadImage::imageWithImageData(encoded(noise, "PNG"));
    ASSERT_TRUE(image);
    UploadEvents events(image);
    image->beginImageUploadWithAccount(account);
    waitForAnswer(events);
    // How often progress is reported depends on the transfer, so only a minimum is fixed.
    EXPECT_GE(events.progress, 1);
    EXPECT_TRUE(image->uploaded());
}

TEST_F(UploadImageTest, NothingIsSentWithoutThePrivilegedAuthorization) {
    auto image = picture();
    UploadEvents events(image);
    account->setSuperpowerToken(QString());
    image->beginImageUploadWithAccount(account);
    // The token is put back so that the expired flag alone has to stop the second attempt.
    account->setSuperpowerToken(privilegedToken);
    account->setSuperpowerTokenExpired(true);
    image->beginImageUploadWithAccount(account);
    image->beginImageUploadWithAccount(nullptr);
    // Gives a wrongly sent request the chance to show up before the checks that nothing happened.
    spin();
    EXPECT_EQ(events.started, 0);
    EXPECT_FALSE(image->uploading());
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(UploadImageTest, AnAnswerWithoutAPictureIDFinishesNotUploaded) {
    auto image = picture();
    UploadEvents events(image);
    sandbox::Answer a;
    a.path = "upload_pic.json";
    // The body is valid JSON but has no picture ID. That counts as finished without an error, so
    // callers must check uploaded() and not rely on the finish notification.
    a.body = R"({"thumbnail_pic": "x"})";
    server.setNextAnswers(a);
    image->beginImageUploadWithAccount(account);
    waitForAnswer(events);
    EXPECT_EQ(events.finished, 1);
    EXPECT_FALSE(image->uploaded());
    EXPECT_FALSE(image->uploadError());
}

TEST_F(UploadImageTest, AFailureKeepsItsErrorThroughALaterSuccess) {
    foundation::LogCapture log;
    auto image = picture();
    UploadEvents events(image);
    sandbox::Answer a;
    a.path = "upload_pic.json";
    a.status = 500;
    a.body = R"({"error": "busy", "error_code": 10001, "request": "/2/statuses/upload_pic.json"})";
    server.setNextAnswers(a);
    image->beginImageUploadWithAccount(account);
    waitForAnswer(events);
    EXPECT_EQ(events.failed, 1);
    ASSERT_TRUE(image->uploadError());
    // The code comes from the body, not from the HTTP status 500.
    EXPECT_EQ(image->uploadError()->code(), 10001);
    EXPECT_FALSE(image->uploaded());

    image->beginImageUploadWithAccount(account);
    // waitForAnswer would return immediately here, as the failure counted earlier already
    // satisfies it.
    ASSERT_TRUE(waitFor([&] { return events.finished > 0; }));
    EXPECT_TRUE(image->uploaded());
    ASSERT_TRUE(image->uploadError());
    // A success does not clear the old error, so uploadError() alone does not tell how the latest
    // attempt ended.
    EXPECT_EQ(image->uploadError()->code(), 10001);

    // A rejected privileged token marks only that token.
    auto second = picture();
    UploadEvents secondEvents(second);
    // Only the server is told; the account has to learn of the expiry from the rejected upload. A
    // new picture is needed because the first is already uploaded and would not start again.
    server.expireToken(s(privilegedToken));
    second->beginImageUploadWithAccount(account);
    waitForAnswer(secondEvents);
    EXPECT_EQ(secondEvents.failed, 1);
    EXPECT_TRUE(account->superpowerTokenExpired());
    EXPECT_FALSE(account->tokenExpired());
}

TEST_F(UploadImageTest, CancellingFailsWithCodeZeroAndAStaleAnswerIsIgnored) {
    foundation::LogCapture log;
    sandbox::Answer slow;
    slow.path = "upload_pic.json";
    slow.delayMs = 300;
    // One delayed answer for each of the three uploads begun in this test. The delay keeps a
    // request unanswered while it is being cancelled.
    slow.count = 3;
    server.setNextAnswers(slow);

    auto image = picture();
    UploadEvents events(image);
    image->beginImageUploadWithAccount(account);
    image->cancelImageUpload();
    EXPECT_FALSE(image->uploading());
    waitForAnswer(events);
    EXPECT_EQ(events.failed, 1);
    ASSERT_TRUE(image->uploadError());
    // Code 0 is what tells a cancelled upload from one the server refused.
    EXPECT_EQ(image->uploadError()->code(), 0);
    image->cancelImageUpload(); // nothing running: nothing happens
    spin();
    EXPECT_EQ(events.failed, 1);

    // Cancelled and at once started again: only the new attempt's answer counts.
    auto again = picture();
    UploadEvents againEvents(again);
    again->beginImageUploadWithAccount(account);
    again->cancelImageUpload();
    again->beginImageUploadWithAccount(account);
    EXPECT_TRUE(again->uploading());
    ASSERT_TRUE(waitFor([&] { return againEvents.finished > 0; }));
    spin();
    // Both attempts announce their start, even though the first is cancelled before any event
    // runs.
    EXPECT_EQ(againEvents.started, 2);
    // Unlike the plain cancellation above, no failure is reported: by the time the cancelled
    // attempt's result arrives, a newer attempt has replaced it. Reporting it would mark the
    // running upload as failed.
    EXPECT_EQ(againEvents.failed, 0);
    EXPECT_TRUE(again->uploaded());
    EXPECT_FALSE(again->uploadError());
    EXPECT_EQ(again->uploadProgress(), 1.0);
}
