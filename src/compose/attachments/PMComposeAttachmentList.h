#pragma once

// The horizontal strip of picture tiles under the compose window's text: tiles
// of 44 x 44, 1 pt apart, right-aligned with 8 pt margins. Tiles are selected by
// click or arrow keys, removed with Delete or by a drag out of the window and
// reordered by dragging. Pictures dropped on the strip go through the
// controller's admission like every other picture. Main thread only.

#include "DraggingDestination.h"
#include "ScrollView.h"

#include <QString>

#include <memory>
#include <vector>

class KQComposeWindow;
class PMComposeAttachmentView;
class PMComposition;
class PliroUploadImage;

class PMComposeAttachmentList : public toolkit::ScrollView, public toolkit::DraggingDestination {
public:
    static constexpr double kTileSide = 44;
    static constexpr double kTileAdvance = 45;
    static constexpr double kMargin = 8;
    // What a tile drag carries: nothing another program or the text view reads.
    static const QString kTileDragMimeType;
    // Not-found index (C++ has no NSNotFound): what selectedImageIndex answers
    // with nothing selected; its − 1 selects the last picture.
    static constexpr int64_t kNotFound = INT64_MAX;

    explicit PMComposeAttachmentList(const foundation::Rect &frame = foundation::Rect());
    ~PMComposeAttachmentList() override;
    QString className() const override { return QStringLiteral("PMComposeAttachmentList"); }

    std::shared_ptr<PMComposition> composition() const { return composition_.lock(); }
    void setComposition(const std::shared_ptr<PMComposition> &c) { composition_ = c; }
    std::shared_ptr<KQComposeWindow> composeWindow() const { return composeWindow_.lock(); }
    void setComposeWindow(const std::shared_ptr<KQComposeWindow> &w) { composeWindow_ = w; }
    const std::vector<std::shared_ptr<PMComposeAttachmentView>> &attachmentViews() const {
        return attachmentViews_;
    }

    // Geometry for n pictures in a strip of width V: content width C, document
    // width D and the x of tile i.
    static double contentWidth(size_t n);
    static double documentWidth(size_t n, double V);
    static double tileX(size_t i, size_t n, double V);

    void reload();
    void addImage(const std::shared_ptr<PliroUploadImage> &image);
    void removeImage(const std::shared_ptr<PliroUploadImage> &image);
    std::shared_ptr<PliroUploadImage> selectedImage() const { return selectedImage_.lock(); }
    void setSelectedImage(const std::shared_ptr<PliroUploadImage> &image);
    int64_t selectedImageIndex() const;
    void setSelectedImageIndex(int64_t index);
    std::shared_ptr<PMComposeAttachmentView>
    existAttachmentViewWithImage(const PliroUploadImage *image) const;
    // The insertion index under a point in y-up screen coordinates.
    size_t imageIndexWithScreenPoint(foundation::Point screenPoint) const;
    // Live reordering while a tile is dragged.
    void draggedUploadImage(const std::shared_ptr<PliroUploadImage> &image, foundation::Point screenPoint);
    void scrollCurrentImageToVisible();
    // The Space key's hook: shows nothing.
    void previewImage(const std::shared_ptr<PliroUploadImage> &) {}
    // Delete, Space and the arrows while the strip is first responder.
    bool handleKey(const toolkit::Event &e);

    // The picture of the tile being dragged (set by the tile while its drag runs).
    std::shared_ptr<PliroUploadImage> draggedImage() const { return draggedImage_.lock(); }
    void setDraggedImage(const std::shared_ptr<PliroUploadImage> &image) { draggedImage_ = image; }
    // The window-wide destination of tile drags, for the compose window's host.
    std::shared_ptr<toolkit::DraggingDestination> tileDragDestination();
    // The puff cursor is showing (the pointer of a tile drag is outside the window).
    bool showsDisappearingCursor() const { return disappearingCursor_; }

    // --- Responder and view ---------------------------------------------------------------
    bool acceptsFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void keyDown(const toolkit::Event &e) override;
    bool performKeyEquivalent(const toolkit::Event &e) override;
    void setFrame(const foundation::Rect &frame) override;

    // --- Drops of pictures on the strip -------------------------------------------------
    Qt::DropAction draggingEntered(const toolkit::DraggingInfo &info) override;
    bool performDragOperation(const toolkit::DraggingInfo &info) override;

private:
    class TileDragDestination;
    bool isFirstResponder() const;
    bool canSendImage() const;

    std::weak_ptr<PMComposition> composition_;
    std::weak_ptr<KQComposeWindow> composeWindow_;
    std::vector<std::shared_ptr<PMComposeAttachmentView>> attachmentViews_;
    std::weak_ptr<PliroUploadImage> selectedImage_;
    std::weak_ptr<PliroUploadImage> draggedImage_;
    std::shared_ptr<TileDragDestination> tileDestination_;
    bool disappearingCursor_ = false;
};
