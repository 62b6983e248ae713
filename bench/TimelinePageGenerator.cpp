/*
 * Builds one timeline page as compact JSON bytes from a seeded random engine, so within one build
 * equal arguments give equal bytes. Each call makes a fresh Maker, which holds the state that
 * changes: the engine and a status ID that counts down. The page loop asks it for one status at a
 * time, and each status takes its text, date, pictures, user and filler members from the same
 * engine. Every draw moves that engine on, so adding, dropping or reordering one shifts the values
 * made after it.
 */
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

    // With a repost the status has no pictures and nests a second status made by this same method.
    // The inner call passes false, so the nesting stops after one level.
    QJsonObject status(bool withRepost) {
        // The ID is taken before the nested status is made, so a repost is one below its parent.
        // In a page of two, the first status takes ...829, its repost ...828 and the second status
        // ...827.
        const qint64 id = nextStatusID_--;
        QJsonObject s;
        s.insert(QStringLiteral("created_at"), date());
        s.insert(QStringLiteral("id"), id);
        s.insert(QStringLiteral("text"), text(80 + pick(120)));
        s.insert(QStringLiteral("source"),
                 QStringLiteral("<a href=\"http://app.pliro.example/%1\" rel=\"nofollow\">%2</a>")
                     .arg(pick(100000))
                     .arg(kClients[pick(4)]));
        s.insert(QStringLiteral("favorited"), pick(10) == 0);
        s.insert(QStringLiteral("truncated"), false);
        s.insert(QStringLiteral("in_reply_to_status_id"), QLatin1String(""));
        s.insert(QStringLiteral("in_reply_to_user_id"), QLatin1String(""));
        s.insert(QStringLiteral("in_reply_to_screen_name"), QLatin1String(""));
        // Without a repost this gives 2 to 9 pictures, so the three single-picture members below
        // are present exactly when there is no repost.
        const int pictures = withRepost ? 0 : 2 + pick(8);
        QJsonArray picUrls;
        QString first;
        for (int i = 0; i < pictures; ++i) {
            const QString url =
                QStringLiteral("http://img%1.pliro.example/thumbnail/%2.jpg").arg(1 + pick(4)).arg(hex(32));
            if (i == 0) first = url;
            picUrls.append(QJsonObject{{QStringLiteral("thumbnail_pic"), url}});
        }
        s.insert(QStringLiteral("pic_urls"), picUrls);
        if (!first.isEmpty()) {
            s.insert(QStringLiteral("thumbnail_pic"), first);
            // The larger sizes differ from the thumbnail only in one path segment. replace() edits
            // in place, so it works on a copy and `first` stays intact for the next member.
            s.insert(QStringLiteral("bmiddle_pic"),
                     QString(first).replace(QStringLiteral("/thumbnail/"), QStringLiteral("/bmiddle/")));
            s.insert(QStringLiteral("original_pic"),
                     QString(first).replace(QStringLiteral("/thumbnail/"), QStringLiteral("/large/")));
        }
        s.insert(QStringLiteral("geo"), QJsonValue::Null);
        s.insert(QStringLiteral("user"), user());
        if (withRepost) s.insert(QStringLiteral("retweeted_status"), status(false));
        unread(s, 22);
        return s;
    }

