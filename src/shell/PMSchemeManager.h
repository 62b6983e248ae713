#pragma once

// Hands every URL of the program's scheme (other than the end of a browser
// sign-in) to the handler registered for its host. URLs wait until the main
// window is first shown (activate), then go out at once. Main thread only.

#include "Object.h"

#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class PMSchemeManager : public foundation::Object {
public:
    // The query as texts, unchanged: no "+" replacement, no percent-decoding.
    using Query = QMap<QString, QString>;
    using Handler = std::function<void(const QUrl &url, const Query &query)>;

    static const QString kScheme; // "pliromac"

    static PMSchemeManager &sharedManager();
    // Tests: forgets handlers, waiting URLs and the activation.
    static void resetSharedForTests();

    QString className() const override { return QStringLiteral("PMSchemeManager"); }

    // A null handler removes the host; an empty host is ignored.
    void registerURI(const QString &host, Handler handler);
    // Dispatches the waiting URLs once, in arrival order; later URLs go out at once.
    void activate();
    bool isActivated() const { return activated_; }
    // Queues the URL before activation; afterwards calls its host's handler.
    // URLs of other schemes are dropped.
    void processURL(const QUrl &url);
    const std::vector<QUrl> &pendingURLs() const { return pendingURLs_; }

    // key=value parts split at "&"; parts without "=" skipped; the value ends at
    // a second "="; a later key replaces an earlier one.
    static Query queryDictionary(const QString &query);

private:
    PMSchemeManager() = default;

    std::vector<QUrl> pendingURLs_;
    QMap<QString, Handler> registeredURIs_;
    bool activated_ = false;
};
