#include "LocalizedStrings.h"

#include <gtest/gtest.h>

TEST(LocalizedStrings, EnglishKeysAndBundleOnlyKeys) {
    EXPECT_EQ(foundation::localized("Retweet failed"), QStringLiteral("Retweet failed"));
    EXPECT_EQ(foundation::localized(QStringLiteral("发送")), QStringLiteral("发送"));
    EXPECT_EQ(foundation::localized("composer_send_key"), QStringLiteral("Send"));
    EXPECT_EQ(foundation::localized("status_bar_followers_key"), QStringLiteral("New Followers"));
    for (const char *key : {"composer_reply_key", "composer_repost_key", "composer_location_key",
                            "imageviewer_download_success_key", "status_bar_tweets_key",
                            "status_bar_mentions_key", "status_bar_comments_key", "status_bar_messages_key"})
        EXPECT_FALSE(foundation::localized(key).endsWith(QStringLiteral("_key"))) << key;
}
