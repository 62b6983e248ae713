/*
 * Checks KQImageViewer from its pure layout and naming functions up to whole viewers that load
 * pictures from a test server. The geometry tables need no window. The other suites build on
 * ViewerSuite, whose server, cache manager, scratch folder and recorded save proposals they share,
 * and chosenPath, the save panel's answer, has to be set before a save starts. A typical test
 * gives a viewer its pictures, calls startPictureLoading, waits with loaded, and then reads the
 * viewer's state, the clipboard, the saved file or the server's request log.
 */
#include "ViewerTestSupport.h"

#include "Control.h"
#include "GIFImage.h"
#include "HostView.h"
#include "KQProgressBar.h"
#include "Label.h"
#include "PUIImageView.h"
#include "PUIProgressHUD.h"
#include "ScrollView.h"
#include "WindowInput.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>

#include <gtest/gtest.h>

using foundation::Rect;
using foundation::Size;
using namespace viewertest;

namespace {

// The frame wanted is the picture plus 40 in each direction, a margin of 20 on every side, and is
// then limited and placed. Which rule places it depends on whether this is the viewer's first
// picture and whether the left or right zone was used.
TEST(ViewerGeometry, FittingTable) {
    const Rect vf(0, 0, 1440, 860);
    const Rect screen(0, 0, 1440, 900);
    // The window field is the frame before the new picture is fitted. Later pictures take their
    // centre or an edge from it, and even a first picture that is too wide takes its width limit
    // from the window's x.
    struct Case {
        const char *name;
        Size picture;
        Rect window;
        bool first, left, right;
        Rect expected;
    };
    // First pictures are centred in the 1440 by 860 visible frame: 400 by 300 becomes 440 by 340
    // at x (1440 - 440) / 2 = 500 and y (860 - 340) / 2 = 260. A height of 1040 does not fit, so
    // it becomes 860 * 2 / 3 = 573.33. A width of 2040 does not fit either and becomes 1440 - 100
    // - 15 = 1325, measured from the window's x of 100, and is then centred at 57.5.
    for (const Case &c : {
             Case{"first, centred", {400, 300}, {0, 0, 260, 260}, true, false, false, {500, 260, 440, 340}},
             Case{"first, too tall: two thirds",
                  {400, 1000},
                  {0, 0, 260, 260},
                  true,
                  false,
                  false,
                  {500, 143.333333, 440, 573.333333}},
             Case{"first, too wide: to 15 short",
                  {2000, 300},
                  {100, 0, 260, 260},
                  true,
                  false,
                  false,
                  {57.5, 260, 1325, 340}},
             Case{"later, centre kept",
                  {200, 100},
                  {500, 260, 440, 340},
                  false,
                  false,
                  false,
                  {600, 360, 240, 140}},
             Case{"later, left zone keeps the left edge",
                  {200, 100},
                  {500, 260, 440, 340},
                  false,
                  true,
                  false,
                  {500, 360, 240, 140}},
             Case{"later, right zone keeps the right edge",
                  {200, 100},
                  {500, 260, 440, 340},
                  false,
                  false,
                  true,
                  {700, 360, 240, 140}},
             Case{"later, pushed back into the screen",
                  {800, 100},
                  {1200, 700, 240, 140},
                  false,
                  false,
                  false,
                  {600, 700, 840, 140}},
         }) {
        // For later pictures the old window 500, 260, 440 by 340 has its centre at 720, 430, so a
        // 240 by 140 frame goes to 600, 360. With the left zone x stays 500; with the right zone
        // it is 940 - 240 = 700. In the last case the centre 1320 would put an 840 wide frame at
        // 900 and its right edge at 1740, so it moves back to 1440 - 840 = 600.
        KQImageViewer::FitInput in{c.picture, c.window, vf, screen, c.first, c.left, c.right, {vf}};
        const Rect r = KQImageViewer::fittedFrame(in);
        // Compared with a tolerance because the two-thirds heights have no exact decimal form.
        EXPECT_NEAR(r.x(), c.expected.x(), 1e-3) << c.name;
        EXPECT_NEAR(r.y(), c.expected.y(), 1e-3) << c.name;
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-3) << c.name;
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-3) << c.name;
    }
}

