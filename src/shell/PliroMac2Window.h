#pragma once

// The main window: a borderless toolkit window that draws its own background
// (the side-bar strip and the grey column area), starts at its remembered
// frame and only hides when closed. Main thread only.

#include "Window.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class PliroMac2Window : public toolkit::Window {
public:
    static const QString kFrameAutoSaveKey; // "PliroMac2WindowFrameAutoSave"

    static std::shared_ptr<PliroMac2Window> create();
    // Closable, miniaturizable and resizable, without a title bar.
    static uint32_t windowMask();

    // x 135, width 380, height the smaller of 645 and the main screen's visible
    // height, centred vertically in it (not offset by its origin), in whole points.
    static foundation::Rect defaultFrame();
    // The remembered frame pulled into a screen, else defaultFrame().
    static foundation::Rect initialFrame();
    // The frame moved without resizing into the visible frame of the screen that
    // contains its centre (the main screen's when none does).
    static foundation::Rect frameMovedOnScreen(const foundation::Rect &frame,
                                               const std::vector<foundation::Rect> &visibleFrames,
                                               const foundation::Rect &mainVisibleFrame);
    // "{{x, y}, {w, h}}" and back (nothing for another text).
    static QString stringFromRect(const foundation::Rect &rect);
    static std::optional<foundation::Rect> rectFromString(const QString &text);

    // Removes the remembered frame when the frame is the default one, else stores it.
    void updateAutoSavedFrame();
    bool presentingSheet() const { return attachedSheet() != nullptr; }
    // Nothing while a sheet is attached.
    void performClose();
    void performMiniaturize();
    void performZoom();
    QString uniqueIdentifier() const { return identifier_; }

    void drawBackground(toolkit::DrawingContext &ctx, const foundation::Rect &rect) override;

private:
    PliroMac2Window() = default;
    QString identifier_;
};
