#pragma once

// The borderless window that shows one picture of a list: loads it from the
// large-image disk cache or downloads it with a progress bar, fits itself to
// the picture within the screen, cascades against the other viewers, steps
// through the list (arrow keys, side zones, a horizontal swipe), shows the
// picture's position, and offers saving, copying and the full-size picture.
// Pictures are shown at one point per pixel; larger ones scroll.
//
// The toolkit keeps no window list: viewers register themselves in opening
// order while they are open, and imageViewers() answers that list.

#include "HostViewDelegate.h"
#include "Image.h"
#include "KQWebImageCombinedOperation.h"
#include "PUIActionResponder.h"
#include "PUIGestureRecognizerDelegate.h"
#include "ViewDelegate.h"
#include "Window.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class KQProgressBar;
class KQWebImageManager;
class PliroPicture;
class PUIImageView;
class PUIPanGestureRecognizer;
class PUIProgressHUD;
class PUIView;
class QAction;
class QMenu;
class QScreen;

namespace foundation {
class Error;
class Timer;
} // namespace foundation
namespace toolkit {
class Button;
class Control;
class ScrollView;
} // namespace toolkit

class KQImageViewer : public toolkit::Window,
                      public toolkit::HostViewDelegate,
                      public toolkit::ViewDelegate,
                      public PUIGestureRecognizerDelegate,
                      public PUIActionResponder {
public:
    using Pictures = std::vector<std::shared_ptr<PliroPicture>>;
    using Loaded =
        std::function<void(const toolkit::ImageRef &image, const std::shared_ptr<foundation::Error> &)>;
    // The save panel: the proposed name and the allowed extensions in; the chosen
    // local path out (empty: cancelled).
    using SavePanel = std::function<QString(const QString &proposedName, const QStringList &types)>;
    // Shows a menu and answers the chosen action (tests choose without a popup).
    using MenuPresenter =
        std::function<QAction *(QMenu &menu, toolkit::HostView &host, foundation::Point at)>;

    static constexpr double kMargin = 20;
    static constexpr double kBadgeFadeOutDelay = 2.5;

    // Made with create(): the window is set up before it is shared.
    static std::shared_ptr<KQImageViewer> create(QScreen *screen = nullptr);
    ~KQImageViewer() override;

    // Every open viewer, in opening order.
    static std::vector<std::shared_ptr<KQImageViewer>> imageViewers();
    // A plain viewer for one URL (no screen uses it).
    static std::shared_ptr<KQImageViewer> viewImageWithImageURL(const QString &url,
                                                                QScreen *screen = nullptr);

    // The loader of full-size pictures (tests give one over temporary folders).
    static std::shared_ptr<KQWebImageManager> imageManager();
    static void setImageManager(std::shared_ptr<KQWebImageManager> manager);
    static void setSavePanel(SavePanel panel);
    static void setMenuPresenter(MenuPresenter presenter);

    // --- Geometry, as pure functions over rectangles (y-up screen coordinates).
    struct FitInput {
        foundation::Size picture;
        foundation::Rect windowFrame;
        foundation::Rect visibleFrame; // of the window's screen
        foundation::Rect screenFrame;  // the whole frame of that screen
        bool firstTime = false;
        bool keepLeft = false;  // the last step came from the left zone
        bool keepRight = false; // ... from the right zone
        // Visible frames of every screen, in the system's order; the first is the main one.
        std::vector<foundation::Rect> screens;
    };
    static foundation::Rect fittedFrame(const FitInput &in);
    // `others`: frames of the other visible viewers.
    static foundation::Rect cascadedFrame(const foundation::Rect &proposed, bool visible,
                                          const foundation::Rect &currentFrame,
                                          const std::vector<foundation::Rect> &others,
                                          const foundation::Rect &visibleFrame);
    // The file name offered for saving: the last component of the URL's path,
    // without path separators or leading dots, its final extension made `type`.
    static QString proposedFileName(const QString &url, const QString &type);

    // --- The list and the picture.
    const Pictures &pictures() const { return pictures_; }
    void setPictures(const Pictures &pictures);
    int64_t currentPictureIndex() const { return index_; }
    void setCurrentPictureIndex(int64_t index);
    std::shared_ptr<PliroPicture> currentPicture() const;
    const QString &currentImageURL() const { return currentImageURL_; }
    void setCurrentImageURL(const QString &url) { currentImageURL_ = url; }
    bool loadingImage() const { return currentImageOperation_ != nullptr; }

    void startPictureLoading();
    void downloadImageWithURL(const QString &url, bool cache);
    void setImage(const toolkit::ImageRef &image) { setImage(image, false, true); }
    void setImage(const toolkit::ImageRef &image, bool animated, bool sizeWindowToFit);
    void sizeWindowToFit(foundation::Size size, bool firstTime);
    void setWindowProposedFrame(const foundation::Rect &frame, bool display);

    // --- Navigation.
    bool canSwitchToNextImage() const;
    bool canSwitchToPreviousImage() const;
    void nextImage(toolkit::Control *sender = nullptr);
    void previousImage(toolkit::Control *sender = nullptr);
    void updateSwitchControls();

    // --- Commands.
    void savePhoto();
    void copy();
    void viewBigOne();
    void downloadBigPhoto();
    void viewInBrowser();
    void copyOriginalImageURL();
    virtual void performClose();
    // The menus' close command ("performClose", Ctrl+W) runs performClose().
    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action, QAction *sender) override;
    // Cancels the window's delayed operations, then closes.
    void closeViewer();

    // The context menu for the current state (null while loading).
    std::shared_ptr<QMenu> contextMenu();
    virtual void keyDown(const toolkit::Event &e);

    // --- Views (tests and the subclass look at them).
    const std::shared_ptr<PUIView> &rootView() const { return rootView_; }
    const std::shared_ptr<toolkit::ScrollView> &scrollView() const { return scrollView_; }
    const std::shared_ptr<PUIImageView> &imageView() const { return imageView_; }
    const std::shared_ptr<KQProgressBar> &progressBar() const { return progressBar_; }
    const std::shared_ptr<PUIProgressHUD> &successView() const { return successView_; }
    const std::shared_ptr<toolkit::Button> &closeButton() const { return closeButton_; }
    std::shared_ptr<toolkit::Control> previousImageButton();
    std::shared_ptr<toolkit::Control> nextImageButton();
    // The badge, when made (null with fewer than two pictures).
    const std::shared_ptr<toolkit::View> &currentIndexView() const { return currentIndexView_; }
    QString currentIndexText() const;

    void updateCurrentIndexView();
    void fadeInCurrentIndexView();
    void fadeOutCurrentIndexView();
    void updateCursorWithHoveringView();
    void panGesture(PUIPanGestureRecognizer &recognizer, const toolkit::Event &event);

    // HostViewDelegate
    bool hostViewRightMouseDown(toolkit::HostView &host, const toolkit::Event &event) override;
    void hostViewMouseMoved(toolkit::HostView &host, const toolkit::Event &event) override;
    void hostViewMouseExited(toolkit::HostView &host, const toolkit::Event &event) override;
    bool hostViewScrollWheel(toolkit::HostView &host, const toolkit::Event &event) override;
    // ViewDelegate (the side zones)
    void viewMouseEntered(toolkit::View &view, const toolkit::Event &event) override;
    void viewMouseExited(toolkit::View &view, const toolkit::Event &event) override;
    bool gestureRecognizerShouldBegin(PUIGestureRecognizer &recognizer) override;