// Placement works on the top-left corner while a frame's y is its bottom edge, so each expected y
// is the wanted top minus the height of 300.
TEST(ViewerGeometry, CascadingTable) {
    const Rect vf(0, 0, 1440, 860);
    const Rect R(600, 300, 400, 300);
    struct Case {
        const char *name;
        bool visible;
        std::vector<Rect> others;
        Rect expected;
    };
    // The second case takes the rightmost left edge, 300, plus 40, and the top at 700 minus 40: x
    // 340, y 660 - 300 = 360. In the third, x 1460 is held to 1440 - 40 = 1400 and the top of 30
    // is raised to 40, giving y -260. A visible window ignores the others and keeps its corner: x
    // 50 and top 350 + 400 = 750, so y 450.
    for (const Case &c : {Case{"alone", false, {}, R},
                          Case{"below and right of the others",
                               false,
                               {{100, 200, 300, 500}, {300, 100, 100, 600}},
                               {340, 360, 400, 300}},
                          Case{"clamped to the screen", false, {{1420, 0, 10, 70}}, {1400, -260, 400, 300}},
                          Case{"visible: top-left kept", true, {{0, 0, 10, 10}}, {50, 450, 400, 300}}}) {
        EXPECT_EQ(KQImageViewer::cascadedFrame(R, c.visible, Rect(50, 350, 200, 400), c.others, vf),
                  c.expected)
            << c.name;
    }
}

// The type decides the extension, whatever the address says. The query is dropped first, so
// "x=1.gif" has no influence.
TEST(ViewerGeometry, ProposedFileNames) {
    struct Case {
        const char *url, *type, *expected;
    };
    // Only the last extension is replaced, which keeps "archive.tar". Leading dots are removed,
    // and escaped slashes count as separators once decoded, so only "etc" remains of that path and
    // the name cannot lead into another folder.
    for (const Case &c :
         {Case{"http://h/pictures/large/p01.jpg?x=1.gif", "png", "p01.png"},
          Case{"http://h/a/anim.gif", "gif", "anim.gif"},
          Case{"http://h/a/archive.tar.jpg", "png", "archive.tar.png"},
          Case{"http://h/a/..hidden.jpg", "png", "hidden.png"},
          Case{"http://h/a/%2F..%2Fetc.jpg", "png", "etc.png"}, Case{"http://h/a/noext", "png", "noext.png"}})
        EXPECT_EQ(KQImageViewer::proposedFileName(QString::fromUtf8(c.url), QString::fromUtf8(c.type)),
                  QString::fromUtf8(c.expected))
            << c.url;
}

TEST(ViewerProgressBar, NeverBelowATenthAndRepeatsDoNothing) {
    auto barRef = KQProgressBar::create(Rect(0, 0, 300, 100));
    KQProgressBar &bar = *barRef;
    EXPECT_TRUE(bar.setProgress(0, false));
    EXPECT_FLOAT_EQ(bar.progress(), 0.1f);
    // 0.05 is raised to 0.1, the value already held, so nothing changes and the call reports
    // false.
    EXPECT_FALSE(bar.setProgress(0.05f, true));
    EXPECT_TRUE(bar.setProgress(0.5f, false));
    // At one half the fill is 200 * 0.5 - 8 = 92 wide, with an inset of 4 on each side; the height
    // is 20 - 8 = 12. The 200 by 20 bar itself is centred in the 300 by 100 view, at 50, 40.
    EXPECT_EQ(bar.progressFillLayer()->frame(), Rect(4, 4, 92, 12));
    EXPECT_EQ(bar.progressLayer()->frame(), Rect(50, 40, 200, 20));
}

