#pragma once

// The small floating window a composition is written in: the text view over the
// remaining-character counter, the account avatar, the send, cancel, add-picture
// and emoticon buttons, one optional location or also-comment/also-repost toggle,
// a slot for the picture strip and an optional pointer window at the cell the
// composition came from. It holds no composition logic: it reports to its
// controller and shows what the composition says. Main thread only.

#include "KQComposeTextView.h"
#include "PUIActionResponder.h"
#include "TextViewDelegate.h"
#include "Timer.h"
#include "Window.h"

#include <QString>

class KQComposeAvatarView;
class KQComposeWindowController;
class KQComposerButton;
class PMComposeAttachmentList;
class PMComposition;
class PliroUser;
class PliroUploadImage;

namespace toolkit {
class Label;
}

class KQComposeWindow : public toolkit::Window, public toolkit::TextViewDelegate, public PUIActionResponder {
public:
    static std::shared_ptr<KQComposeWindow> create(const foundation::Rect &contentRect);
    ~KQComposeWindow() override;
    QString className() const override { return QStringLiteral("KQComposeWindow"); }

    // Every compose window of the program.
    static std::vector<std::shared_ptr<KQComposeWindow>> composeWindows();
    // Removes the pointer windows of every compose window (their targets moved).
    static void dissociateAllNipples();

    std::shared_ptr<KQComposeWindowController> controller() const { return controller_.lock(); }
    void setController(const std::shared_ptr<KQComposeWindowController> &controller);

    QString textToPost();
    const std::shared_ptr<KQComposeTextView> &textView() const { return textView_; }
    const std::shared_ptr<KQComposeAvatarView> &avatarView() const { return avatarView_; }
    const std::shared_ptr<toolkit::Label> &countLabel() const { return countLabel_; }
    const std::shared_ptr<KQComposerButton> &postButton() const { return postButton_; }
    const std::shared_ptr<KQComposerButton> &cancelButton() const { return cancelButton_; }
    const std::shared_ptr<KQComposerButton> &addButton() const { return addButton_; }
    const std::shared_ptr<KQComposerButton> &emojiButton() const { return emojiButton_; }
    // The toggles (null until made; only the one in the window is shown).
    const std::shared_ptr<KQComposerButton> &alsoReplyButton() const { return alsoReplyButton_; }
    const std::shared_ptr<KQComposerButton> &poiButton() const { return poiButton_; }

    int64_t selectedAccountIndex() const;
    void setSelectedAccountIndex(int64_t index);
    void setDirectMessageUser(const std::shared_ptr<PliroUser> &user);
    void setComposeButtonTitle(const QString &title);

    // Replaces the whole text (no change of the person's), restyles and recounts.
    void setText(const QString &text, foundation::Range selection);
    void updateTextAttribute();
    void refreshCountLabelWithCount(int64_t total);
    void sizeWindowToFitTextViewAnimated(bool animated);
    void compositionDidChange(const std::shared_ptr<PMComposition> &composition);
    void updatePOIButton();
    void updateAlsoReplyButton();
    void poiButtonPressed();
    void alsoReplyButtonPressed();
    void capture();
    void selectLocalImage();

    // The picture strip's place under the text (filled by the strip).
    bool isShowingAttachmentList() const { return showingAttachmentList_; }
    void setShowingAttachmentList(bool showing);
    void addImage(const std::shared_ptr<PliroUploadImage> &image);
    const std::shared_ptr<PMComposeAttachmentList> &attachmentList();

    void windowDidFinishDisplaying();

    bool shouldShowNipple() const { return shouldShowNipple_; }
    void setShouldShowNipple(bool s) { shouldShowNipple_ = s; }
    int64_t nippleDirection() const { return nippleDirection_; }
    void setNippleDirection(int64_t d) { nippleDirection_ = d; }
    void constructNippleIfNeeded();
    void dissociateNipple();
    const std::shared_ptr<toolkit::Window> &nipple() const { return nipple_; }

    // Cancel and the window manager's close: the controller decides.
    void performClose();
    void performMiniaturize() { miniaturize(); }
    void performZoom() {}

    // The window's own keys, wherever the focus is: Ctrl+Return sends (as the
    // menu's item would), Ctrl+Alt+] and Ctrl+Alt+[ pick the next or previous account,
    // Ctrl+W closes as Cancel does, Ctrl+P and Ctrl+I are the add menu's two items.
    bool performComposeKeyEquivalent(const toolkit::Event &e);

    // --- menu commands: the controller answers them ----------------------------------------
    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action, QAction *sender) override;
    bool validateMenuItem(QAction &item) const override;

    // --- toolkit::Window ----------------------------------------------------------------
    bool windowShouldClose() override;
    bool movesItselfWhenDragged() const override { return true; }
    void windowWillStartLiveDrag() override { dissociateNipple(); }
    // Mention completion ends when the window stops being key.
    void resignKeyWindow() override;
    void drawBackground(toolkit::DrawingContext &ctx, const foundation::Rect &rect) override;
    void textViewDidChange(toolkit::TextView &textView) override;

    // The counter's frame for the current size and strip.
    foundation::Rect countLabelFrame() const;
    foundation::Rect toggleFrame() const;

private:
    KQComposeWindow() = default;
    void build(const foundation::Rect &contentRect);
    std::shared_ptr<KQComposerButton> makeBarButton(const foundation::Rect &frame);

    std::shared_ptr<KQComposeTextView> textView_;
    std::shared_ptr<KQComposeAvatarView> avatarView_;
    std::shared_ptr<toolkit::Label> countLabel_;
    std::shared_ptr<KQComposerButton> postButton_, cancelButton_, addButton_, emojiButton_;
    std::shared_ptr<KQComposerButton> alsoReplyButton_, poiButton_;
    std::weak_ptr<KQComposeWindowController> controller_;
    bool shouldShowNipple_ = false;
    bool showingAttachmentList_ = false;
    int64_t nippleDirection_ = 0;
    std::shared_ptr<PMComposeAttachmentList> attachmentList_;
    std::shared_ptr<toolkit::Window> nipple_;
    std::shared_ptr<foundation::Timer> nippleTimer_;
};
