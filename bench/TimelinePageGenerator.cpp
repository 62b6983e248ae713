#include "TimelinePageGenerator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <random>

namespace {

class Maker {
public:
    explicit Maker(uint32_t seed) : rng_(seed) {}

    QJsonObject status(bool withRepost) {
        const qint64 id = nextStatusID_--;
        QJsonObject s;
        s.insert(QStringLiteral("created_at"), date());
        s.insert(QStringLiteral("id"), id);
        s.insert(QStringLiteral("mid"), QString::number(id));
        s.insert(QStringLiteral("idstr"), QString::number(id));
        s.insert(QStringLiteral("text"), text(80 + pick(120)));
        s.insert(QStringLiteral("textLength"), 80 + pick(200));
        s.insert(QStringLiteral("source_allowclick"), 0);
        s.insert(QStringLiteral("source_type"), 1);
        s.insert(QStringLiteral("source"),
                 QStringLiteral("<a href=\"http://app.pliro.example/%1\" rel=\"nofollow\">%2</a>")
                     .arg(pick(100000))
                     .arg(kClients[pick(4)]));
        s.insert(QStringLiteral("favorited"), pick(10) == 0);
        s.insert(QStringLiteral("truncated"), false);
        s.insert(QStringLiteral("in_reply_to_status_id"), QLatin1String(""));
        s.insert(QStringLiteral("in_reply_to_user_id"), QLatin1String(""));
        s.insert(QStringLiteral("in_reply_to_screen_name"), QLatin1String(""));
        const int pictures = withRepost ? 0 : 2 + pick(8);
        QJsonArray picUrls;
        QString first;
        for (int i = 0; i < pictures; ++i) {
            const QString url = QStringLiteral("http://ww%1.img.pliro.example/thumbnail/%2.jpg")
                                    .arg(1 + pick(4))
                                    .arg(hex(32));
            if (i == 0) first = url;
            picUrls.append(QJsonObject{{QStringLiteral("thumbnail_pic"), url}});
        }
        s.insert(QStringLiteral("pic_urls"), picUrls);
        QJsonArray picIDs;
        for (const QJsonValue &picture : picUrls)
            picIDs.append(picture.toObject()
                              .value(QStringLiteral("thumbnail_pic"))
                              .toString()
                              .section(QLatin1Char('/'), -1)
                              .section(QLatin1Char('.'), 0, 0));
        s.insert(QStringLiteral("pic_ids"), picIDs);
        s.insert(QStringLiteral("annotations"),
                 QJsonArray{QJsonObject{{QStringLiteral("client_mblogid"),
                                         hex(8) + QLatin1Char('-') + hex(4) + QLatin1Char('-') + hex(12)}},
                            QJsonObject{{QStringLiteral("mapi_request"), true}}});
        s.insert(QStringLiteral("comment_manage_info"),
                 QJsonObject{{QStringLiteral("comment_permission_type"), -1},
                             {QStringLiteral("approval_comment_type"), 0}});
        s.insert(QStringLiteral("pic_num"), picUrls.size());
        s.insert(QStringLiteral("can_edit"), false);
        s.insert(QStringLiteral("content_auth"), 0);
        s.insert(QStringLiteral("pending_approval_count"), 0);
        s.insert(QStringLiteral("is_paid"), false);
        s.insert(QStringLiteral("mblog_vip_type"), 0);
        if (!first.isEmpty()) {
            s.insert(QStringLiteral("thumbnail_pic"), first);
            s.insert(QStringLiteral("bmiddle_pic"),
                     QString(first).replace(QStringLiteral("/thumbnail/"), QStringLiteral("/bmiddle/")));
            s.insert(QStringLiteral("original_pic"),
                     QString(first).replace(QStringLiteral("/thumbnail/"), QStringLiteral("/large/")));
        }
        s.insert(QStringLiteral("geo"), QJsonValue::Null);
        s.insert(QStringLiteral("user"), user());
        if (withRepost) s.insert(QStringLiteral("retweeted_status"), status(false));
        s.insert(QStringLiteral("reposts_count"), pick(5000));
        s.insert(QStringLiteral("comments_count"), pick(3000));
        s.insert(QStringLiteral("attitudes_count"), pick(9000));
        s.insert(QStringLiteral("mlevel"), 0);
        s.insert(QStringLiteral("visible"),
                 QJsonObject{{QStringLiteral("type"), 0}, {QStringLiteral("list_id"), 0}});
        s.insert(QStringLiteral("biz_feature"), qint64(4294967300LL));
        s.insert(QStringLiteral("darwin_tags"), QJsonArray());
        s.insert(QStringLiteral("hot_weibo_tags"), QJsonArray());
        s.insert(QStringLiteral("text_tag_tips"), QJsonArray());
        s.insert(QStringLiteral("userType"), 0);
        s.insert(QStringLiteral("isLongText"), false);
        return s;
    }

private:
    static constexpr const char *kClients[4] = {"Pliro for Linux", "Pliro 手机版", "Pliro Web",
                                                "Pliro for Pad"};

