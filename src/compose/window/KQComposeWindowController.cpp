#include "KQComposeWindowController.h"

#include "Alert.h"
#include "Dispatch.h"
#include "DocumentController.h"
#include "KQComposeWindow.h"
#include "LocalizedStrings.h"
#include "PMComposition.h"
#include "PUIApplicationDelegate.h"
#include "Pliro.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroBaseStatus.h"
#include "PliroComment.h"
#include "PliroStatus.h"
#include "PliroUploadImage.h"
#include "PliroUser.h"

#include <QFileDialog>

using foundation::Rect;

std::shared_ptr<KQComposeWindowController> KQComposeWindowController::create() {
    std::shared_ptr<KQComposeWindowController> c(new KQComposeWindowController());
    c->init();
    return c;
}

void KQComposeWindowController::init() {
    const auto size = defaultWindowSize();
    auto window = KQComposeWindow::create(Rect(0, 0, size.width, size.height));
    auto self = std::static_pointer_cast<KQComposeWindowController>(shared_from_this());
    window->setController(self);
    setWindow(window);
    // A sheet that names its rectangle hangs from it (the discard question sits
    // just above the bottom bar).
    window->setSheetPositioner([](toolkit::Window &, toolkit::Window &sheet, const Rect &proposed) {
        if (auto r = sheet.attachmentAs<foundation::Box<Rect>>(toolkit::kWindowSheetPositionRect))
            return r->value();
        return proposed;
    });
    std::weak_ptr<KQComposeWindowController> weak = self;
    auto &center = foundation::NotificationCenter::defaultCenter();
    accountSetObserver_ = center.addObserver(PliroAccountSetDidChangeNotification, nullptr,
                                             [weak](const foundation::Notification &) {
                                                 if (auto s = weak.lock()) s->accountChanged();
                                             });
    superpowerObserver_ = center.addObserver(PliroAccountSuperpowerAuthorizeStateChangedNotification, nullptr,
                                             [weak](const foundation::Notification &) {
                                                 if (auto s = weak.lock())
                                                     s->uploadImagesWithSelectedAccount();
                                             });
}

KQComposeWindowController::~KQComposeWindowController() = default;

std::shared_ptr<PMComposition>
KQComposeWindowController::composeWithType(int64_t type, const QString &initialContent,
                                           const std::shared_ptr<PliroAccount> &account,
                                           foundation::Point origin) {
    auto &documents = toolkit::DocumentController::sharedDocumentController();
    std::shared_ptr<PMComposition> composition;
    if (type != 3 && documents.hasDefaultDocumentFactory()) {
        composition =
            std::dynamic_pointer_cast<PMComposition>(documents.openUntitledDocumentAndDisplay(true));
        if (composition) composition->setType(type);
    }
    if (!composition) {
        composition = PMComposition::create();
        composition->setType(type);
        documents.addDocument(composition);
        composition->makeWindowControllers();
        composition->showWindows();
    }
    auto controller = composition->controller();
    if (!controller) return composition;
    controller->setAccount(account);
    if (auto window = controller->composeWindow()) {
        window->compositionDidChange(composition);
        window->setFrameOrigin(origin);
    }
    if (!initialContent.isEmpty())
        controller->setInitialText(initialContent, foundation::Range(initialContent.size(), 0));
    return composition;
}

std::shared_ptr<KQComposeWindow> KQComposeWindowController::composeWindow() const {
    return std::dynamic_pointer_cast<KQComposeWindow>(window());
}

std::shared_ptr<PMComposition> KQComposeWindowController::composition() const {
    return std::dynamic_pointer_cast<PMComposition>(document());
}

void KQComposeWindowController::setAccount(const std::shared_ptr<PliroAccount> &account) {
    account_ = account;
    accountChanged();
}

void KQComposeWindowController::accountChanged() {
    const auto &accounts = Pliro::sharedPliro()->accounts();
    int64_t index = 0;
    for (size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i] == account_) index = int64_t(i);
    if (auto w = composeWindow()) w->setSelectedAccountIndex(index);
    uploadImagesWithSelectedAccount();
}

void KQComposeWindowController::uploadImagesWithSelectedAccount() {
    auto c = composition();
    if (!c) return;
    const auto account = selectedAccount();
    for (const auto &image : c->images())
        image->beginImageUploadWithAccount(account);
}

std::shared_ptr<PliroAccount> KQComposeWindowController::selectedAccount() const {
    const auto pliro = Pliro::sharedPliro();
    const auto &accounts = pliro->accounts();
    const auto w = composeWindow();
    const int64_t index = w ? w->selectedAccountIndex() : -1;
    if (index >= 0 && index < int64_t(accounts.size())) return accounts[size_t(index)];
    return pliro->defaultAccount();
}

