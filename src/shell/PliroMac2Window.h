#pragma once

// The main window: a borderless toolkit window that draws its own background
// (the side-bar strip and the grey column area), starts at its remembered
// frame, only hides when closed, tucks itself away at a screen edge unless the
// preference says not to, and can float above other windows. Main thread only.

#include "PUIActionResponder.h"
#include "PUIAutoHideWindow.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QAction;

class PliroMac2Window : public PUIAutoHideWindow, public PUIActionResponder {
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
    // Under pure Wayland the frame is not known, so the remembered one stays.
    void updateAutoSavedFrame();
    bool presentingSheet() const { return attachedSheet() != nullptr; }
    // Nothing while a sheet is attached.
    void performClose();
    void performMiniaturize();
    void performZoom();
    QString uniqueIdentifier() const { return identifier_; }

    // Normal ↔ floating; the sender shows on while floating.
    void toggleKeepsOnTop(QAction *sender = nullptr);
    // The window's commands from the menus: "performClose" (Ctrl+W), "performMiniaturize",
    // "performZoom" and "toggleKeepsOnTop".
    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action, QAction *sender) override;
    // Items are told apart by their object name: "performClose", "performMiniaturize"
    // and "performZoom" only without a sheet; "toggleKeepsOnTop" always, checked while
    // floating; others enabled.
    bool validateMenuItem(QAction &item) const override;
    // False exactly when the preference disables it (read at every call), and under pure Wayland.
    bool autoHiddenEnabled() const override;
    // Pointers of compose windows lose their cell when the main window moves.
    void windowWillStartLiveDrag() override;
    void resignKeyWindow() override;

    void drawBackground(toolkit::DrawingContext &ctx, const foundation::Rect &rect) override;

protected:
    PliroMac2Window() = default;
    // The main-window creation on a window made by a subclass.
    void setUpMainWindow();

private:
    QString identifier_;
};
