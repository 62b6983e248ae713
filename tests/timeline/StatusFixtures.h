/*
 * Builds the model objects that the row tests show, with fixed ids and texts so that results
 * repeat. status() is the base: it makes a writer and pictures, and repost() wraps a second status
 * around an existing one. preferences() resets shared state, so a test calls it before it creates
 * the cells that depend on it.
 */
#pragma once

// Statuses, comments and pictures built in code for the status row tests, and
// a text measure with a renderer of its own.

#include "PMUserPreferences.h"
#include "PUIAttributedTextRenderer.h"
#include "PliroBaseStatus+StatusListAdditions.h"
#include "PliroComment.h"
#include "PliroPicture.h"
#include "PliroStatus.h"
#include "PliroUser.h"

#include <memory>
#include <vector>

namespace statustest {

// The avatar addresses differ by id and point at the local machine, so loading one sends nothing
// over the network.
inline std::shared_ptr<PliroUser> user(const QString &screenName, uint64_t id = 7) {
    auto u = std::make_shared<PliroUser>();
    u->setUserID(id);
    u->setScreenName(screenName);
    u->setProfileImageUrl(QStringLiteral("http://127.0.0.1:1/avatar/50/%1.png").arg(id));
    u->setProfileLargeImageUrl(QStringLiteral("http://127.0.0.1:1/avatar/180/%1.png").arg(id));
    return u;
}

inline std::shared_ptr<PliroPicture> makePicture(const QString &name) {
    auto p = std::make_shared<PliroPicture>();
    p->setThumbnailImage(QStringLiteral("http://127.0.0.1:1/thumbnail/%1.jpg").arg(name));
    return p;
}

// Names run from the prefix plus 0: a count of 3 gives p0, p1 and p2, and a count of 0 gives an
// empty list.
inline std::vector<std::shared_ptr<PliroPicture>> makePictures(int count,
                                                               const QString &prefix = QStringLiteral("p")) {
    std::vector<std::shared_ptr<PliroPicture>> list;
    for (int i = 0; i < count; ++i)
        list.push_back(makePicture(prefix + QString::number(i)));
    return list;
}

inline void setPictures(PliroBaseStatus &s, const std::vector<std::shared_ptr<PliroPicture>> &pics) {
    s.setPics(pics);
    // The single thumbnail has to agree with the list, so it is the first picture's, or an empty
    // string when there are none.
    s.setThumbnailPic(pics.empty() ? QString() : pics.front()->thumbnailImage());
}

inline std::shared_ptr<PliroStatus> status(const QString &text, int pictureCount = 0, uint64_t sid = 1) {
    auto s = std::make_shared<PliroStatus>();
    s->setSid(sid);
    s->setText(text);
    s->setUser(user(QStringLiteral("writer")));
    // The status id goes into the picture names (status 9 gets s9-0, s9-1), so two statuses in one
    // test do not share picture addresses.
    setPictures(*s, makePictures(pictureCount, QStringLiteral("s%1-").arg(sid)));
    return s;
}

// A repost of `quoted`, which is shown inside it.
inline std::shared_ptr<PliroStatus> repost(const QString &text, const std::shared_ptr<PliroStatus> &quoted,
                                           uint64_t sid = 2) {
    auto s = status(text, 0, sid);
    // Changes the caller's own status, which is shared with the repost and not copied.
    quoted->setQuoted(true);
    s->setRetweetedStatus(quoted);
    s->setTreatRetweetedStatusAsQuoted(true);
    return s;
}

inline std::shared_ptr<PliroComment> comment(const QString &text, bool withReplyTo, uint64_t sid = 3) {
    auto c = std::make_shared<PliroComment>();
    c->setSid(sid);
    c->setText(text);
    c->setUser(user(QStringLiteral("commenter"), 8));
    if (withReplyTo) {
        auto earlier = std::make_shared<PliroComment>();
        // Offset by 100 so that the two comments have different ids: comment 3 replies to comment
        // 103.
        earlier->setSid(sid + 100);
        earlier->setText(QStringLiteral("earlier"));
        c->setReplyToComment(earlier);
    }
    return c;
}

// The height a renderer of its own gives the status's text at a width.
inline double measure(PliroBaseStatus &s, double width) {
    auto renderer = PUIAttributedTextRenderer::create();
    renderer->setAttributedText(PliroBaseStatusStatusListAdditions::attributedText(s));
    renderer->updateAttributedString();
    return renderer->sizeConstrainedToWidth(width).height;
}

// Fresh preferences with the given display choices.
inline void preferences(bool showThumb, bool onSide, int64_t fontSize = 14) {
    // The reset comes first; otherwise choices made by an earlier test would remain in the shared
    // object.
    PMUserPreferences::resetSharedForTests();
    const auto &prefs = PMUserPreferences::sharedPreferences();
    prefs->setShowsThumbImage(showThumb);
    prefs->setPlaceThumbImageOnSideOfCell(onSide);
    prefs->setFontSize(fontSize);
    prefs->setPrefetchImages(false);
}

inline const QString kShort = QStringLiteral("Short line");
inline const QString kLong =
    QStringLiteral("A long status that wraps over several lines of the row: it goes on about the weather, "
                   "the trains that were late again this morning, a mention of @someone and a topic #天气# "
                   "so that the text is well over the width of one line in any column.");

} // namespace statustest