void KQComposeWindowController::selectNextAccount() {
    const auto n = int64_t(Pliro::sharedPliro()->accounts().size());
    auto w = composeWindow();
    if (n == 0 || !w) return;
    w->setSelectedAccountIndex((w->selectedAccountIndex() + 1) % n);
}

void KQComposeWindowController::selectPreviousAccount() {
    const auto n = int64_t(Pliro::sharedPliro()->accounts().size());
    auto w = composeWindow();
    if (n == 0 || !w) return;
    w->setSelectedAccountIndex(((n + w->selectedAccountIndex() - 1) % n + n) % n);
}

void KQComposeWindowController::setInitialText(const QString &text, foundation::Range range) {
    if (auto w = composeWindow()) w->setText(text, range);
}

void KQComposeWindowController::setInitialText(const QString &text) {
    if (!text.isNull()) setInitialText(text, initialRange_);
}

QString KQComposeWindowController::textToPost() const {
    auto w = composeWindow();
    QString text = w ? w->textToPost() : QString();
    qsizetype from = 0, to = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && blank(text[from]))
        ++from;
    while (to > from && blank(text[to - 1]))
        --to;
    text = text.mid(from, to - from);
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

bool KQComposeWindowController::canSendImage() const {
    auto c = composition();
    return c && c->canPostImage();
}

bool KQComposeWindowController::addImageDataToUpload(const QByteArray &data) {
    auto c = composition();
    auto w = composeWindow();
    if (!c || !w || c->directMessageUser()) return false;
    if (int64_t(c->images().size()) >= c->uploadImageCountLimit()) {
        pictureAlert_ = toolkit::Alert::create(
            foundation::localized("Can not add more images"), foundation::localized("OK"), QString(),
            foundation::localized("You can only upload no more than %ld images")
                .replace(QStringLiteral("%ld"), QString::number(c->uploadImageCountLimit())));
        pictureAlert_->beginSheetModalForWindow(w, std::nullopt, {});
        return false;
    }
    const auto account = selectedAccount();
    if (account && !account->superpowerAuthorized() && !c->images().empty()) {
        pictureAlert_ = toolkit::Alert::create(
            foundation::localized("Superpower Authorize Required"),
            foundation::localized("Authorize Superpower"), foundation::localized("Cancel"),
            foundation::localized(
                "You need authorize superpower to upload more images, would you like to authorize now?"));
        std::weak_ptr<PliroAccount> weakAccount = account;
        pictureAlert_->beginSheetModalForWindow(w, std::nullopt, [weakAccount](int code) {
            auto a = weakAccount.lock();
            if (code != toolkit::Alert::DefaultReturn || !a) return;
            if (auto *d = PUIApplicationDelegate::currentDelegate())
                d->startSuperpowerAuthorizationForAccount(a);
        });
        return false;
    }
    c->setDirty(true);
    if (auto image = PliroUploadImage::imageWithImageData(data)) {
        c->addUploadImage(image);
        w->addImage(image);
        image->beginImageUploadWithAccount(account);
    }
    return true;
}

void KQComposeWindowController::textViewDidReceiveDragedImageDatas(KQComposeTextView &,
                                                                   const QList<QByteArray> &datas) {
    for (const QByteArray &data : datas)
        if (!addImageDataToUpload(data)) break;
}

void KQComposeWindowController::setDocument(const std::shared_ptr<toolkit::Document> &document) {
    toolkit::WindowController::setDocument(document);
    auto c = std::dynamic_pointer_cast<PMComposition>(document);
    if (!c) return;
    initialRange_ = foundation::Range(initialText_.size(), 0);
    setInitialText(c->text());
    auto w = composeWindow();
    if (w) w->compositionDidChange(c);
    if (auto comment = std::dynamic_pointer_cast<PliroComment>(c->replyToStatus())) {
        const auto author = comment->user();
        const QString prefix = QStringLiteral("回复@%1:").arg(author ? author->screenName() : QString());
        setInitialText(prefix, foundation::Range(prefix.size(), 0));
    }
}

void KQComposeWindowController::showWindow() {
    toolkit::WindowController::showWindow();
    std::weak_ptr<KQComposeWindowController> weak =
        std::static_pointer_cast<KQComposeWindowController>(shared_from_this());
    foundation::dispatch::mainAsync([weak] {
        if (auto self = weak.lock())
            if (auto w = self->composeWindow()) w->windowDidFinishDisplaying();
    });
}

void KQComposeWindowController::close() {
    if (auto w = composeWindow()) w->dissociateNipple();
    toolkit::WindowController::close();
}

