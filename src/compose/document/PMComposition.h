#pragma once

// The document of one compose window: what is being written (a status, a
// comment or reply, a repost or a direct message), its targets, pictures,
// location and send state. Never written to disk. The shared document
// controller owns it from the moment a creator adds it until it closes; it owns
// its window controller. Main thread only.

#include "Document.h"
#include "NotificationCenter.h"
#include "PliroCallback.h"
#include "PliroComposition.h"

#include <functional>

class PliroAccount;
class PliroBaseStatus;
class PliroUploadImage;
class PliroUser;
class KQComposeWindowController;

namespace toolkit {
class Alert;
}

extern const QString PMCompositionDidFinishLocatingNotification; // object: the composition

class PMComposition : public toolkit::Document, public PliroComposition {
public:
    PMComposition() = default;
    ~PMComposition() override;
    static std::shared_ptr<PMComposition> create() { return std::make_shared<PMComposition>(); }
    // Registers compositions as the document controller's untitled documents.
    static void registerAsDefaultDocumentClass();

    QString className() const override { return QStringLiteral("PMComposition"); }

    // --- the document ---------------------------------------------------------------
    void makeWindowControllers() override;
    // The last window controller.
    std::shared_ptr<KQComposeWindowController> controller() const;
    static bool autosavesInPlace() { return false; }
    bool isDocumentEdited() const override { return dirty_; }
    bool isDirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }
    // The discard check: YES at once when clean or sending; otherwise a sheet on the
    // controller's window asks, and YES means "Discard".
    void canClose(std::function<void(bool shouldClose)> done) override;
    // The sheet of a running discard check (tests answer it).
    std::shared_ptr<toolkit::Alert> discardAlert() const { return discardAlert_; }
    void dismissSheetDidEnd(int returnCode);

    // --- sending --------------------------------------------------------------------
    void sendFromAccount(const std::shared_ptr<PliroAccount> &account);
    void didSend(const foundation::ObjectRef &result) override;
    void errorSending() override;
    bool isSending() const { return isSending_; }
    bool didBeginSend() const { return didBeginSend_; }
    bool hadFailedSend() const { return hadFailedSend_; }
    PliroCallbackRef didSendCallback() const { return didSendCallback_; }
    void setDidSendCallback(PliroCallbackRef callback) { didSendCallback_ = std::move(callback); }

    // --- derived values (read live) -------------------------------------------------
    bool isDirectMessage() const override { return bool(directMessageUser_); }
    bool canPostImage() const override {
        return !retweetingStatus_ && !replyToStatus_ && !directMessageUser_;
    }
    bool requiresUserInput() const override { return !retweetingStatus_; }
    int64_t characterLimit() const override { return isDirectMessage() ? 300 : 140; }
    int64_t uploadImageCountLimit() const override { return isDirectMessage() ? 0 : 9; }
    bool hasLocation() const { return latitude_ != 0 || longitude_ != 0; }

    // --- fields -----------------------------------------------------------------------
    int64_t type() const override { return type_; }
    void setType(int64_t type) override { type_ = type; }
    QString text() const override { return text_; }
    void setText(const QString &text) override { text_ = text; }
    std::shared_ptr<PliroUser> replyToUser() const override { return replyToUser_; }
    void setReplyToUser(const std::shared_ptr<PliroUser> &user) override { replyToUser_ = user; }
    std::shared_ptr<PliroUser> directMessageUser() const override { return directMessageUser_; }
    void setDirectMessageUser(const std::shared_ptr<PliroUser> &user) override { directMessageUser_ = user; }
    std::shared_ptr<PliroBaseStatus> retweetingStatus() const override { return retweetingStatus_; }
    void setRetweetingStatus(const std::shared_ptr<PliroBaseStatus> &s) override { retweetingStatus_ = s; }
    std::shared_ptr<PliroBaseStatus> replyToStatus() const override { return replyToStatus_; }
    void setReplyToStatus(const std::shared_ptr<PliroBaseStatus> &s) override { replyToStatus_ = s; }
    double latitude() const override { return latitude_; }
    void setLatitude(double v) override { latitude_ = v; }
    double longitude() const override { return longitude_; }
    void setLongitude(double v) override { longitude_ = v; }
    bool isDraft() const { return isDraft_; }
    void setIsDraft(bool d) { isDraft_ = d; }
    int32_t urlLength() const { return urlLength_; }
    void setUrlLength(int32_t l) { urlLength_ = l; }

    // --- pictures ---------------------------------------------------------------------
    const std::vector<std::shared_ptr<PliroUploadImage>> &images() const { return images_; }
    std::vector<std::shared_ptr<PliroUploadImage>> uploadImages() const override { return images_; }
    // Stores only (the interface's own list; nothing reads it).
    void setUploadImages(const std::vector<std::shared_ptr<PliroUploadImage>> &images) override {
        storedUploadImages_ = images;
    }
    void addUploadImage(const std::shared_ptr<PliroUploadImage> &image);
    void removeUploadImage(const std::shared_ptr<PliroUploadImage> &image);
    // A picture not in the list changes nothing.
    void moveUploadImage(const std::shared_ptr<PliroUploadImage> &image, size_t index);

    // --- location ---------------------------------------------------------------------
    bool isLocating() const { return isWaitingForLocation_; }
    void refreshLocation();
    void stopRefreshLocation();
    void removeLocation();
    void doneRefreshingLocation();

private:
    bool didBeginSend_ = false;
    bool isSending_ = false;
    bool isWaitingForLocation_ = false;
    bool hadFailedSend_ = false;
    bool dirty_ = false;
    bool isDraft_ = false;
    int32_t urlLength_ = 0;
    std::vector<std::shared_ptr<PliroUploadImage>> storedUploadImages_;
    QString text_;
    std::shared_ptr<PliroUser> replyToUser_;
    std::shared_ptr<PliroUser> directMessageUser_;
    std::shared_ptr<PliroBaseStatus> retweetingStatus_;
    std::shared_ptr<PliroBaseStatus> replyToStatus_;
    int64_t type_ = 0;
    PliroCallbackRef didSendCallback_;
    double latitude_ = 0;
    double longitude_ = 0;
    std::vector<std::shared_ptr<PliroUploadImage>> images_;

    foundation::ObserverToken foundObserver_, failedObserver_;
    std::shared_ptr<toolkit::Alert> discardAlert_;
    std::function<void(bool)> discardDone_;
};
