/*
 * Checks how a JSON catalogue becomes emoticon groups and a phrase map, how picks are kept in the
 * user defaults, and what an emoticon draws. The parsing tests build a fresh manager for every
 * catalogue, because a manager takes only one load. Recents are stored as phrases and turned back
 * into emoticons through the map, so the catalogue and the stored list together decide what comes
 * out. The last tests use the shared manager, whose picture names must match the program's
 * resources.
 */
#include "PliroEmoticonManager.h"

#include "DrawingContext.h"
#include "Image.h"
#include "UserDefaults.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<PliroEmoticonManager> loaded(const QByteArray &json) {
    auto m = std::make_shared<PliroEmoticonManager>();
    m->loadEmotionsFromData(json);
    return m;
}

// A null list gives no phrases, so a missing group shows up as a failed comparison instead of a
// crash.
QStringList phrases(const std::vector<PUIEmoticonRef> *list) {
    QStringList out;
    if (list)
        for (const auto &e : *list)
            out << e->phrase();
    return out;
}

// [偷笑] in two groups, an entry without "img", emoji single, packed and malformed.
const char kFixture[] = R"({
  "emoticon_groupname_Default": [
    {"chs": "[哈哈]", "img": "laugh.png"},
    {"chs": "[偷笑]", "img": "snicker-default.png"},
    {"chs": "[无图]"},
    {"img": "lonely.png"},
    {"chs": 5, "img": "number.png"},
    "not an object",
    {"chs": "[赞]", "img": "thumbs_up.png"}
  ],
  "emoticon_groupname_Tamsel": [
    {"chs": "[偷笑]", "img": "snicker-third.png"}
  ],
  "emoticon_groupname_Emoji": [
    {"code": 10084},
    {"code": 128512},
    {"code": 547500956185064},
    {"code": 0},
    {},
    {"code": "128512"},
    {"code": 55357},
    {"code": 1114112},
    {"code": -1},
    {"code": 1.5},
    {"code": 237494511599616}
  ]
})";

} // namespace

TEST(PliroEmoticonManager, FixtureGroupsMapAndEmoji) {
    const auto m = loaded(QByteArray(kFixture));
    // The group order is Default, Emoji, Tamsel and does not follow the input: the fixture names
    // Tamsel before Emoji, yet its phrase is at index 2. Of the seven Default entries, three have
    // both a text phrase and a picture, and they keep their order.
    EXPECT_EQ(phrases(m->emoticonsForGroupAtIndex(0)), QStringList({"[哈哈]", "[偷笑]", "[赞]"}));
    EXPECT_EQ(phrases(m->emoticonsForGroupAtIndex(2)), QStringList({"[偷笑]"}));
    // The later group wins the map; both lists keep their entry.
    ASSERT_TRUE(m->emoticonForPhrase("[偷笑]"));
    EXPECT_EQ(m->emoticonForPhrase("[偷笑]")->path(), "snicker-third.png");
    EXPECT_EQ(m->emoticonsForGroupAtIndex(0)->at(1)->path(), "snicker-default.png");
    // No "img": in neither the group nor the map.
    EXPECT_FALSE(m->phraseExists("[无图]"));
    // Whole phrases, brackets included, case-sensitive.
    EXPECT_TRUE(m->phraseExists("[哈哈]"));
    EXPECT_FALSE(m->phraseExists("哈哈"));
    EXPECT_FALSE(m->phraseExists("[哈哈] "));

    // 0x2764 and 0x1F600 alone, 0x1F1F3 << 32 | 0x1F1E8 packed; 0, a text, a lone
    // surrogate, past U+10FFFF, -1, a fraction and 0xD800 << 32 are skipped.
    const auto *emoji = m->emoticonsForGroupAtIndex(1);
    ASSERT_TRUE(emoji);
    std::vector<QList<uint>> codePoints;
    for (const auto &e : *emoji) {
        EXPECT_EQ(e->phrase(), e->emoji());
        EXPECT_TRUE(e->path().isNull());
        EXPECT_EQ(m->emoticonForPhrase(e->emoji()), e);
        codePoints.push_back(e->emoji().toUcs4());
    }
    // Three of the eleven entries survive, in fixture order. The packed one gives its low half
    // 0x1F1E8 first and its high half 0x1F1F3 second.
    EXPECT_EQ(codePoints, (std::vector<QList<uint>>{{0x2764}, {0x1F600}, {0x1F1E8, 0x1F1F3}}));
    EXPECT_EQ(emoji->at(0)->emoji().size(), 1); // no trailing character

    EXPECT_EQ(m->emoticonGroupCount(), 3);
    EXPECT_EQ(m->emoticonsGroupNameAtIndex(0), "Default");
    EXPECT_EQ(m->emoticonsGroupNameAtIndex(1), "Emoji");
    EXPECT_EQ(m->emoticonsGroupNameAtIndex(2), "Tamsel");
    // With three groups the valid indexes are 0 to 2. Outside them the name is empty and the list
    // is null, unlike an existing group without entries, which gives an empty list.
    EXPECT_EQ(m->emoticonsGroupNameAtIndex(3), "");
    EXPECT_EQ(m->emoticonsGroupNameAtIndex(-1), "");
    EXPECT_EQ(m->emoticonsForGroupAtIndex(3), nullptr);

    // A catalogue loads once.
    EXPECT_FALSE(
        m->loadEmotionsFromData(R"({"emoticon_groupname_Default": [{"chs": "[新]", "img": "n.png"}]})"));
    EXPECT_FALSE(m->phraseExists("[新]"));
}