    int pick(int n) { return int(rng_() % uint32_t(n)); }

    QString hex(int digits) {
        static const char kHex[] = "0123456789abcdef";
        QString out;
        for (int i = 0; i < digits; ++i)
            out += QLatin1Char(kHex[pick(16)]);
        return out;
    }

    QString text(int length) {
        static const QString kWords[] = {
            QStringLiteral("今天"),   QStringLiteral("天气"),
            QStringLiteral("很好"),   QStringLiteral("hello"),
            QStringLiteral("world"),  QStringLiteral("#话题#"),
            QStringLiteral("@朋友"),  QStringLiteral("http://t.pliro.example/abcd"),
            QStringLiteral("[哈哈]"), QStringLiteral("的"),
            QStringLiteral("我们")};
        QString out;
        while (out.size() < length)
            out += kWords[pick(11)] + QLatin1Char(' ');
        return out;
    }

    QString date() {
        static const char *kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        static const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        return QStringLiteral("%1 %2 %3 %4:%5:%6 +0800 2014")
            .arg(QLatin1String(kDays[pick(7)]), QLatin1String(kMonths[pick(12)]))
            .arg(1 + pick(28), 2, 10, QLatin1Char('0'))
            .arg(pick(24), 2, 10, QLatin1Char('0'))
            .arg(pick(60), 2, 10, QLatin1Char('0'))
            .arg(pick(60), 2, 10, QLatin1Char('0'));
    }