private:
    static constexpr const char *kClients[4] = {"Pliro for Linux", "Pliro 手机版", "Pliro Web",
                                                "Pliro for Pad"};

    // Gives 0 to n - 1, and n must be above zero because it is the divisor. The standard fixes the
    // output of mt19937 but not that of its distributions, so a plain remainder does not depend on
    // the library.
    int pick(int n) { return int(rng_() % uint32_t(n)); }

    QString hex(int digits) {
        static const char kHex[] = "0123456789abcdef";
        QString out;
        for (int i = 0; i < digits; ++i)
            out += QLatin1Char(kHex[pick(16)]);
        return out;
    }

    // Adds whole words until `length` is reached, so the result is never shorter but can run over:
    // the longest word with its space is 28 characters, which allows up to length + 27. The bound
    // in pick(11) is the number of entries in kWords.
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

    // Days stop at 28, so the day exists in whichever month is drawn. The weekday is drawn on its
    // own and need not match the date.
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
        // Both avatar links carry this ID, while their file names are drawn separately.
        const QString idText = QString::number(id);
        QJsonObject u;
        u.insert(QStringLiteral("id"), id);
        u.insert(QStringLiteral("screen_name"), QStringLiteral("用户") + hex(6));
        u.insert(QStringLiteral("name"), QStringLiteral("用户") + hex(6));
        u.insert(QStringLiteral("location"), QStringLiteral("北京"));
        u.insert(QStringLiteral("description"), text(30 + pick(60)));
        u.insert(QStringLiteral("url"), QStringLiteral("http://blog.example/") + hex(8));
        u.insert(QStringLiteral("profile_image_url"),
                 QStringLiteral("http://avatar.pliro.example/%1/small/%2.jpg").arg(idText, hex(10)));
        u.insert(QStringLiteral("avatar_large"),
                 QStringLiteral("http://avatar.pliro.example/%1/large/%2.jpg").arg(idText, hex(10)));
        u.insert(QStringLiteral("domain"), QLatin1String(""));
        u.insert(QStringLiteral("gender"), pick(2) ? QStringLiteral("m") : QStringLiteral("f"));
        u.insert(QStringLiteral("followers_count"), pick(2000000));
        u.insert(QStringLiteral("friends_count"), pick(2000));
        u.insert(QStringLiteral("statuses_count"), pick(50000));
        u.insert(QStringLiteral("favourites_count"), pick(3000));
        u.insert(QStringLiteral("create_at"), date());
        u.insert(QStringLiteral("following"), pick(2) == 0);
        u.insert(QStringLiteral("follow_me"), pick(2) == 0);
        u.insert(QStringLiteral("verified_type"), pick(3) == 0 ? 0 : -1);
        u.insert(QStringLiteral("verified_reason"), QLatin1String(""));
        u.insert(QStringLiteral("remark"), QLatin1String(""));
        unread(u, 37);
        return u;
    }

    // Members the client never reads, as a service answer carries them, named
    // as our own: numbers, flags, texts, links and a nested object in turn.
    void unread(QJsonObject &o, int count) {
        // The index alone picks the kind, so a given key has the same type in every object. A
        // count of 22 gives five numbers, five flags and four each of texts, links and objects.
        for (int i = 0; i < count; ++i) {
            const QString key = QStringLiteral("extra_%1").arg(i, 2, 10, QLatin1Char('0'));
            switch (i % 5) {
            case 0:
                o.insert(key, pick(100000));
                break;
            case 1:
                o.insert(key, pick(2) == 0);
                break;
            case 2:
                // Only indexes divisible by three get text: of 2, 7, 12 and 17 that is just 12.
                // The others are empty and draw nothing from the engine.
                o.insert(key, i % 3 ? QString() : hex(8));
                break;
            case 3:
                o.insert(key, QStringLiteral("http://img.pliro.example/extra/%1.jpg").arg(hex(32)));
                break;
            default:
                o.insert(key, QJsonObject{{QStringLiteral("a"), pick(1000)}, {QStringLiteral("b"), false}});
                break;
            }
        }
    }

    std::mt19937 rng_;
    // Needs more than 32 bits but lies below 2^53, so it stays exact even where a JSON number is
    // held as a double.
    qint64 nextStatusID_ = 3621236853946829LL;
};

} // namespace

QByteArray TimelinePageGenerator::page(int statusCount, uint32_t seed) {
    // Starting over on each call makes a shorter page a prefix of a longer one with the same seed,
    // with the same status IDs.
    Maker maker(seed);
    QJsonArray statuses;
    // Even indexes carry a repost, so an odd count has one more status with a repost than without.
    // A count of zero leaves the array empty.
    for (int i = 0; i < statusCount; ++i)
        statuses.append(maker.status(i % 2 == 0));
    QJsonObject page;
    page.insert(QStringLiteral("statuses"), statuses);
    page.insert(QStringLiteral("marks"), QJsonArray());
    page.insert(QStringLiteral("ad"), QJsonArray());
    // The literal is the ID Maker starts from, less the number of listed statuses; nested reposts
    // are not counted here.
    page.insert(QStringLiteral("next_cursor"), 3621236853946829LL - statusCount);
    page.insert(QStringLiteral("total_number"), 150);
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}
