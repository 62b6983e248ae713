#pragma once

// The one place that hands links to the browser: links from status text, a
// status's source, the viewers, and the addresses of the service's own pages.
// Only web links (http and https) are ever opened. Main thread only.

#include <QString>

#include <cstdint>
#include <memory>

class PliroBaseStatus;

class KQEventHandler {
public:
    KQEventHandler() = delete;

    // Opens the link in the browser. The text is parsed tolerantly: blanks,
    // control characters, a stray "%" and non-ASCII letters are escaped as
    // UTF-8, legal characters and existing escapes are kept. Anything that is
    // not an http or https link with a host opens nothing and is logged by its
    // scheme only.
    static void openURL(const QString &text);
    // The desktop gives no way to keep the browser behind the program, so a
    // background opening brings the browser forward like any other.
    static void openURL(const QString &text, bool inBackground);
    // The user default "open-links-in-background" (false when absent).
    static bool openLinkInBackground();

    static void openHomePage();
    static void openSearchPage();
    static void openMessagePage();
    static void openUserPageForUserID(uint64_t userID);
    static void openFollowserPageForUserID(uint64_t userID);
    static void openFollowingPageForUserID(uint64_t userID);
    // The status's page under its author; nothing for a null status or one without an author.
    static void openStatusPageForStatus(const std::shared_ptr<PliroBaseStatus> &status);
    // The topic's search page; the topic is one escaped path segment.
    static void openHashTag(const QString &topic);

    static QString midFromId(uint64_t statusID);
    static QString base62FromDouble(double value);
};