class ViewerLoading : public ViewerSuite {};

TEST_F(ViewerLoading, FirstOpenShowsTheBarThenASecondComesFromDisk) {
    auto viewer = KQImageViewer::create();
    viewer->setPictures({picture("p01.png")});
    viewer->startPictureLoading();
    EXPECT_TRUE(viewer->loadingImage());
    EXPECT_TRUE(viewer->progressBar()->superview() != nullptr);
    EXPECT_GE(viewer->progressBar()->progress(), 0.1f);
    // Loading finishes on other threads and the event loop, so the picture may only be read after
    // this wait.
    ASSERT_TRUE(loaded(*viewer));
    ASSERT_TRUE(viewer->imageView()->image());
    EXPECT_EQ(viewer->progressBar()->superview(), nullptr);
    const Size pixels(viewer->imageView()->image()->qimage().width(),
                      viewer->imageView()->image()->qimage().height());
    // The 20 point margin again, now on a live window: the picture sits at its pixel size and the
    // window is 40 larger each way.
    EXPECT_EQ(viewer->imageView()->frame(), Rect(20, 20, pixels.width, pixels.height));
    EXPECT_EQ(viewer->frame().size, Size(pixels.width + 40, pixels.height + 40));
    EXPECT_EQ(server->requestsTo("/pictures/bmiddle/p01.png").size(), 1u);
    // The cache writes to disk in the background. Without this wait the second viewer could look
    // before the file exists and go to the server, and the final check would fail.
    manager->imageCache()->waitForDiskWork();

    server->clearRequests();
    auto again = KQImageViewer::create();
    again->setPictures({picture("p01.png")});
    again->startPictureLoading();
    EXPECT_TRUE(again->loadingImage()); // the disk look-up runs off the main thread
    // A disk look-up does not bring up the progress bar; only the first open, which went to the
    // server, showed it.
    EXPECT_EQ(again->progressBar()->superview(), nullptr);
    ASSERT_TRUE(loaded(*again));
    EXPECT_TRUE(again->imageView()->image());
    EXPECT_TRUE(server->requestsTo("/pictures/").empty());
}

TEST_F(ViewerLoading, AnAnimatedGIFPlaysAndCopiesAsItsCachedFile) {
    auto viewer = KQImageViewer::create();
    viewer->setPictures({picture("anim01.gif")});
    viewer->startPictureLoading();
    ASSERT_TRUE(loaded(*viewer));
    auto image = viewer->imageView()->image();
    ASSERT_TRUE(image);
    EXPECT_TRUE(GIFImage::isAnimatedGIF(*image));
    EXPECT_TRUE(viewer->imageView()->animating());
    // Copying an animation offers its cached file, so that file has to be on disk before copy
    // runs.
    manager->imageCache()->waitForDiskWork();
    viewer->copy();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // The text is the address of the large picture. No PNG is offered beside it, since that would
    // carry a single still frame; the animation travels as a file URL.
    EXPECT_EQ(data->text(), url("/pictures/large/anim01.gif"));
    EXPECT_FALSE(data->hasFormat(QStringLiteral("image/png")));
    ASSERT_EQ(data->urls().size(), 1);
    EXPECT_TRUE(QFile::exists(data->urls().front().toLocalFile()));

    // Saving proposes .gif and writes every frame.
    chosenPath = dir.filePath(QStringLiteral("out.gif"));
    viewer->savePhoto();
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0], QStringLiteral("anim01.gif"));
    QImageReader reader(chosenPath);
    // Counting the frames in the saved file shows that the animation was written whole and not
    // just the frame on display.
    EXPECT_EQ(reader.imageCount(), GIFImage::animatedRepresentation(*image)->frameCount());
    clock->advance(0.5);
    uitest::saveTestPicture(viewer->hostView()->renderImage());

    // From the disk cache and as a memory-only load, the frames come along too.
    server->clearRequests();
    auto again = KQImageViewer::create();
    again->setPictures({picture("anim01.gif")});
    again->startPictureLoading();
    ASSERT_TRUE(loaded(*again));
    EXPECT_TRUE(server->requestsTo("/pictures/").empty());
    EXPECT_TRUE(again->imageView()->animatable());
    // Switching to the large picture is a separate load with its own address, so the frames have
    // to survive this path as well as the disk cache.
    again->viewBigOne();
    ASSERT_TRUE(loaded(*again));
    EXPECT_EQ(again->currentImageURL(), url("/pictures/large/anim01.gif"));
    EXPECT_TRUE(again->imageView()->animatable());
}

