/*
 * Turns a text key into the text shown to the user in two steps. A fixed table first replaces keys
 * that have separate English wording, and other keys pass through unchanged as their own English
 * text. Qt's translation then looks that English text up and gives it back as it is when no
 * installed translator knows it.
 */
#include "LocalizedStrings.h"

#include <QCoreApplication>
#include <QHash>

namespace foundation {

namespace {

// Keys that are not English text themselves.
const QHash<QString, QString> &bundleTable() {
    // Built on the first call and never destroyed, so lookups still work while other static
    // objects are being torn down at exit.
    static const QHash<QString, QString> &table = *new QHash<QString, QString>{
        {QStringLiteral("composer_send_key"), QStringLiteral("Send")},
        {QStringLiteral("composer_reply_key"), QStringLiteral("Reply")},
        {QStringLiteral("composer_repost_key"), QStringLiteral("Repost")},
        {QStringLiteral("composer_location_key"), QStringLiteral("Location")},
        {QStringLiteral("imageviewer_download_success_key"), QStringLiteral("Saved to %1")},
        {QStringLiteral("status_bar_tweets_key"), QStringLiteral("New Statuses")},
        {QStringLiteral("status_bar_mentions_key"), QStringLiteral("Mentions")},
        {QStringLiteral("status_bar_comments_key"), QStringLiteral("Comments")},
        {QStringLiteral("status_bar_messages_key"), QStringLiteral("Messages")},
        {QStringLiteral("status_bar_followers_key"), QStringLiteral("New Followers")},
        {QStringLiteral("%@ 条新信息"), QStringLiteral("%@ New Statuses")},
        {QStringLiteral("user_followers_title_key"), QStringLiteral("Followers")},
        {QStringLiteral("user_following_title_key"), QStringLiteral("Following")},
        // The user screen's tabs and the profile's rows.
        {QStringLiteral("timeline"), QStringLiteral("Timeline")},
        {QStringLiteral("followers"), QStringLiteral("Followers")},
        {QStringLiteral("following"), QStringLiteral("Following")},
        {QStringLiteral("favorites"), QStringLiteral("Favorites")},
        {QStringLiteral("profile"), QStringLiteral("Profile")},
        {QStringLiteral("pliros"), QStringLiteral("Pliros")},
        {QStringLiteral("bio"), QStringLiteral("Bio")},
        {QStringLiteral("location"), QStringLiteral("Location")},
        {QStringLiteral("gender"), QStringLiteral("Gender")},
        {QStringLiteral("verified"), QStringLiteral("Verified")},
        {QStringLiteral("remark"), QStringLiteral("Remark")},
        {QStringLiteral("search_save_key"), QStringLiteral("Save")},
        {QStringLiteral("search_unsave_key"), QStringLiteral("Unsave")},
        // The feedback mail names this program and the running system, not another platform's.
        {QStringLiteral("PliroX Bug Report"), QStringLiteral("Pliro Bug Report")},
        {QStringLiteral("Hi, I'm using PliroX %@(%@ installed from %@) and OSX %@. \n\n The problem is:\n"),
         QStringLiteral("Hi, I'm using Pliro %@(%@ installed from %@) on %@. \n\n The problem is:\n")},
        {QStringLiteral("emoticon_groupname_Default"), QStringLiteral("Default")},
        {QStringLiteral("emoticon_groupname_Emoji"), QStringLiteral("Emoji")},
        {QStringLiteral("emoticon_groupname_Tamsel"), QStringLiteral("Tamsel")},
    };
    return table;
}

} // namespace

QString localized(const QString &key) {
    // The English text, not the key, is what gets translated: "followers" and
    // "user_followers_title_key" both become "Followers" and so share one translation. Matching is
    // exact, so "Timeline" is not found under "timeline" and passes through as it stands.
    const QString english = bundleTable().value(key, key);
    const QByteArray source = english.toUtf8();
    // The context string must equal the one in the translation files, or their entries are not
    // found. Placeholders such as %1 and %@ are not filled in here; that is left to the caller.
    return QCoreApplication::translate("Pliro", source.constData());
}

QString localized(const char *key) {
    // Decoding as UTF-8 matters because the table also has a key with Chinese characters, which
    // would not match if read as Latin-1.
    return localized(QString::fromUtf8(key));
}

} // namespace foundation