TEST(PliroEmoticonManager, EmojiCodesHalvesLowFirst) {
    struct Case {
        // Two code points fit into one number, 32 bits each. The shifts work on unsigned 64-bit
        // values because shifting a plain int by 32 is undefined; the cast brings the result back
        // to this signed field.
        int64_t code;
        QList<uint> expected; // empty: skipped
    } cases[] = {
        {0x1F600, {0x1F600}},
        {int64_t(0xFE0Full << 32 | 0x2764), {0x2764, 0xFE0F}},
        {int64_t(0x1F600ull << 32), {0x1F600}}, // a low half of 0 gives nothing
        {0, {}},
        {0xD83D, {}},                          // a surrogate
        {0x110000, {}},                        // past the last code point
        {int64_t(0xDC00ull << 32 | 0x41), {}}, // one bad half spoils the code
        {-1, {}},
    };
    // A skipped code comes back as an empty string, which has no code points. In 0xDC00 << 32 |
    // 0x41 the low half is a valid letter A, yet nothing of it is returned.
    for (const auto &c : cases)
        EXPECT_EQ(PliroEmoticonManager::emojiStringForCode(c.code).toUcs4(), c.expected) << c.code;
}

TEST(PliroEmoticonManager, UnreadableListsLeaveTheCatalogueEmpty) {
    // Some of these are not JSON, others are JSON of the wrong shape. The last holds one complete
    // entry in an array that is never closed, and that entry must not be taken over either.
    const char *lists[] = {"",
                           "{",
                           "[]",
                           "null",
                           "\"text\"",
                           R"({"emoticon_groupname_Default": 5})",
                           R"({"emoticon_groupname_Default": [{"chs": "[哈哈]", "img": "laugh.png"})"};
    for (const char *list : lists) {
        const auto m = loaded(QByteArray(list));
        for (int g = 0; g < 3; ++g) {
            // All three groups exist after a failed load too, as empty lists and not as null.
            ASSERT_TRUE(m->emoticonsForGroupAtIndex(g)) << list;
            EXPECT_TRUE(m->emoticonsForGroupAtIndex(g)->empty()) << list;
        }
        EXPECT_FALSE(m->phraseExists("[哈哈]")) << list;
    }
}

class EmoticonRecents : public ::testing::Test {
protected:
    void SetUp() override {
        // The defaults are shared by the whole process, so the key is cleared before a test and,
        // through TearDown, after it. Otherwise the picks of one test would show up in the next.
        foundation::UserDefaults::standard().removeObject(PliroEmoticonManager::kRecentsKey);
    }
    void TearDown() override { SetUp(); }
    static QStringList stored() {
        QStringList out;
        for (const QVariant &v :
             foundation::UserDefaults::standard().arrayForKey(PliroEmoticonManager::kRecentsKey))
            out << v.toString();
        return out;
    }
};

TEST_F(EmoticonRecents, PicksMoveToTheFrontAndTheOldestGoesAtFortyOne) {
    QByteArray json = R"({"emoticon_groupname_Default": [)";
    // The first arg() fills %1 with the comma that every entry but the first needs; the second
    // fills both %2 places with the number.
    for (int i = 0; i < 41; ++i)
        json += QStringLiteral(R"(%1{"chs": "[e%2]", "img": "e%2.png"})").arg(i ? "," : "").arg(i).toUtf8();
    json += "]}";
    const auto m = loaded(json);
    const auto pick = [&](int i) {
        m->markRecentEmoticon(m->emoticonForPhrase(QStringLiteral("[e%1]").arg(i)));
    };

    pick(0);
    pick(1);
    pick(0); // already there: moves, no duplicate
    EXPECT_EQ(stored(), QStringList({"[e0]", "[e1]"}));

    // These 39 picks make 41 with the two already stored, one more than the limit of 40. [e0] was
    // picked again after [e1], so [e1] stands at the end and falls out.
    for (int i = 2; i < 41; ++i)
        pick(i);
    const QStringList after = stored();
    ASSERT_EQ(after.size(), 40);
    EXPECT_EQ(after.front(), "[e40]");
    EXPECT_EQ(after.back(), "[e0]"); // [e1] was the oldest
    EXPECT_FALSE(after.contains("[e1]"));
    ASSERT_EQ(m->recentEmoticons().size(), 40u);
    EXPECT_EQ(m->recentEmoticons().front()->phrase(), "[e40]");
    m->markRecentEmoticon(nullptr);
    EXPECT_EQ(stored(), after);
}