TEST_F(ViewerLoading, StillPicturesCopyAsPNGAndSaveUnderPNG) {
    auto viewer = KQImageViewer::create();
    auto p = picture("p02.png");
    p->setMiddleImage(url("/pictures/bmiddle/p02.png"));
    viewer->setPictures({p});
    viewer->startPictureLoading();
    ASSERT_TRUE(loaded(*viewer));
    viewer->copy();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/png")));
    EXPECT_TRUE(data->urls().isEmpty());

    // Only the address changes here; the picture shown stays the PNG. The proposal then takes its
    // base name from the address and its extension from the picture, so photo.jpg turns into
    // photo.png.
    viewer->setCurrentImageURL(QStringLiteral("http://h/x/photo.jpg"));
    chosenPath = dir.filePath(QStringLiteral("photo.png"));
    viewer->savePhoto();
    EXPECT_EQ(proposals.back(), QStringLiteral("photo.png"));
    EXPECT_TRUE(QImage(chosenPath).size() == viewer->imageView()->image()->qimage().size());
}

// One address has nothing behind it and the other returns data that is no picture. In both cases
// loaded has to come true, so it means that loading has ended, not that a picture arrived.
TEST_F(ViewerLoading, FailuresLeaveTheWindowClosable) {
    for (const std::string name : {"missing.png", "garbage.png"}) {
        auto viewer = KQImageViewer::create();
        viewer->setPictures({picture(name)});
        viewer->startPictureLoading();
        ASSERT_TRUE(loaded(*viewer)) << name;
        EXPECT_FALSE(viewer->imageView()->image()) << name;
        // The bar is left full and the image view transparent, so nothing stale shows through
        // after a failure.
        EXPECT_FLOAT_EQ(viewer->progressBar()->progress(), 1.0f) << name;
        EXPECT_EQ(viewer->imageView()->alpha(), 0) << name;
        viewer->performClose();
        // An empty list shows that the closed viewer was also dropped from the shared list of open
        // viewers.
        EXPECT_TRUE(KQImageViewer::imageViewers().empty()) << name;
    }
}

// The chosen and written names differ when the viewer has to add an extension, and the file is
// then looked for under the written one.
struct SavedPictureCase {
    const char *label;
    const char *picture; // of the stand-in
    bool original;       // "Download Original Image" (else "Save")
    const char *chosen;  // the name given in the save panel
    const char *written; // the file that holds the picture
    QByteArray magic;    // its first bytes
};