void KQComposeWindowController::performClose() {
    auto c = composition();
    if (!c) {
        close();
        return;
    }
    if (c->isLocating()) {
        locatingObserver_.reset();
        c->stopRefreshLocation();
    }
    if (!c->isDirty()) {
        close();
        return;
    }
    std::weak_ptr<KQComposeWindowController> weak =
        std::static_pointer_cast<KQComposeWindowController>(shared_from_this());
    c->canClose([weak](bool shouldClose) {
        if (auto self = weak.lock(); self && shouldClose) self->close();
    });
}

void KQComposeWindowController::textDidChange() {
    if (auto c = composition()) c->setDirty(true);
}

void KQComposeWindowController::locationButtonPressed() {
    auto c = composition();
    auto w = composeWindow();
    if (!c) return;
    if (c->isLocating()) {
        locatingObserver_.reset();
        c->stopRefreshLocation();
    } else if (c->hasLocation()) {
        c->removeLocation();
    } else {
        std::weak_ptr<KQComposeWindow> weakWindow = w;
        locatingObserver_ = foundation::NotificationCenter::defaultCenter().addObserver(
            PMCompositionDidFinishLocatingNotification, c, [weakWindow](const foundation::Notification &) {
                if (auto win = weakWindow.lock()) win->updatePOIButton();
            });
        c->refreshLocation();
    }
    if (w) w->updatePOIButton();
}

void KQComposeWindowController::alsoReplyButtonPressed() {
    auto c = composition();
    if (!c || (!c->retweetingStatus() && !c->replyToStatus())) return;
    std::shared_ptr<PliroBaseStatus> target = c->replyToStatus();
    if (auto comment = std::dynamic_pointer_cast<PliroComment>(target)) target = comment->replyToStatus();
    if (c->type() == 1) {
        c->setRetweetingStatus(c->retweetingStatus() == target ? nullptr : target);
    } else if (c->type() == 2) {
        if (c->retweetingStatus() == target)
            c->setReplyToStatus(nullptr);
        else
            c->setReplyToStatus(c->retweetingStatus());
    }
    if (auto w = composeWindow()) w->updateAlsoReplyButton();
}

// --- creators (being filled) ----------------------------------------------------------------

std::shared_ptr<KQComposeWindowController>
KQComposeWindowController::openComposition(const std::shared_ptr<PMComposition> &composition,
                                           const std::shared_ptr<PliroAccount> &account) {
    if (!composition) return nullptr;
    toolkit::DocumentController::sharedDocumentController().addDocument(composition);
    composition->makeWindowControllers();
    composition->showWindows();
    auto controller = composition->controller();
    if (controller) controller->setAccount(account);
    return controller;
}

std::shared_ptr<PMComposition>
KQComposeWindowController::replyToStatus(const std::shared_ptr<PliroBaseStatus> &,
                                         const std::shared_ptr<PliroAccount> &, foundation::Point, int64_t) {
    return nullptr;
}

std::shared_ptr<PMComposition>
KQComposeWindowController::repostStatus(const std::shared_ptr<PliroBaseStatus> &,
                                        const std::shared_ptr<PliroAccount> &, foundation::Point, int64_t) {
    return nullptr;
}

std::shared_ptr<PMComposition>
KQComposeWindowController::sendMessageToUser(const std::shared_ptr<PliroUser> &,
                                             const std::shared_ptr<PliroAccount> &, foundation::Point,
                                             std::optional<int64_t>) {
    return nullptr;
}

std::shared_ptr<PMComposition>
KQComposeWindowController::sendMessageToUser(const std::shared_ptr<toolkit::View> &,
                                             const std::shared_ptr<PliroUser> &,
                                             const std::shared_ptr<PliroAccount> &) {
    return nullptr;
}

std::shared_ptr<KQComposeWindowController>
KQComposeWindowController::sendCompositionSilently(const std::shared_ptr<PMComposition> &,
                                                   const std::shared_ptr<PliroAccount> &) {
    return nullptr;
}

void KQComposeWindowController::placeWindowAtTopLeft(foundation::Point) {}
void KQComposeWindowController::showNippleWithDirection(int64_t) {}
bool KQComposeWindowController::canPost() const {
    return false;
}
void KQComposeWindowController::post() {}
void KQComposeWindowController::postSliently() {}
void KQComposeWindowController::compositionSent(const foundation::ObjectRef &,
                                                const foundation::ObjectRef &) {}
void KQComposeWindowController::selectLocalImage() {}
bool KQComposeWindowController::respondsToAction(const QString &) const {
    return false;
}
void KQComposeWindowController::performAction(const QString &, QAction *) {}
bool KQComposeWindowController::validateMenuItem(QAction &) const {
    return false;
}
bool KQComposeWindowController::validateAction(const QString &) const {
    return false;
}
QFileDialog *KQComposeWindowController::openPanel() const {
    return openPanel_;
}
