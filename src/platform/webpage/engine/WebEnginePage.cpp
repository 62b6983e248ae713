/*
 * Runs an off-screen QtWebEngine page that is refused nearly everything a browser page could ask
 * for. The create function makes the object and then sets up a profile and a Qt page on it, with
 * the same restrictions on both. A navigation goes from the Qt page through a weak pointer to its
 * owner and on to the decider, while scripts go the other way and answer with a text. The
 * destructor hands both Qt objects to the event loop, the page before its profile. The exported C
 * function at the end gives such a page to whoever opened the library.
 */
#include "WebEnginePage.h"

#include "Log.h"

#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>

#include <QUrl>

#include <atomic>

namespace webpage {

namespace {

// Shared by the pages of the whole process and not reset here, so a test should compare the values
// before and after.
std::atomic<int> gCancelledDownloads{0};
std::atomic<int> gRefusedWindows{0};

class LockedPage : public QWebEnginePage {
public:
    // The owner is held weakly: the Qt page is deleted by its owner's destructor, so a strong
    // pointer here would keep both alive for good.
    LockedPage(QWebEngineProfile *profile, std::weak_ptr<WebEnginePage> owner)
        : QWebEnginePage(profile), owner_(std::move(owner)) {}

protected:
    // Refuses once the owner is gone, and also while no decider is set, as decideNavigation then
    // answers false. The decider gets the address percent-encoded, a space as "%20".
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
        auto o = owner_.lock();
        return o && o->acceptNavigation(url.toString(QUrl::FullyEncoded), isMainFrame);
    }
    // A null page tells Qt that no window is made; the request is only counted.
    QWebEnginePage *createWindow(WebWindowType) override {
        ++gRefusedWindows;
        return nullptr;
    }
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override {
        return {};
    }
    void javaScriptAlert(const QUrl &, const QString &) override {}
    // A script sees confirm give false and prompt give null, as if the user had cancelled, and
    // runs on without waiting for anybody.
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int,
                                  const QString &) override {}

private:
    std::weak_ptr<WebEnginePage> owner_;
};

void lockDown(QWebEngineSettings *s) {
    using S = QWebEngineSettings;
    for (auto a :
         {S::LocalContentCanAccessRemoteUrls, S::LocalContentCanAccessFileUrls, S::PluginsEnabled,
          S::WebGLEnabled, S::Accelerated2dCanvasEnabled, S::JavascriptCanAccessClipboard,
          S::JavascriptCanPaste, S::FullScreenSupportEnabled, S::JavascriptCanOpenWindows,
          S::ScreenCaptureEnabled, S::AutoLoadIconsForPage, S::PdfViewerEnabled, S::LocalStorageEnabled,
          S::AllowWindowActivationFromJavaScript, S::AllowGeolocationOnInsecureOrigins,
          S::AllowRunningInsecureContent, S::SpatialNavigationEnabled, S::HyperlinkAuditingEnabled})
        s->setAttribute(a, false);
    // Kept out of the list above because here true is the restricting value.
    s->setAttribute(S::PlaybackRequiresUserGesture, true);
    s->setUnknownUrlSchemePolicy(S::DisallowUnknownUrlSchemes);
}

} // namespace

int WebEnginePage::cancelledDownloads() {
    return gCancelledDownloads.load();
}

int WebEnginePage::refusedWindows() {
    return gRefusedWindows.load();
}

std::shared_ptr<WebEnginePage> WebEnginePage::create(const QString &userAgent) {
    // The pointer must own the object before setUp runs, since setUp calls shared_from_this, which
    // fails inside a constructor.
    std::shared_ptr<WebEnginePage> p(new WebEnginePage);
    p->setUp(userAgent);
    return p;
}

void WebEnginePage::setUp(const QString &userAgent) {
    // No storage name: off the record, nothing written to disk.
    profile_ = new QWebEngineProfile();
    profile_->setHttpUserAgent(userAgent);
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setSpellCheckEnabled(false);
    lockDown(profile_->settings());
    QObject::connect(profile_, &QWebEngineProfile::downloadRequested, profile_,
                     [](QWebEngineDownloadRequest *download) {
                         ++gCancelledDownloads;
                         download->cancel();
                     });

    auto *page = new LockedPage(profile_, std::static_pointer_cast<WebEnginePage>(shared_from_this()));
    page_ = page;
    // Values set on the page win over those of its profile, so both get the same treatment.
    lockDown(page->settings());
    page->setAudioMuted(true);
    // The page is also the context object of its connections: they end with it, and the captured
    // pointer cannot outlive it.
    QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                     [page](const QUrl &origin, QWebEnginePage::Feature feature) {
                         page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                     });
    QObject::connect(page, &QWebEnginePage::certificateError, page,
                     [](const QWebEngineCertificateError &error) {
                         // The signal gives a const error and rejecting is not const; the copy
                         // refers to the same pending decision.
                         auto e = error;
                         e.rejectCertificate();
                     });
    QObject::connect(page, &QWebEnginePage::fullScreenRequested, page,
                     [](QWebEngineFullScreenRequest request) { request.reject(); });
    QObject::connect(page, &QWebEnginePage::registerProtocolHandlerRequested, page,
                     [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    QObject::connect(page, &QWebEnginePage::fileSystemAccessRequested, page,
                     [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    QObject::connect(page, &QWebEnginePage::quotaRequested, page,
                     [](QWebEngineQuotaRequest request) { request.reject(); });
}

WebEnginePage::~WebEnginePage() {
    // Later, as this may run inside one of the page's own callbacks; the
    // profile follows its page.
    if (page_) {
        page_->triggerAction(QWebEnginePage::Stop);
        // A profile must outlive its pages, so its deletion is only asked for when the page has
        // really been destroyed.
        if (profile_) QObject::connect(page_, &QObject::destroyed, profile_, &QObject::deleteLater);
        page_->deleteLater();
    } else if (profile_) {
        profile_->deleteLater();
    }
}

void WebEnginePage::load(const QString &url) {
    if (page_) page_->load(QUrl(url));
}

void WebEnginePage::stop() {
    if (page_) page_->triggerAction(QWebEnginePage::Stop);
}

void WebEnginePage::blank() {
    if (page_) page_->load(QUrl(QStringLiteral("about:blank")));
}

void WebEnginePage::evaluate(const QString &script, Answer answer) {
    // With the Qt page gone the answer is dropped, not called with "".
    if (!page_) return;
    std::weak_ptr<WebEnginePage> weak = std::static_pointer_cast<WebEnginePage>(shared_from_this());
    // Only a string result is passed on: a script ending in "5" as text answers "5", one ending in
    // the number 5 answers "". Objects must be turned into text by the script itself.
    page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                         [weak, answer = std::move(answer)](const QVariant &result) {
                             if (weak.expired()) return;
                             answer(result.typeId() == QMetaType::QString ? result.toString() : QString());
                         });
}

} // namespace webpage

// The entry point WebPage::create looks up when it opens this library.
extern "C" Q_DECL_EXPORT void pliroCreateWebEnginePage(const QString &userAgent,
                                                       std::shared_ptr<webpage::WebPage> &page) {
    // The caller keeps the only strong pointer; WebPage::create uses its fallback page when this
    // one stays null.
    page = webpage::WebEnginePage::create(userAgent);
}
