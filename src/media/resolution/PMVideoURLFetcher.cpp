/*
 * Loads a web page, runs a script in it at each tick of a timer and takes the first result that is
 * a full http or https address. Other results are ignored and polling goes on until kTimeout. A
 * fetch ends once, by success, failure or cancel: each sets finished_ first, and later polls or
 * script answers stop at that flag. The live list owns a running fetcher, while the timer and the
 * script callback hold weak pointers.
 */
#include "PMVideoURLFetcher.h"

#include "Clock.h"
#include "Dispatch.h"
#include "Timer.h"
#include "WebPage.h"

#include <QFile>
#include <QUrl>

#include <algorithm>

const QString PMVideoURLFetcher::kUserAgent =
    QStringLiteral("Mozilla/5.0 (iPhone; CPU iPhone OS 7_0 like Mac OS X) AppleWebKit/537.51.1 (KHTML, like "
                   "Gecko) Version/7.0 Mobile/11A465 Safari/9537.53");
const QString PMVideoURLFetcher::kScriptPath = QStringLiteral(":/fetcher.js");

namespace {

std::vector<std::shared_ptr<PMVideoURLFetcher>> &live() {
    static auto &list = *new std::vector<std::shared_ptr<PMVideoURLFetcher>>();
    return list;
}

// An unreadable script gives an empty string, with which extractVideoURL() only waits for the
// timeout.
QString readScript(const QString &path) {
    if (path.isEmpty()) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

std::shared_ptr<PMVideoURLFetcher> PMVideoURLFetcher::fetchVideoURLWithURL(const QString &url,
                                                                           Success success, Failure failure) {
    auto f = std::make_shared<PMVideoURLFetcher>();
    f->setWebURL(url);
    f->setSuccessBlock(std::move(success));
    f->setFailureBlock(std::move(failure));
    // The blocks must be set by now: an empty address fails inside this call, so the failure block
    // can run before the caller has the returned pointer.
    f->startFetch();
    return f;
}

void PMVideoURLFetcher::cancelFetchWithFetcher(const std::shared_ptr<PMVideoURLFetcher> &fetcher) {
    if (fetcher) fetcher->cancelFetch();
}

std::vector<std::shared_ptr<PMVideoURLFetcher>> PMVideoURLFetcher::liveFetchers() {
    return live();
}

// about:blank is let through because the fetcher loads it to empty the page. The scheme is
// compared with case, so "HTTP:" is refused, as are "tel:5" and text without a colon.
bool PMVideoURLFetcher::navigationAllowed(const QString &url) {
    if (url == QLatin1String("about:blank")) return true;
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0) return false;
    const QStringView scheme = QStringView(url).left(colon);
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool PMVideoURLFetcher::isMediaAddress(const QString &text) {
    const QUrl u(text, QUrl::StrictMode);
    // The script may return any text. A relative path such as "/clip.mp4" or an address without a
    // host is turned down.
    if (!u.isValid() || u.isRelative() || u.host().isEmpty()) return false;
    return u.scheme() == QLatin1String("http") || u.scheme() == QLatin1String("https");
}

// webView() gives out shared pointers, so the page can outlive the fetcher; it is emptied and
// stopped here.
PMVideoURLFetcher::~PMVideoURLFetcher() {
    if (fetchTimer_) fetchTimer_->invalidate();
    if (webView_) {
        webView_->blank();
        webView_->setNavigationDecider({});
        webView_->stop();
    }
}

std::shared_ptr<webpage::WebPage> PMVideoURLFetcher::webView() {
    if (!webView_) {
        webView_ = webpage::WebPage::create(kUserAgent);
        // Set before the first load so that it applies to that one too. It captures nothing, so
        // the page holds no reference to the fetcher.
        webView_->setNavigationDecider(
            [](const QString &url, bool) { return PMVideoURLFetcher::navigationAllowed(url); });
    }
    return webView_;
}

// The fetcher must already be owned by a shared_ptr, since both the failing and the normal path
// call shared_from_this().
void PMVideoURLFetcher::startFetch() {
    if (webURL_.isEmpty()) {
        failedWithError();
        return;
    }
    live().push_back(std::static_pointer_cast<PMVideoURLFetcher>(shared_from_this()));
    // Taken before the load, so loading time counts towards the timeout.
    fetchStartTime_ = foundation::Clock::current().now();
    webView()->load(webURL_);
    fetcherJS_ = readScript(scriptPath_);
    std::weak_ptr<PMVideoURLFetcher> weak = std::static_pointer_cast<PMVideoURLFetcher>(shared_from_this());
    // A strong pointer here would form a cycle, as the fetcher owns the timer.
    fetchTimer_ = foundation::Timer::scheduled(kPollInterval, true, [weak](foundation::Timer &) {
        if (auto self = weak.lock()) self->extractVideoURL();
    });
}

void PMVideoURLFetcher::extractVideoURL() {
    if (finished_) return;
    // Checked before the script and the running evaluation, so an empty script or an evaluation
    // that gets no answer still ends in failure. The end comes at the first poll past the limit.
    if (foundation::Clock::current().now() - fetchStartTime_ > kTimeout) {
        failedWithError();
        return;
    }
    if (fetcherJS_.isEmpty()) return;
    // One evaluation at a time; a poll while one runs waits for the next.
    if (evaluating_) return;
    evaluating_ = true;
    std::weak_ptr<PMVideoURLFetcher> weak = std::static_pointer_cast<PMVideoURLFetcher>(shared_from_this());
    webView()->evaluate(fetcherJS_, [weak](const QString &result) {
        auto self = weak.lock();
        if (!self) return;
        // Cleared before the result is judged, so that after an unusable one the next poll can try
        // again.
        self->evaluating_ = false;
        if (self->finished_) return;
        if (isMediaAddress(result)) self->successWithResult(result);
    });
}

void PMVideoURLFetcher::stopTimer() {
    if (fetchTimer_) fetchTimer_->invalidate();
    fetchTimer_.reset();
}

void PMVideoURLFetcher::successWithResult(const QString &result) {
    if (finished_) return;
    finished_ = true;
    // Keeps the fetcher alive to the end of the method, whatever the block releases.
    auto keep = std::static_pointer_cast<PMVideoURLFetcher>(shared_from_this());
    if (webView_) {
        webView_->stop();
        webView_->blank();
    }
    stopTimer();
    // The block is moved out and both members are cleared before the call, so what they captured
    // is let go even if someone keeps the fetcher.
    auto success = std::move(successBlock_);
    successBlock_ = {};
    failureBlock_ = {};
    if (success) success(result);
    std::weak_ptr<PMVideoURLFetcher> weak = keep;
    // After success the fetcher stays in the list until a later turn; failure and cancel remove it
    // at once. The weak pointer is enough because the list still owns it.
    foundation::dispatch::mainAsync([weak] {
        if (auto self = weak.lock()) self->leaveList();
    });
}

void PMVideoURLFetcher::failedWithError() {
    if (finished_) return;
    finished_ = true;
    auto keep = std::static_pointer_cast<PMVideoURLFetcher>(shared_from_this());
    if (webView_) webView_->stop();
    stopTimer();
    auto failure = std::move(failureBlock_);
    successBlock_ = {};
    failureBlock_ = {};
    if (failure) failure();
    leaveList();
}

// Ends the fetch without calling either block.
void PMVideoURLFetcher::cancelFetch() {
    if (finished_) return;
    finished_ = true;
    auto keep = std::static_pointer_cast<PMVideoURLFetcher>(shared_from_this());
    if (webView_) webView_->stop();
    stopTimer();
    successBlock_ = {};
    failureBlock_ = {};
    leaveList();
}

// Erasing can drop the last reference, so callers hold their own while this runs. A fetcher that
// failed on an empty address was not listed, and nothing is erased.
void PMVideoURLFetcher::leaveList() {
    auto &list = live();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto &f) { return f.get() == this; }),
               list.end());
}