TEST_F(EmoticonRecents, UnknownAndNonTextRecentsAreSkippedInOrder) {
    const auto m = loaded(QByteArray(kFixture));
    foundation::UserDefaults::standard().setArray({"[赞]", "[gone]", 42, "[哈哈]", QVariantMap{{"a", 1}}},
                                                  PliroEmoticonManager::kRecentsKey);
    QStringList got;
    for (const auto &e : m->recentEmoticons())
        got << e->phrase();
    // Reading skips [gone], 42 and the map but leaves the stored list alone, which is why [gone]
    // is still there for the pick below.
    EXPECT_EQ(got, QStringList({"[赞]", "[哈哈]"}));
    // A pick keeps the texts it finds, unknown ones too, and drops the rest.
    m->markRecentEmoticon(m->emoticonForPhrase("[哈哈]"));
    EXPECT_EQ(stored(), QStringList({"[哈哈]", "[赞]", "[gone]"}));
}

TEST(PliroEmoticonManager, ShippedListHoldsTheSeedPhrasesAndEveryPicture) {
    const auto &m = PliroEmoticonManager::sharedManager();
    EXPECT_EQ(m, PliroEmoticonManager::sharedManager());
    const QStringList defaults = phrases(m->emoticonsForGroupAtIndex(0));
    for (const char *phrase :
         {"[哈哈]", "[赞]", "[爱你]", "[泪]", "[心]", "[嘻嘻]", "[鼓掌]", "[晕]", "[good]", "[偷笑]"})
        EXPECT_TRUE(defaults.contains(QString::fromUtf8(phrase))) << phrase;
    EXPECT_FALSE(m->emoticonsForGroupAtIndex(1)->empty());
    EXPECT_FALSE(m->emoticonsForGroupAtIndex(2)->empty());

    for (int g : {0, 2}) {
        for (const auto &e : *m->emoticonsForGroupAtIndex(g)) {
            QString stem = e->path();
            ASSERT_TRUE(stem.endsWith(".png")) << e->phrase().toStdString();
            stem.chop(4);
            for (const QString &file : {stem + ".png", stem + "@2x.png"}) {
                QImage img(":/emoticons/" + file);
                EXPECT_FALSE(img.isNull()) << file.toStdString();
                // A picture that failed to load has width and height 0 and passes this check, so
                // isNull above is the one that reports it.
                EXPECT_EQ(img.width(), img.height()) << file.toStdString();
            }
            const auto named = toolkit::Image::named("emoticons/" + e->path());
            ASSERT_TRUE(named) << e->path().toStdString();
            EXPECT_EQ(named->scale(), 2.0); // the @2x picture is preferred
        }
    }
}

namespace {
// Opaque pixels of what the emoticon draws into a 24 × 24 point picture.
int drawnPixels(const PUIEmoticon &e) {
    // At scale 2 the 18-point rect covers 36 × 36 pixels, 1296 in all, so the limits of 200 and 50
    // used below are low. A pixel counts with any alpha above 0, soft edges included.
    const auto image = toolkit::Image::draw(foundation::Size(24, 24), 2.0,
                                            [&](toolkit::DrawingContext &, const foundation::Rect &) {
                                                e.drawInRect(foundation::Rect(3, 3, 18, 18));
                                            });
    int count = 0;
    const QImage &q = image->qimage();
    for (int y = 0; y < q.height(); ++y)
        for (int x = 0; x < q.width(); ++x)
            count += qAlpha(q.pixel(x, y)) > 0;
    return count;
}
} // namespace

TEST(PliroEmoticonManager, EmoticonsDrawTheirPictureOrEmojiAndMissingOnesNothing) {
    const auto &m = PliroEmoticonManager::sharedManager();
    ASSERT_TRUE(m->emoticonForPhrase("[哈哈]"));
    EXPECT_GT(drawnPixels(*m->emoticonForPhrase("[哈哈]")), 200);
    EXPECT_GT(drawnPixels(*PUIEmoticon::emoticonWithEmoji(QString::fromUcs4(U"\U0001F600", 1))), 50);
    EXPECT_EQ(drawnPixels(*PUIEmoticon::emoticonWithPhrase("[x]", "no-such-picture.png")), 0);
    EXPECT_EQ(drawnPixels(*PUIEmoticon::emoticonWithPhrase("[x]", "../laugh.png")), 0);
    EXPECT_EQ(drawnPixels(PUIEmoticon()), 0);
    // Without a current context nothing happens.
    m->emoticonForPhrase("[哈哈]")->drawInRect(foundation::Rect(0, 0, 10, 10));
}
