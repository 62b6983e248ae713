// The picture strip of a real compose window: its geometry, keys, tile drags
// delivered to the window's host, drops of files on it, and tiles following
// real uploads to the stand-in.

#include "../ComposeTestSupport.h"

#include "Alert.h"
#include "PMComposeAttachmentList.h"
#include "PMComposeAttachmentView.h"
#include "PMDisappearingItemEffect.h"
#include "PliroUploadImage.h"
#include "QtGeometry.h"
#include "Spinner.h"
#include "WindowInput.h"

#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using foundation::Point;
using foundation::Rect;

namespace {

// Drives the strip through the window's host view, so keys, mouse and drags take the same route as
// a user's input. The strip pointer is set by openWithPictures, or by the test itself when it
// opens the window another way.
class AttachmentListTest : public composetest::ComposeTest {
protected:
    // A window with `n` pictures of distinct colours (no account: each is admitted).
    void openWithPictures(int n) {
        open();
        // The hue grows by 40 a picture, so nine pictures end at 320; a tenth would reach 360,
        // outside Qt's range of 0 to 359.
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(
                controller->addImageDataToUpload(composetest::png(QColor::fromHsv(i * 40, 200, 200))));
        foundation::dispatch::drainForTests(5);
        strip = window->attachmentList();
        window->hostView()->prepareForComposition();
    }
    // Reads the composition afresh on each call, so an index taken before a removal or reorder may
    // mean another picture afterwards.
    std::vector<std::shared_ptr<PliroUploadImage>> images() { return composition->images(); }
    // The centre of tile `i`, in window coordinates.
    Point tileCentre(size_t i) {
        // Tiles are 44 pt wide, hence 22. The lookup goes by the current picture order, and a tile
        // still sliding gives a passing position, so let animations finish first.
        auto tile = strip->existAttachmentViewWithImage(images()[i].get());
        return tile->convertPointToView(Point(22, 22), nullptr);
    }
    void key(int qtKey) { QTest::keyClick(window->hostView(), Qt::Key(qtKey)); }
    // A drag event of `type` at a window point, carrying `data`, sent to the host.
    bool sendDrag(QEvent::Type type, Point p, QMimeData &data, Qt::DropActions actions) {
        // Flips the y-up window point into Qt's y-down coordinates and returns whether the host
        // accepted the event. Types other than Drop and DragEnter are sent as a move.
        auto *host = window->hostView();
        const QPointF at = toolkit::QtGeometry::toQt(p, host->height());
        if (type == QEvent::Drop) {
            QDropEvent e(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(host, &e);
            return e.isAccepted();
        }
        QDragMoveEvent e(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
        if (type == QEvent::DragEnter) {
            QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(host, &enter);
            return enter.isAccepted();
        }
        QCoreApplication::sendEvent(host, &e);
        return e.isAccepted();
    }
    std::shared_ptr<PMComposeAttachmentList> strip;
};

// One row of the geometry table. The list of positions may be shorter than the number of tiles;
// only the listed ones are compared.
struct GeometryCase {
    size_t n;
    double V;
    double D;
    std::vector<double> xs; // of the first tiles
};

// Tiles are 44 pt wide, start 45 pt apart and keep 8 pt at both ends. Three in 325 pt end at 317,
// so they start at 273, 228 and 183. Seven need 8 + 7 * 44 + 6 + 8 = 330, more than 325, so the
// document grows and the row starts at 8.
TEST_F(AttachmentListTest, GeometryIsRightAlignedWithMargins) {
    const std::vector<GeometryCase> cases = {
        {1, 325, 325, {273}},
        {3, 325, 325, {183, 228, 273}},
        {7, 325, 330, {8, 53}},
        {9, 325, 420, {8, 53, 98}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PMComposeAttachmentList::documentWidth(c.n, c.V), c.D) << c.n;
        for (size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_EQ(PMComposeAttachmentList::tileX(i, c.n, c.V), c.xs[i]) << c.n << " tile " << i;
        // The last tile ends 8 pt before the document's right end.
        EXPECT_EQ(PMComposeAttachmentList::tileX(c.n - 1, c.n, c.V) + 44 + 8, c.D) << c.n;
    }
}

TEST_F(AttachmentListTest, TilesOfAWindowAndTheirInsertionIndexes) {
    openWithPictures(3);
    ASSERT_TRUE(window->isShowingAttachmentList());
    // The strip adds 52 pt to the 134 pt of a window without pictures.
    EXPECT_EQ(window->frame().height(), 134 + 52);
    // Lets the tiles reach their resting places before their frames are read.
    advance(0.5);
    std::vector<double> xs;
    for (const auto &image : images())
        xs.push_back(strip->existAttachmentViewWithImage(image.get())->frame().x());
    EXPECT_EQ(xs, (std::vector<double>{183, 228, 273}));
    // Window x → insertion index: left of the row, on each tile, past the end.
    const std::vector<std::pair<double, size_t>> table = {{10, 0}, {190, 0}, {230, 1}, {300, 2}, {320, 3}};
    // A point on a tile gives that tile's own index, even past its middle: the third tile spans
    // 273 to 317, so 300 gives 2. Only beyond its end, as at 320, does the index become 3.
    for (const auto &[x, index] : table)
        EXPECT_EQ(strip->imageIndexWithScreenPoint(onScreen(Point(x, 70))), index) << x;
    uitest::saveTestPicture(picture());
}

TEST_F(AttachmentListTest, NinePicturesScrollToTheRightEnd) {
    openWithPictures(9);
    // Nine tiles of 44, eight gaps of 1 and two margins of 8 make 420.
    EXPECT_EQ(strip->contentSize().width, 420);
    EXPECT_EQ(strip->attachmentViews().size(), 9u);
    // Added pictures bring the strip's right end into view.
    EXPECT_EQ(strip->visibleContentRect().x(), 420 - strip->frame().width());
    // A tenth never gets a tile.
    EXPECT_FALSE(controller->addImageDataToUpload(composetest::png()));
    EXPECT_EQ(strip->attachmentViews().size(), 9u);
    // Selecting the first scrolls it into view, 10 pt from the edge.
    strip->setSelectedImageIndex(0);
    advance(0.5);
    // The first tile starts at 8, so keeping 10 pt before it would mean an offset of -2; the
    // scroll stops at 0.
    EXPECT_EQ(strip->visibleContentRect().x(), 0);
}

TEST_F(AttachmentListTest, KeysWhileTheStripIsFirstResponder) {
    struct Case {
        const char *name;
        size_t selected;
        int key;
        size_t count;  // pictures afterwards
        int64_t index; // selected afterwards
    };
    // After a removal the selection goes to the last remaining picture, not to a neighbour:
    // deleting index 0 of three leaves index 1 selected.
    const std::vector<Case> cases = {
        {"left on the first stays", 0, Qt::Key_Left, 3, 0},
        {"left moves back", 2, Qt::Key_Left, 3, 1},
        {"right on the last stays", 2, Qt::Key_Right, 3, 2},
        {"right moves on", 0, Qt::Key_Right, 3, 1},
        {"backspace removes, the last is selected", 1, Qt::Key_Backspace, 2, 1},
        {"forward delete removes too", 0, Qt::Key_Delete, 2, 1},
        {"space previews nothing", 1, Qt::Key_Space, 3, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        openWithPictures(3);
        // Holding the picture keeps its address from being reused, so the lookup by pointer after
        // the removal cannot match a different one.
        const auto removed = images()[c.selected];
        strip->setSelectedImage(removed);
        ASSERT_EQ(window->hostView()->firstResponder(), strip);
        key(c.key);
        EXPECT_EQ(images().size(), c.count);
        EXPECT_EQ(strip->selectedImageIndex(), c.index);
        // Only the deleting keys leave two pictures, so the count picks out the cases where the
        // picture and its tile must be gone.
        if (c.count == 2) {
            const auto now = images();
            EXPECT_EQ(std::count(now.begin(), now.end(), removed), 0);
            EXPECT_FALSE(strip->existAttachmentViewWithImage(removed.get()));
        }
        // Each case opens a window of its own; this one is closed and its queued work run before
        // the next replaces it.
        composition->close();
        foundation::dispatch::drainForTests(5);
    }
}

// With no picture left the selection becomes kNotFound, and the window gives back the 52 pt of the
// strip.
TEST_F(AttachmentListTest, DeletingTheLastPictureHidesTheStrip) {
    openWithPictures(1);
    strip->setSelectedImageIndex(0);
    key(Qt::Key_Backspace);
    EXPECT_TRUE(images().empty());
    EXPECT_FALSE(window->isShowingAttachmentList());
    EXPECT_EQ(strip->selectedImageIndex(), PMComposeAttachmentList::kNotFound);
    EXPECT_EQ(window->frame().height(), 134);
}

// The order changes during the moves, not at the drop. With A dragged out of A B C, the move over
// the second tile gives B A C and the move past the row gives B C A; the drop only confirms it.
TEST_F(AttachmentListTest, ATileDraggedToTheEndBecomesTheLastPicture) {
    openWithPictures(3);
    advance(0.5);
    const auto first = images()[0];
    auto tile = strip->existAttachmentViewWithImage(first.get());
    // Starting the drag hides the tile, and endDrag below must show it again.
    auto data = tile->beginDrag();
    EXPECT_TRUE(tile->isHidden());
    // The drag carries only the private type: the text view refuses it.
    EXPECT_EQ(data->formats(), QStringList{PMComposeAttachmentList::kTileDragMimeType});
    EXPECT_FALSE(data->hasText() || data->hasUrls() || data->hasImage());
    const Qt::DropActions move = Qt::MoveAction;
    // Over the text view first: the window takes the drag everywhere.
    EXPECT_TRUE(sendDrag(QEvent::DragEnter, Point(150, 150), *data, move));
    EXPECT_EQ(images()[0], first);
    EXPECT_TRUE(sendDrag(QEvent::DragMove, tileCentre(1), *data, move));
    EXPECT_EQ(images()[1], first);
    // Insertion index 3 still counts the dragged picture itself, so with three pictures it ends at
    // index 2.
    EXPECT_TRUE(sendDrag(QEvent::DragMove, Point(320, 70), *data, move));
    EXPECT_EQ(images()[2], first);
    EXPECT_TRUE(sendDrag(QEvent::Drop, Point(320, 70), *data, move));
    // True reports that the drag was accepted, so the picture stays; an unaccepted drag removes
    // it, as the next test shows.
    tile->endDrag(true, onScreen(Point(320, 70)));
    EXPECT_FALSE(tile->isHidden());
    advance(0.5);
    EXPECT_EQ(tile->frame().x(), 273);
    EXPECT_EQ(images().size(), 3u);
}

TEST_F(AttachmentListTest, ADragNobodyAcceptedRemovesItsPicture) {
    openWithPictures(2);
    advance(0.5);
    const auto second = images()[1];
    // A real press and drag on the tile: offscreen no window takes the drop.
    auto *host = window->hostView();
    // Worked out once, before the drag, because the tile and its picture are gone by the time the
    // release needs the point.
    const QPointF at = toolkit::QtGeometry::toQt(tileCentre(1), host->height());
    QTest::mousePress(host, Qt::LeftButton, {}, at.toPoint());
    QTest::mouseMove(host, (at + QPointF(30, -40)).toPoint());
    QTest::mouseMove(host, (at + QPointF(60, -80)).toPoint());
    // Checked before the button is released: the removal has already happened when the second move
    // returns.
    const auto now = images();
    EXPECT_EQ(now.size(), 1u);
    EXPECT_EQ(std::count(now.begin(), now.end(), second), 0);
    EXPECT_EQ(PMDisappearingItemEffect::runningCount(), 1u);
    // The effect runs on the virtual clock, so it ends only when the test advances just past its
    // duration.
    advance(PMDisappearingItemEffect::kDuration + 0.1);
    EXPECT_EQ(PMDisappearingItemEffect::runningCount(), 0u);
    // Balances the press above, so that no button stays down after the test.
    QTest::mouseRelease(host, Qt::LeftButton, {}, (at + QPointF(60, -80)).toPoint());
}

TEST_F(AttachmentListTest, DroppedFilesAreAdmittedInOrderUntilTheFirstRefusal) {
    openWithPictures(7);
    QTemporaryDir dir;
    // The file is closed, and so written out, when the lambda returns; the URL is therefore ready
    // for use by the drop.
    auto file = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    };
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const QByteArray red = composetest::png(Qt::red), green = composetest::png(Qt::green, 5, 5, "JPG");
    QMimeData data;
    // The folder, the text file, the empty picture and the web address are skipped without ending
    // the drop. From seven pictures, red makes eight and green nine; blue is then refused. The
    // yellow one after it does exist on disk, so only the stop keeps it out.
    data.setUrls({QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder"))), file("notes.txt", "hello"),
                  file("empty.png", QByteArray()), QUrl(QStringLiteral("http://127.0.0.1/x.png")),
                  file("red.png", red), file("green.jpg", green), file("blue.png", composetest::png()),
                  file("missing-later.png", composetest::png(Qt::yellow))});
    const Point over = tileCentre(3);
    EXPECT_TRUE(sendDrag(QEvent::DragEnter, over, data, Qt::CopyAction));
    // Two make nine; the third is refused with the limit's alert and the rest not tried.
    EXPECT_FALSE(sendDrag(QEvent::Drop, over, data, Qt::CopyAction));
    ASSERT_EQ(images().size(), 9u);
    // The file's bytes are kept exactly as they were, not encoded again.
    EXPECT_EQ(images()[7]->imageData(), red);
    ASSERT_TRUE(controller->pictureAlert());
    // Answers the alert through its real button; dismissing it must not change the pictures
    // already admitted.
    ASSERT_TRUE(windowinput::clickAlertButton(controller->pictureAlert(), toolkit::Alert::DefaultReturn));
    EXPECT_FALSE(controller->pictureAlert()->isShowing());
    EXPECT_EQ(images().size(), 9u);
}

// Acceptance at the enter is not remembered: both the drop and a fresh enter ask about the
// recipient again, and the picture already there stays.
TEST_F(AttachmentListTest, TheGateRefusesDropsOfADirectMessage) {
    openWithPictures(1);
    QMimeData data;
    data.setData(QStringLiteral("image/png"), composetest::png());
    const Point over = tileCentre(0);
    EXPECT_TRUE(sendDrag(QEvent::DragEnter, over, data, Qt::CopyAction));
    // The recipient arrives while the drag is on its way: the drop asks again.
    composition->setDirectMessageUser(composetest::user(7, QStringLiteral("someone")));
    EXPECT_FALSE(sendDrag(QEvent::Drop, over, data, Qt::CopyAction));
    EXPECT_EQ(images().size(), 1u);
    EXPECT_FALSE(sendDrag(QEvent::DragEnter, over, data, Qt::CopyAction));
}

TEST_F(AttachmentListTest, TilesFollowTheirOwnUploads) {
    // Unlike the other tests this one needs an account, because only then does an added picture
    // start a real upload that its tile can follow.
    givePrivilegedToken();
    signIn();
    open();
    controller->setAccount(account);
    // The stand-in answers at once; held back, the upload is still running when it is looked at.
    server->setNextAnswers(composetest::answer(1, "upload_pic.json", 3000));
    ASSERT_TRUE(controller->addImageDataToUpload(composetest::png(Qt::red)));
    strip = window->attachmentList();
    auto image = images()[0];
    auto tile = strip->existAttachmentViewWithImage(image.get());
    // Runs the queued work while the answer is still held back, so that the tile shows the running
    // state.
    foundation::dispatch::drainForTests(5);
    ASSERT_TRUE(image->uploading());
    EXPECT_TRUE(tile->loadingIndicator()->isAnimating());
    EXPECT_EQ(tile->stateIconName(), QStringLiteral("compose_image_loading.png"));
    // Another picture's notification changes nothing here.
    auto other = PliroUploadImage::imageWithImageData(composetest::png());
    // Posted for a picture that has no tile here: a tile must react only to its own picture, or
    // this would stop its spinner early.
    foundation::NotificationCenter::defaultCenter().post(PliroUploadImageDidFinishUploadNotification, other);
    EXPECT_TRUE(tile->loadingIndicator()->isAnimating());
    ASSERT_TRUE(servicetest::waitFor([&] { return !image->uploading(); }));
    EXPECT_FALSE(tile->loadingIndicator()->isAnimating());
    EXPECT_EQ(tile->stateIconName(), QStringLiteral("compose_image_success.png"));
    uitest::saveTestPicture(picture());

    // A refused upload shows its failure.
    server->setNextAnswers(composetest::answer(1, "upload_pic.json", 0, 500));
    ASSERT_TRUE(controller->addImageDataToUpload(composetest::png(Qt::green)));
    auto failing = images()[1];
    auto failingTile = strip->existAttachmentViewWithImage(failing.get());
    // Waits for the end of the upload, not for success: a failed one also stops counting as
    // uploading, and the icon tells the two apart.
    ASSERT_TRUE(servicetest::waitFor([&] { return !failing->uploading(); }));
    EXPECT_EQ(failingTile->stateIconName(), QStringLiteral("compose_image_failed.png"));
    EXPECT_FALSE(failingTile->loadingIndicator()->isAnimating());
}

} // namespace
