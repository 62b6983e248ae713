#pragma once

// The logic of one compose window: binds a composition to its window, chooses
// the sending account, admits pictures, and closes with the discard check. Also
// the one creation road of compose windows. Main thread only.

#include "Geometry.h"
#include "KQComposeTextViewDelegate.h"
#include "KQScreenCapturerDelegate.h"
#include "NotificationCenter.h"
#include "Object.h"
#include "PUIActionResponder.h"
#include "WindowController.h"

#include <QPointer>
#include <QString>

#include <optional>

namespace foundation {
class Timer;
}

class KQComposeEmoticonPopover;
class KQComposeWindow;
class KQMentionCompletion;
class KQScreenCapturer;
class PMUserPickerSheet;
class PMComposition;
class PliroAccount;
class PliroBaseStatus;
class PliroUser;
class QFileDialog;

namespace toolkit {
class Alert;
class Event;
class View;
class Window;
} // namespace toolkit

class KQComposeWindowController : public toolkit::WindowController,
                                  public KQComposeTextViewDelegate,
                                  public KQScreenCapturerDelegate,
                                  public PUIActionResponder {
public:
    // init: the window with content rectangle (0, 0, 325, 134) and its set-up.
    static std::shared_ptr<KQComposeWindowController> create();
    ~KQComposeWindowController() override;
    QString className() const override { return QStringLiteral("KQComposeWindowController"); }

    static foundation::Size defaultWindowSize() { return foundation::Size(325, 134); }

    // The creation road: a composition of `type` (3 made directly, others through
    // the untitled-document road), shown, sent from `account`, its window's frame
    // origin at `origin` (screen, y up), with an initial text and the caret at its end.
    static std::shared_ptr<PMComposition> composeWithType(int64_t type, const QString &initialContent,
                                                          const std::shared_ptr<PliroAccount> &account,
                                                          foundation::Point origin);

    // The creation road for a composition its creator made (type and targets set):
    // added to the shared document controller, its window made and shown, then
    // sent from `account`. Answers its controller (null when none could be made).
    static std::shared_ptr<KQComposeWindowController>
    openComposition(const std::shared_ptr<PMComposition> &composition,
                    const std::shared_ptr<PliroAccount> &account);
    // A reply (type 1; to a status, or to a comment) or a repost (type 2) beside a
    // row: the window's top-left corner at `topLeft` (screen, y up) and its pointer
    // on the side `nippleDirection` (0 left, 1 right).
    static std::shared_ptr<PMComposition> replyToStatus(const std::shared_ptr<PliroBaseStatus> &status,
                                                        const std::shared_ptr<PliroAccount> &account,
                                                        foundation::Point topLeft, int64_t nippleDirection);
    static std::shared_ptr<PMComposition> repostStatus(const std::shared_ptr<PliroBaseStatus> &status,
                                                       const std::shared_ptr<PliroAccount> &account,
                                                       foundation::Point topLeft, int64_t nippleDirection);
    // A direct message (type 3) to `user`, top-left corner at `topLeft`; with a
    // direction, the pointer too (a conversation's reply button).
    static std::shared_ptr<PMComposition>
    sendMessageToUser(const std::shared_ptr<PliroUser> &user, const std::shared_ptr<PliroAccount> &account,
                      foundation::Point topLeft, std::optional<int64_t> nippleDirection = std::nullopt);
    // The same from a view: placed at the view's composition point, no pointer.
    static std::shared_ptr<PMComposition> sendMessageToUser(const std::shared_ptr<toolkit::View> &view,
                                                            const std::shared_ptr<PliroUser> &user,
                                                            const std::shared_ptr<PliroAccount> &account);
    // The quick reply: the composition (text and targets set) opened, centred and
    // sent at once without being seen.
    static std::shared_ptr<KQComposeWindowController>
    sendCompositionSilently(const std::shared_ptr<PMComposition> &composition,
                            const std::shared_ptr<PliroAccount> &account);

    // Puts the window's top-left corner at `topLeft` (screen, y up).
    void placeWindowAtTopLeft(foundation::Point topLeft);
    // The pointer toward the cell the composition answers.
    void showNippleWithDirection(int64_t direction);

    std::shared_ptr<KQComposeWindow> composeWindow() const;
    std::shared_ptr<PMComposition> composition() const;

    std::shared_ptr<PliroAccount> account() const { return account_; }
    void setAccount(const std::shared_ptr<PliroAccount> &account);
    void accountChanged();
    std::shared_ptr<PliroAccount> selectedAccount() const;
    void selectNextAccount();
    void selectPreviousAccount();

    void setInitialText(const QString &text, foundation::Range range);
    void setInitialText(const QString &text);
    // The window's text, spaces and tabs trimmed at both ends, line breaks as spaces.
    QString textToPost() const;
    bool canSendImage() const;
    bool addImageDataToUpload(const QByteArray &data);

    // --- toolkit::WindowController ----------------------------------------------------
    // Binding: the composition's own text, then the window adapts to the
    // composition, then a reply to a comment gets its prefix.
    void setDocument(const std::shared_ptr<toolkit::Document> &document) override;
    // Shows, and on the next turn fits the window and focuses the text.
    void showWindow() override;
    // Removes the pointer window, then closes (and with it the document).
    void close() override;
    // Cancel and the window manager's close: clean closes at once, dirty asks.
    void performClose();
    void textDidChange();

    void locationButtonPressed();
    void alsoReplyButtonPressed();

    // --- sending -------------------------------------------------------------------------
    // The send button's rule (nothing over the limit; an empty total only where no
    // input is required) with no send in flight.
    bool canPost() const;
    // Sends from the selected account and fades the window out (0.2 s, 30 pt up).
    void post();
    // Sends without showing anything: 30 pt up, invisible at once.
    void postSliently();
    // The outcome: an error brings the window back with the error sheet; anything
    // else closes the document on a later turn.
    void compositionSent(const foundation::ObjectRef &result, const foundation::ObjectRef &info);
    bool isSending() const { return sending_; }
    bool isFading() const { return fading_; }
    // The sheet of the last failed send (tests answer it).
    std::shared_ptr<toolkit::Alert> errorAlert() const { return errorAlert_; }

    // --- the picture sources ------------------------------------------------------------
    // The open panel, window-modal on the compose window.
    void selectLocalImage();
    QFileDialog *openPanel() const;
    // Tests keep the panel a widget of the program (the desktop's own may not be driven).
    static void setNativeOpenPanelAllowed(bool allowed);

    // --- the hand-offs (KQComposeWindowController+Pickers.cpp) ---------------------------
    // The screen capture: its picture goes through the admission.
    void captureImage();
    bool canCaptureScreen() const;
    // Why "Capture Screen" is off (the tools to install); empty when it is on.
    QString captureScreenToolTip() const;
    const std::shared_ptr<KQScreenCapturer> &capturer() const { return capturer_; }
    void screenCapturerDidFinishWithImageData(KQScreenCapturer &capturer, const QByteArray &png) override;
    // The emoticon popover at the emoticon button.
    void toggleEmotionPopover();
    const std::shared_ptr<KQComposeEmoticonPopover> &emoticonPopover() const { return emoticonPopover_; }
    // Mention completion (it follows the caret itself).
    const std::shared_ptr<KQMentionCompletion> &mentionCompletion() const { return mentionCompletion_; }
    void cancelAutocomplete();
    // A press on the window's bare background: completion ends.
    void backgroundMouseDown(const toolkit::Event &e);
    // The window stopped being key: completion ends, unless its own list took the focus.
    void windowDidResignKey();
    // After every text change: the list shows the completion's items.
    void updateAutoCompleteItems();
    // The recipient picker, made on first use.
    void showUserPickerSheet();
    const std::shared_ptr<PMUserPickerSheet> &userPickerSheet() const { return userPickerSheet_; }
    // The follower check: a user who follows the account becomes the recipient;
    // any other is refused with an alert on the picker.
    bool acceptDirectMessageUser(const std::shared_ptr<PliroUser> &user, PMUserPickerSheet &sheet);
    // The refusal shown on the picker (tests answer it).
    std::shared_ptr<toolkit::Alert> pickerAlert() const { return pickerAlert_; }

    // --- menu commands ("post", "selectNextAccount", "selectPreviousAccount",
    // "performClose", "capture", "selectLocalImage") -------------------------------------
    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action, QAction *sender) override;
    bool validateMenuItem(QAction &item) const override;
    bool validateAction(const QString &action) const;

    // --- KQComposeTextViewDelegate ------------------------------------------------------
    bool textViewCanReceiveDrag(KQComposeTextView &) override { return canSendImage(); }
    void textViewDidReceiveDragedImageDatas(KQComposeTextView &, const QList<QByteArray> &datas) override;
    void textViewDidConfirmAutoComplete(KQComposeTextView &) override;
    void textViewDidHighlightNextAutoComplete(KQComposeTextView &) override;
    void textViewDidHighlightPreviousAutoComplete(KQComposeTextView &) override;
    void textViewDidCancelAutoComplete(KQComposeTextView &) override;

    // The sheet of the last refused picture (tests answer it).
    std::shared_ptr<toolkit::Alert> pictureAlert() const { return pictureAlert_; }