TEST_F(ViewerLoading, SavedPicturesHoldTheFormatTheirNameAsksForAndTheHUDNamesTheFolder) {
    // Comparing the first bytes proves that the content was really encoded in the format, which
    // the file name alone would not show.
    const QByteArray png("\x89PNG\r\n\x1a\n", 8), jpeg("\xff\xd8\xff", 3), gif("GIF8"), bmp("BM");
    // A known extension decides the format, in upper or lower case, and even turns an animation
    // into a PNG. With no extension a still picture gets .png and an animation .gif. An unknown
    // one is kept and .png is added after it, so odd.xyz becomes odd.xyz.png.
    const std::vector<SavedPictureCase> cases = {
        {"original as png", "p03.png", true, "same.png", "same.png", png},
        {"original as jpg", "p03.png", true, "as.jpg", "as.jpg", jpeg},
        {"original as JPEG", "p03.png", true, "as.JPEG", "as.JPEG", jpeg},
        {"original as bmp", "p03.png", true, "orig.bmp", "orig.bmp", bmp},
        {"original as gif", "p03.png", true, "still.gif", "still.gif", gif},
        {"original, no extension", "p03.png", true, "plain", "plain.png", png},
        {"original, unknown extension", "p03.png", true, "odd.xyz", "odd.xyz.png", png},
        {"animated original, no extension", "anim01.gif", true, "moving", "moving.gif", gif},
        {"animated original as png", "anim01.gif", true, "frame.png", "frame.png", png},
        {"shown picture as jpg", "p03.png", false, "x.jpg", "x.jpg", jpeg},
        {"shown picture as bmp", "p03.png", false, "x.bmp", "x.bmp", bmp},
        {"shown picture, no extension", "p03.png", false, "shown", "shown.png", png},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        auto viewer = KQImageViewer::create();
        viewer->setPictures({picture(c.picture)});
        viewer->startPictureLoading();
        ASSERT_TRUE(loaded(*viewer));
        chosenPath = dir.filePath(QString::fromUtf8(c.chosen));
        // Downloading the original loads the large picture first, so the file is there only after
        // loading ends. Saving the shown picture writes it before the call returns.
        if (c.original) {
            viewer->downloadBigPhoto();
            ASSERT_TRUE(waitUntil([&] { return !viewer->loadingImage(); }));
        } else {
            viewer->savePhoto();
        }
        QFile file(dir.filePath(QString::fromUtf8(c.written)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(c.magic.size()), c.magic);
        file.close();
        EXPECT_FALSE(QImage(file.fileName()).isNull());
        // When an extension was added, nothing may be left under the bare name the user typed.
        if (QString::fromUtf8(c.chosen) != QString::fromUtf8(c.written)) {
            EXPECT_FALSE(QFile::exists(chosenPath));
        }
        if (c.original) {
            EXPECT_GT(viewer->successView()->alpha(), 0);
            EXPECT_TRUE(
                viewer->successView()->stringLabel()->text().contains(QFileInfo(chosenPath).dir().dirName()))
                << viewer->successView()->stringLabel()->text().toStdString();
        }
        // Each pass ends with its viewer closed and the clock moved on, so no window or HUD
        // animation reaches into the next case.
        viewer->closeViewer();
        settle(2.5);
    }
}

TEST_F(ViewerLoading, DownloadOriginalOffersItsTypesAndWritesNothingIntoAMissingFolder) {
    auto viewer = KQImageViewer::create();
    viewer->setPictures({picture("p03.png")});
    viewer->startPictureLoading();
    ASSERT_TRUE(loaded(*viewer));
    chosenPath = dir.filePath(QStringLiteral("same.png"));
    viewer->downloadBigPhoto();
    EXPECT_EQ(allowedTypes,
              (QStringList{QStringLiteral("png"), QStringLiteral("jpeg"), QStringLiteral("jpg")}));
    EXPECT_EQ(proposals.back(), QStringLiteral("p03.png"));
    ASSERT_TRUE(waitUntil([&] { return !viewer->loadingImage(); }));
    uitest::saveTestPicture(viewer->hostView()->renderImage());
    // The HUD of the successful download has to fade out first. Otherwise the last check, that its
    // alpha is 0, would see the old HUD and not the outcome of the failed write.
    settle(2.5);
    // Into a folder that cannot be written: nothing, and no HUD.
    chosenPath = dir.filePath(QStringLiteral("no/such/folder/x.png"));
    viewer->downloadBigPhoto();
    // Loading ends even though the file cannot be written, so a failed save does not leave the
    // viewer stuck in its loading state.
    ASSERT_TRUE(waitUntil([&] { return !viewer->loadingImage(); }));
    EXPECT_FALSE(QFile::exists(chosenPath));
    EXPECT_EQ(viewer->successView()->alpha(), 0);
}

class ViewerNavigation : public ViewerSuite {
protected:
    // Sets the index before loading starts, so the first load is already the picture asked for.
    // The wait uses EXPECT because gtest's ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    std::shared_ptr<KQImageViewer> open(std::vector<std::string> names, int64_t index) {
        auto viewer = KQImageViewer::create();
        KQImageViewer::Pictures pics;
        for (const auto &n : names)
            pics.push_back(picture(n));
        viewer->setPictures(pics);
        viewer->setCurrentPictureIndex(index);
        viewer->orderFront();
        viewer->startPictureLoading();
        EXPECT_TRUE(loaded(*viewer));
        return viewer;
    }
    // Gives an empty list when the viewer offers no menu, as it does while loading. Separators
    // become "-", so the tests can compare the grouping as well as the titles.
    std::vector<QString> menuTitles(KQImageViewer &viewer) {
        std::vector<QString> titles;
        if (auto menu = viewer.contextMenu())
            for (QAction *a : menu->actions())
                titles.push_back(a->isSeparator() ? QStringLiteral("-") : a->text());
        return titles;
    }
    // Arrow keys are told apart by their function-key character, not by the key code, so the code
    // may stay 0. The event goes straight to keyDown and does not pass through the host view.
    static toolkit::Event key(char16_t c, uint16_t code = 0, uint64_t mods = 0) {
        toolkit::Event e(toolkit::EventType::KeyDown);
        e.setCharactersIgnoringModifiers(QString(QChar(c)));
        e.setCharacters(QString(QChar(c)));
        e.setKeyCode(code);
        e.setModifierFlags(mods);
        return e;
    }
};