protected:
    KQImageViewer();
    virtual void setUpViewer(QScreen *screen);
    std::shared_ptr<KQImageViewer> sharedViewer() {
        return std::static_pointer_cast<KQImageViewer>(shared_from_this());
    }
    // Cancels the badge's delayed fade.
    void cancelDelayedOperations();

private:
    void loadImage(const QString &url, bool cache, Loaded completed);
    void showLoadedImage(const toolkit::ImageRef &image);
    void showProgressBar();
    void hideProgressBar();
    void layoutZones();
    std::shared_ptr<toolkit::Control> makeZone(bool next);
    void putZone(const std::shared_ptr<toolkit::Control> &zone);
    void layoutBadge();
    // Writes the picture in the format `path` names (png, jpg or jpeg, gif, bmp), the
    // original bytes when they are already of it; a name without one of these gets the
    // picture's own format with its extension appended. Answers the file written, or
    // empty when nothing was.
    QString writePicture(const toolkit::ImageRef &image, const QString &url, const QString &path);

    std::shared_ptr<PUIView> rootView_;
    std::shared_ptr<toolkit::ScrollView> scrollView_;
    std::shared_ptr<PUIImageView> imageView_;
    std::shared_ptr<KQProgressBar> progressBar_;
    std::shared_ptr<PUIProgressHUD> successView_;
    std::shared_ptr<toolkit::Button> closeButton_;
    std::shared_ptr<toolkit::Control> previousButton_;
    std::shared_ptr<toolkit::Control> nextButton_;
    std::shared_ptr<toolkit::View> currentIndexView_;
    std::shared_ptr<PUIPanGestureRecognizer> pan_;
    std::shared_ptr<foundation::Timer> badgeFadeOut_;
    std::shared_ptr<foundation::Timer> hudTimer_;
    bool switchingToPreviousByButton_ = false;
    bool switchingToNextByButton_ = false;
    Pictures pictures_;
    int64_t index_ = 0;
    QString currentImageURL_;
    KQWebImageCombinedOperationRef currentImageOperation_;
    QScreen *screen_ = nullptr;
};