    QJsonObject user() {
        const qint64 id = 1000000000LL + pick(900000000);
        const QString idText = QString::number(id);
        QJsonObject u;
        u.insert(QStringLiteral("id"), id);
        u.insert(QStringLiteral("idstr"), idText);
        u.insert(QStringLiteral("class"), 1);
        u.insert(QStringLiteral("screen_name"), QStringLiteral("用户") + hex(6));
        u.insert(QStringLiteral("name"), QStringLiteral("用户") + hex(6));
        u.insert(QStringLiteral("province"), QString::number(11 + pick(80)));
        u.insert(QStringLiteral("city"), QString::number(1 + pick(20)));
        u.insert(QStringLiteral("location"), QStringLiteral("北京 海淀区"));
        u.insert(QStringLiteral("description"), text(30 + pick(60)));
        u.insert(QStringLiteral("url"), QStringLiteral("http://blog.example/") + hex(8));
        u.insert(QStringLiteral("profile_image_url"),
                 QStringLiteral("http://tp1.img.pliro.example/%1/50/%2/1").arg(idText, hex(10)));
        u.insert(QStringLiteral("cover_image_phone"),
                 QStringLiteral("http://ww1.img.pliro.example/crop/%1.jpg").arg(hex(32)));
        u.insert(QStringLiteral("profile_url"), QStringLiteral("u/") + idText);
        u.insert(QStringLiteral("domain"), QLatin1String(""));
        u.insert(QStringLiteral("weihao"), QLatin1String(""));
        u.insert(QStringLiteral("gender"), pick(2) ? QStringLiteral("m") : QStringLiteral("f"));
        u.insert(QStringLiteral("followers_count"), pick(2000000));
        u.insert(QStringLiteral("friends_count"), pick(2000));
        u.insert(QStringLiteral("pagefriends_count"), pick(50));
        u.insert(QStringLiteral("statuses_count"), pick(50000));
        u.insert(QStringLiteral("favourites_count"), pick(3000));
        u.insert(QStringLiteral("created_at"), date());
        u.insert(QStringLiteral("following"), pick(2) == 0);
        u.insert(QStringLiteral("allow_all_act_msg"), false);
        u.insert(QStringLiteral("geo_enabled"), true);
        u.insert(QStringLiteral("verified"), pick(3) == 0);
        u.insert(QStringLiteral("verified_type"), pick(3) == 0 ? 0 : -1);
        u.insert(QStringLiteral("remark"), QLatin1String(""));
        u.insert(QStringLiteral("ptype"), 0);
        u.insert(QStringLiteral("allow_all_comment"), true);
        u.insert(QStringLiteral("avatar_large"),
                 QStringLiteral("http://tp1.img.pliro.example/%1/180/%2/1").arg(idText, hex(10)));
        u.insert(QStringLiteral("avatar_hd"),
                 QStringLiteral("http://tp1.img.pliro.example/%1/0/%2/1").arg(idText, hex(10)));
        u.insert(QStringLiteral("verified_reason"), QLatin1String(""));
        u.insert(QStringLiteral("verified_trade"), QLatin1String(""));
        u.insert(QStringLiteral("verified_reason_url"), QLatin1String(""));
        u.insert(QStringLiteral("verified_source"), QLatin1String(""));
        u.insert(QStringLiteral("verified_source_url"), QLatin1String(""));
        u.insert(QStringLiteral("follow_me"), pick(2) == 0);
        u.insert(QStringLiteral("online_status"), 0);
        u.insert(QStringLiteral("bi_followers_count"), pick(500));
        u.insert(QStringLiteral("lang"), QStringLiteral("zh-cn"));
        u.insert(QStringLiteral("star"), 0);
        u.insert(QStringLiteral("mbtype"), 0);
        u.insert(QStringLiteral("mbrank"), 0);
        u.insert(QStringLiteral("block_word"), 0);
        u.insert(QStringLiteral("block_app"), 0);
        u.insert(QStringLiteral("credit_score"), 80);
        u.insert(QStringLiteral("user_ability"), 0);
        u.insert(QStringLiteral("urank"), pick(40));
        u.insert(QStringLiteral("story_read_state"), -1);
        u.insert(QStringLiteral("vclub_member"), 0);
        u.insert(QStringLiteral("is_teenager"), 0);
        u.insert(QStringLiteral("is_guardian"), 0);
        u.insert(QStringLiteral("insecurity"), QJsonObject{{QStringLiteral("sexual_content"), false}});
        u.insert(QStringLiteral("status_total_counter"),
                 QJsonObject{{QStringLiteral("total_cnt"), pick(100000)},
                             {QStringLiteral("repost_cnt"), pick(10000)},
                             {QStringLiteral("comment_cnt"), pick(10000)},
                             {QStringLiteral("like_cnt"), pick(80000)}});
        u.insert(QStringLiteral("svip"), 0);
        u.insert(QStringLiteral("has_service_tel"), false);
        return u;
    }

    std::mt19937 rng_;
    qint64 nextStatusID_ = 3621236853946829LL;
};

} // namespace

QByteArray TimelinePageGenerator::page(int statusCount, uint32_t seed) {
    Maker maker(seed);
    QJsonArray statuses;
    for (int i = 0; i < statusCount; ++i)
        statuses.append(maker.status(i % 2 == 0));
    QJsonObject page;
    page.insert(QStringLiteral("statuses"), statuses);
    page.insert(QStringLiteral("advertises"), QJsonArray());
    page.insert(QStringLiteral("ad"), QJsonArray());
    page.insert(QStringLiteral("hasvisible"), false);
    page.insert(QStringLiteral("previous_cursor"), 0);
    page.insert(QStringLiteral("next_cursor"), 3621236853946829LL - statusCount);
    page.insert(QStringLiteral("total_number"), 150);
    page.insert(QStringLiteral("interval"), 0);
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}