TEST_F(ViewerNavigation, ArrowsZonesAndTheBadgeFollowTheList) {
    auto viewer = open({"p01.png", "p02.png", "p03.png"}, 0);
    EXPECT_EQ(viewer->currentIndexText(), QStringLiteral("1 / 3"));
    EXPECT_FALSE(viewer->canSwitchToPreviousImage());
    viewer->keyDown(key(toolkit::Event::LeftArrowFunctionKey)); // nothing at the first
    EXPECT_EQ(viewer->currentPictureIndex(), 0);
    viewer->keyDown(key(toolkit::Event::RightArrowFunctionKey));
    EXPECT_EQ(viewer->currentPictureIndex(), 1);
    EXPECT_TRUE(viewer->loadingImage());
    // The index has already moved but its picture is still on the way. Until it arrives further
    // arrows are ignored and there is no menu, so quick presses cannot run ahead of the picture on
    // screen.
    viewer->keyDown(key(toolkit::Event::RightArrowFunctionKey)); // nothing while loading
    EXPECT_EQ(viewer->currentPictureIndex(), 1);
    EXPECT_TRUE(menuTitles(*viewer).empty());
    ASSERT_TRUE(loaded(*viewer));
    EXPECT_EQ(viewer->currentIndexText(), QStringLiteral("2 / 3"));

    // A click on the right zone through the host view.
    viewer->hostView()->prepareForComposition();
    auto right = viewer->nextImageButton();
    // Converting to a null view gives window coordinates, which is what setLocationInWindow
    // expects. The click then has to find the zone by hit testing, as a real one would.
    const auto p = right->convertPointToView(foundation::Point(10, 10), nullptr);
    for (auto type : {toolkit::EventType::LeftMouseDown, toolkit::EventType::LeftMouseUp}) {
        auto e = std::make_shared<toolkit::Event>(type);
        e->setLocationInWindow(p);
        e->setClickCount(1);
        viewer->hostView()->dispatchMouse(e);
    }
    EXPECT_EQ(viewer->currentPictureIndex(), 2);
    ASSERT_TRUE(loaded(*viewer));
    // At the last of three pictures the right zone stops taking clicks while the left one still
    // does, the mirror image of the start of the list.
    EXPECT_FALSE(viewer->nextImageButton()->isUserInteractionEnabled());
    EXPECT_TRUE(viewer->previousImageButton()->isUserInteractionEnabled());

    // The badge: in on movement, out 2.5 s after the last one.
    auto badge = viewer->currentIndexView();
    ASSERT_TRUE(badge);
    viewer->hostViewMouseMoved(*viewer->hostView(), toolkit::Event(toolkit::EventType::MouseMoved));
    // The fade in fits in these 0.3 s. The further 2.6 s make 2.9 s since the movement, enough for
    // the 2.5 s delay and the fade out after it.
    settle(0.3);
    EXPECT_EQ(badge->alpha(), 1);
    EXPECT_EQ(badge->frame().size, Size(80, 30));
    EXPECT_EQ(badge->frame().y(), 32);
    uitest::saveTestPicture(viewer->hostView()->renderImage());
    settle(2.6);
    EXPECT_EQ(badge->alpha(), 0);
}

