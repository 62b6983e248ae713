#pragma once

// Finds the media address of a video page: the page opens in an off-screen
// web page posing as a mobile browser, and a script of ours (resource
// "fetcher.js") is evaluated every 0.5 s until it answers an absolute http(s)
// address; with none after 10 s the fetch fails. Each closure runs at most
// once, on the main thread, and never both. Running fetchers are kept alive by
// a list of live fetchers, not by their creator. Main thread only.

#include "Object.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace foundation {
class Timer;
}
namespace webpage {
class WebPage;
}

class PMVideoURLFetcher : public foundation::Object {
public:
    using Success = std::function<void(const QString &videoURL)>;
    using Failure = std::function<void()>;

    static const QString kUserAgent;
    static constexpr double kPollInterval = 0.5;
    static constexpr double kTimeout = 10.0;

    static std::shared_ptr<PMVideoURLFetcher> fetchVideoURLWithURL(const QString &url, Success success,
                                                                   Failure failure);
    static void cancelFetchWithFetcher(const std::shared_ptr<PMVideoURLFetcher> &fetcher);
    static std::vector<std::shared_ptr<PMVideoURLFetcher>> liveFetchers();

    // The navigation rule of the off-screen page: the scheme exactly "http" or
    // "https", or the whole address "about:blank".
    static bool navigationAllowed(const QString &url);
    // Only an absolute http(s) address with a host counts as an answer.
    static bool isMediaAddress(const QString &text);
    static const QString kScriptPath;

    // The script is read from `scriptPath` at each start (an empty path: no script).
    explicit PMVideoURLFetcher(QString scriptPath = kScriptPath) : scriptPath_(std::move(scriptPath)) {}
    ~PMVideoURLFetcher() override;

    void startFetch();
    void cancelFetch();
    void extractVideoURL();

    const QString &webURL() const { return webURL_; }
    void setWebURL(const QString &url) { webURL_ = url; }
    void setSuccessBlock(Success s) { successBlock_ = std::move(s); }
    void setFailureBlock(Failure f) { failureBlock_ = std::move(f); }
    double fetchStartTime() const { return fetchStartTime_; }
    const QString &fetcherJS() const { return fetcherJS_; }
    // The page, made on first use.
    std::shared_ptr<webpage::WebPage> webView();

private:
    void successWithResult(const QString &result);
    void failedWithError();
    void stopTimer();
    void leaveList();

    std::shared_ptr<webpage::WebPage> webView_;
    std::shared_ptr<foundation::Timer> fetchTimer_;
    double fetchStartTime_ = 0;
    QString webURL_;
    QString scriptPath_;
    QString fetcherJS_;
    Success successBlock_;
    Failure failureBlock_;
    bool evaluating_ = false;
    bool finished_ = false;
};
