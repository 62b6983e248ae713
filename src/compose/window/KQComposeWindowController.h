#pragma once

// The logic of one compose window: binds a composition to its window, chooses
// the sending account, admits pictures, and closes with the discard check. Also
// the one creation road of compose windows. Main thread only.

#include "Geometry.h"
#include "KQComposeTextViewDelegate.h"
#include "NotificationCenter.h"
#include "WindowController.h"

#include <QString>

#include <optional>

class KQComposeWindow;
class PMComposition;
class PliroAccount;

namespace toolkit {
class Alert;
}

class KQComposeWindowController : public toolkit::WindowController, public KQComposeTextViewDelegate {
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

    // Sending, the emoticon picker and the picture sources come with their own parts.
    virtual void post() {}
    virtual void toggleEmotionPopover() {}
    virtual void captureImage() {}
    virtual void selectLocalImage() {}

    // --- KQComposeTextViewDelegate ------------------------------------------------------
    bool textViewCanReceiveDrag(KQComposeTextView &) override { return canSendImage(); }
    void textViewDidReceiveDragedImageDatas(KQComposeTextView &, const QList<QByteArray> &datas) override;

    // The sheet of the last refused picture (tests answer it).
    std::shared_ptr<toolkit::Alert> pictureAlert() const { return pictureAlert_; }

private:
    KQComposeWindowController() = default;
    void init();
    void uploadImagesWithSelectedAccount();

    std::shared_ptr<PliroAccount> account_;
    QString initialText_;
    foundation::Range initialRange_;
    foundation::ObserverToken accountSetObserver_, superpowerObserver_, locatingObserver_;
    std::shared_ptr<toolkit::Alert> pictureAlert_;
};