TEST_F(ViewerNavigation, MenuItemsByPictureCountAndFullSizeURL) {
    // With a single picture there are no Previous and Next entries and no badge. The entries for
    // the original are offered because the picture shown is not yet the large one.
    auto one = open({"p01.png"}, 0);
    EXPECT_EQ(menuTitles(*one), (std::vector<QString>{"Save", "Copy", "-", "View Original Image",
                                                      "Download Original Image", "-", "Open in Browser"}));
    EXPECT_FALSE(one->currentIndexView());
    auto arrow = key(toolkit::Event::RightArrowFunctionKey);
    one->keyDown(arrow); // falls through
    EXPECT_EQ(one->currentPictureIndex(), 0);

    auto two = open({"p01.png", "p02.png"}, 1);
    // "View Original Image" through a right click and the menu.
    KQImageViewer::setMenuPresenter([](QMenu &menu, toolkit::HostView &, foundation::Point) -> QAction * {
        // Stands in for the user by returning the action to run; null would mean that the menu was
        // dismissed without a choice.
        for (QAction *a : menu.actions())
            if (a->text() == QStringLiteral("View Original Image")) return a;
        return nullptr;
    });
    auto e = std::make_shared<toolkit::Event>(toolkit::EventType::RightMouseDown);
    e->setLocationInWindow(foundation::Point(50, 50));
    two->hostView()->dispatchMouse(e);
    ASSERT_TRUE(loaded(*two));
    EXPECT_EQ(two->currentImageURL(), url("/pictures/large/p02.png"));
    // Now that the large picture is showing, the entries to view and download the original are
    // gone. The navigation entries depend on the number of pictures, not the position, so "Next
    // Picture" is listed even at the last one.
    EXPECT_EQ(menuTitles(*two), (std::vector<QString>{"Previous Picture", "Next Picture", "-", "Save", "Copy",
                                                      "-", "Open in Browser"}));
    // Shown from memory only: the full-size picture is not on disk.
    manager->imageCache()->waitForDiskWork();
    // Checked only after pending disk work has finished, since a write still in the queue would
    // make the picture look absent.
    EXPECT_FALSE(manager->diskImageExistsForURL(QUrl(url("/pictures/large/p02.png"))));
}

TEST_F(ViewerNavigation, TheMenusCopyKeyCopiesWithTheMenuClosed) {
    auto viewer = open({"p01.png"}, 0);
    viewer->makeKeyAndOrderFront();
    // Puts known text on the clipboard, so contents left over from an earlier copy cannot make the
    // checks below pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    // No context menu has been opened at this point, so the shortcut must work from the window
    // itself and not from a menu's action that exists only while it is shown.
    windowinput::keyInto(*viewer, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasFormat(QStringLiteral("image/png")));
    // As with the animation, the text names the large picture even though the viewer opened with
    // the medium one.
    EXPECT_EQ(data->text(), url("/pictures/large/p01.png"));
}

} // namespace