private:
    KQComposeWindowController() = default;
    void init();
    void uploadImagesWithSelectedAccount();
    void sendComposition();
    void handleOutcome(const foundation::ObjectRef &result);
    void restoreAfterFailure(const QString &message);
    void finishFade();
    static void resignKey(toolkit::Window &window);
    void prepareHandOffs();
    void scheduleUserPickerIfNeeded();

    std::shared_ptr<PliroAccount> account_;
    QString initialText_;
    foundation::Range initialRange_;
    foundation::ObserverToken accountSetObserver_, superpowerObserver_, locatingObserver_;
    std::shared_ptr<toolkit::Alert> pictureAlert_, errorAlert_;
    QPointer<QFileDialog> openPanel_;
    bool sending_ = false;
    bool fading_ = false;
    // An outcome that arrived during the fade, run when it ends.
    std::optional<foundation::ObjectRef> pendingOutcome_;
    foundation::Point originBeforeSend_;
    std::weak_ptr<PliroAccount> sendingAccount_;
    // The hand-offs.
    std::shared_ptr<KQScreenCapturer> capturer_;
    std::shared_ptr<KQComposeEmoticonPopover> emoticonPopover_;
    std::shared_ptr<KQMentionCompletion> mentionCompletion_;
    std::shared_ptr<PMUserPickerSheet> userPickerSheet_;
    std::shared_ptr<toolkit::Alert> pickerAlert_;
    std::shared_ptr<foundation::Timer> pickerTimer_;
};
