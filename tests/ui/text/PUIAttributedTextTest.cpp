/*
 * Checks how a plain text plus parse options turns into an attributed string, its attachments and
 * its list of active ranges. Setters only mark the object; the build happens when
 * attributedString() or activeRanges() is next read, and it makes new result objects instead of
 * changing those handed out before. Most tests therefore set inputs through make(), read the
 * result, and compare ranges as plain values through rangesOf(). A table covers the parsing rules,
 * further tests cover sharing, odd input, settings and a second thread, and the last two use a
 * test server to follow short links through their expansion.
 */
#include "PUIAttributedText.h"

#include "../API/CatalogueTestSupport.h"
#include "BitmapContext.h"
#include "Image.h"
#include "PUIAttributedTextRenderer.h"
#include "PUITextAttachmentType.h"
#include "Pliro.h"
#include "PliroExpandedURL.h"
#include "PliroShortURLManager.h"
#include "ServiceSettings.h"
#include "TextRenderer.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using foundation::Range;

namespace {

constexpr char16_t kAttachment = 0xFFFC;

// The fraction is there on purpose: the tests below expect emoticon sizes and paragraph styles for
// 14 points while the font attribute keeps 14.7. A whole size could not tell the two apart.
toolkit::Font statusFont() {
    return *toolkit::Font::named("HelveticaNeue", 14.7);
}

PUIAttributedTextRef make(const QString &text, uint64_t options) {
    auto t = PUIAttributedText::initWithPlainText(text);
    t->setFont(statusFont());
    t->setParseOptions(options);
    return t;
}

// An active range reduced to values, so that lists can be compared with ==; the range objects
// themselves are shared pointers and would compare by identity.
struct Expected {
    Range range;
    int flavor;
    friend bool operator==(const Expected &, const Expected &) = default;
};

std::vector<Expected> rangesOf(PUIAttributedText &t) {
    std::vector<Expected> out;
    // A missing list and an empty one both give an empty vector. Tests that care about the
    // difference look at activeRanges() directly.
    if (const auto list = t.activeRanges())
        for (const auto &r : *list)
            out.push_back({r->rangeValue(), r->rangeFlavor()});
    return out;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Expected. A failed comparison then prints (14,4 f3) instead of raw bytes.
void PrintTo(const Expected &e, std::ostream *os) {
    *os << "(" << e.range.location << "," << e.range.length << " f" << e.flavor << ")";
}

// These three have to stay above the case table, which copies them: objects at namespace scope are
// initialised in the order they are defined within a file.
const QColor body = PUIAttributedText::statusNormalTextColor();
const QColor linkColor = PUIAttributedText::statusLinkTextColor();
const QColor topic = PUIAttributedText::statusHashtagTextColor();

struct Case {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char *name;
    const char16_t *text;
    // A set of bits. 1551 is 527 plus 1024, and with that bit the cases turn short links into
    // attachments. 2567 is 527 without 8 and with 2048: there any web link is found, and emoticons
    // stay text.
    uint64_t options;
    // An emoticon or a link token shrinks to a single character, and all positions in a case count
    // in this string. In the first case the mention starts at 17 in the source; the four
    // characters of the emoticon become one, so it is expected at 14.
    const char16_t *string; // the built string, U+FFFC for attachments
    // In the order the build lists them, which goes by kind and not by position: in the last case
    // the mention at 7 precedes the topic at 3. Flavor 1 is a link, 3 a mention and 5 a topic.
    // Ranges may overlap, as with a mention inside a topic.
    std::vector<Expected> ranges;
    // Sample positions with their colour, mostly the first and last character of a range and its
    // neighbours, to catch a colour that runs one too far. An empty list checks none.
    std::vector<std::pair<qsizetype, QColor>> colours;
};

// Short links are built against the default settings' short-link host.
const Case kCases[] = {
    {"EmoticonShortensTheText",
     u"Hello [哈哈] world @bob",
     527,
     u"Hello \uFFFC world @bob",
     {{Range(14, 4), 3}},
     {{0, body}, {8, body}, {14, linkColor}, {17, linkColor}}},
    {"AdjacentPhrasesBecomeAdjacentAttachments", u"[哈哈][赞]end", 527, u"\uFFFC\uFFFCend", {}, {{2, body}}},
    {"SpacesUnknownWordsAndADoubledBracket",
     u"[a b] [没有这个] [[哈哈]",
     527,
     u"[a b] [没有这个] [\uFFFC",
     {},
     {}},
    {"EmoticonsStayTextWithoutTheOption", u"[哈哈] @x", 0x2 | 0x200, u"[哈哈] @x", {{Range(5, 2), 3}}, {}},
    {"StatusShortLinksBecomeLinkTokens",
     u"看 http://t.pliro.example/abc1 和 http://t.pliro.example/Xyz2 吧 @me",
     1551,
     u"看 \uFFFC 和 \uFFFC 吧 @me",
     {{Range(10, 3), 3}},
     {{2, body}, {9, body}, {10, linkColor}}},
    {"MessageShortLinksStayTextAndGeneralLinksAreNotFound",
     u"see http://t.pliro.example/abc1 or https://example.org/x",
     527,
     u"see http://t.pliro.example/abc1 or https://example.org/x",
     {{Range(4, 27), 1}},
     {{3, body}, {4, linkColor}, {30, linkColor}, {31, body}, {40, body}}},
    {"TheHostsDotsMatchOnlyThemselves",
     u"http://tXpliro-example/abc1 http://t.pliro.exampleX/abc1",
     527,
     u"http://tXpliro-example/abc1 http://t.pliro.exampleX/abc1",
     {},
     {}},
    {"ComposerFindsAnyWebLinkAndTopicsButNoEmoticons",
     u"see https://example.org/path/a?q=1&b=2 #topic# [哈哈]",
     2567,
     u"see https://example.org/path/a?q=1&b=2 #topic# [哈哈]",
     {{Range(4, 34), 1}, {Range(39, 7), 5}},
     {{4, linkColor}, {37, linkColor}, {38, body}, {39, topic}, {45, topic}, {47, body}}},
    {"MentionTakesChineseLettersDigitsUnderscoresAndHyphens",
     u"hi @中文abc_12-x y @ z",
     527,
     u"hi @中文abc_12-x y @ z",
     {{Range(3, 11), 3}},
     {{2, body}, {3, linkColor}, {13, linkColor}, {14, body}, {17, body}}},
    {"ATopicEndsAtTheNextNumberSign", u"#a#b#", 527, u"#a#b#", {{Range(0, 3), 5}}, {{3, body}}},
    {"TopicsNeedAtLeastOneCharacter", u"## x", 527, u"## x", {}, {{0, body}}},
    {"TopicColourWinsOverAMentionInside",
     u"#话题 @bob 话题#",
     527,
     u"#话题 @bob 话题#",
     {{Range(4, 4), 3}, {Range(0, 12), 5}},
     {{5, topic}, {0, topic}}},
    {"RangesCountInTheStringAfterEmoticonsAndTokens",
     u"[哈哈]http://t.pliro.example/a1 #t# @u",
     1551,
     u"\uFFFC\uFFFC #t# @u",
     {{Range(7, 2), 3}, {Range(3, 3), 5}},
     {{3, topic}, {7, linkColor}}},
};

class AttributedTextCases : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(AttributedTextCases, BuildsTheStringRangesAndColours) {
    const Case &c = GetParam();
    const auto t = make(QString::fromUtf16(c.text), c.options);
    const auto s = t->attributedString();
    ASSERT_TRUE(s);
    const QString expected = QString::fromUtf16(c.string);
    EXPECT_EQ(s->string(), expected);
    // Each placeholder character needs exactly one attachment behind it. The count would differ if
    // a placeholder were inserted without its attachment, or the other way round.
    EXPECT_EQ(qsizetype(s->attachments().size()), expected.count(QChar(kAttachment)));
    EXPECT_EQ(rangesOf(*t), c.ranges);
    for (const auto &[index, colour] : c.colours)
        EXPECT_EQ(s->attributesAt(index).color, colour) << "at " << index;
    // Kept for the status's lifetime: little room left over from the build.
    EXPECT_LE(s->runs().capacity(), std::max<size_t>(8, 2 * s->runs().size()));
}

INSTANTIATE_TEST_SUITE_P(PUIAttributedText, AttributedTextCases, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Lengths count UTF-16 units, and the ellipsis comes on top of the bound: N + 1 letters give N
// letters plus the ellipsis. An emoji takes two units, so one starting at N - 1 would be cut in
// half and is dropped whole, while one starting at N - 2 just fits.
TEST(PUIAttributedText, DisplayedTextIsBoundedWithAnEllipsisNeverSplittingAPair) {
    constexpr qsizetype N = PUIAttributedText::kMaximumDisplayedLength;
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    struct Case {
        const char *name;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"at the bound: kept", QString(N, u'a'), QString(N, u'a')},
        {"one beyond: cut", QString(N + 1, u'a'), QString(N, u'a') + QChar(0x2026)},
        {"a pair across the cut: left out whole", QString(N - 1, u'a') + emoji + QStringLiteral("zz"),
         QString(N - 1, u'a') + QChar(0x2026)},
        {"a pair just before the cut: kept", QString(N - 2, u'a') + emoji + QStringLiteral("zz"),
         QString(N - 2, u'a') + emoji + QChar(0x2026)},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PUIAttributedText::boundedForDisplay(c.text), c.expected);
    }
}

TEST(PUIAttributedText, AttachmentsCarryTheirKindContentsAndMetrics) {
    const auto t = make(QString::fromUtf16(u"[哈哈] http://t.pliro.example/metrics1"), 1551);
    const auto s = t->attributedString();
    ASSERT_TRUE(s);
    const auto attachments = s->attachments();
    ASSERT_EQ(attachments.size(), 2u);

    const auto &emoticon = attachments[0].second;
    EXPECT_EQ(PUITextAttachmentType::attachmentType(*emoticon), PUITextAttachmentType::Emoticon);
    ASSERT_TRUE(std::dynamic_pointer_cast<foundation::Box<QString>>(emoticon->contents()));
    EXPECT_EQ(std::dynamic_pointer_cast<foundation::Box<QString>>(emoticon->contents())->value(), "[哈哈]");
    // 14.7 points: n = 14 + 4.
    EXPECT_EQ(emoticon->contentSize(), foundation::Size(18, 18));
    // The placeholder reserves two points more in width than the picture needs, here 20 for 18;
    // the link token does the same with 70 for 68.
    EXPECT_EQ(emoticon->placeholderSize(), foundation::Size(20, 18));
    // Ascent and descent come from the emoji font at the whole size 14, not from the text's own
    // font at 14.7.
    const auto emojiFont = *toolkit::Font::named("AppleColorEmoji", 14);
    EXPECT_DOUBLE_EQ(emoticon->fontAscent(), emojiFont.ascender());
    EXPECT_DOUBLE_EQ(emoticon->fontDescent(), emojiFont.descender());
    EXPECT_FALSE(emoticon->isUserInteractionEnabled());

    const auto &token = attachments[1].second;
    // The emoticon sits at 0 and the space at 1, so the token follows at 2 although its link began
    // at 5 in the source.
    EXPECT_EQ(attachments[1].first, 2);
    EXPECT_EQ(PUITextAttachmentType::attachmentType(*token), PUITextAttachmentType::LinkToken);
    ASSERT_TRUE(std::dynamic_pointer_cast<foundation::Box<QString>>(token->contents()));
    EXPECT_EQ(std::dynamic_pointer_cast<foundation::Box<QString>>(token->contents())->value(),
              "http://t.pliro.example/metrics1");
    EXPECT_EQ(token->contentSize(), foundation::Size(68, 16));
    EXPECT_EQ(token->placeholderSize(), foundation::Size(70, 16));
    EXPECT_EQ(token->fontAscent(), 14);
    EXPECT_EQ(token->fontDescent(), 5);
    // The token takes clicks and the emoticon does not, which is what makes a link button
    // pressable.
    EXPECT_TRUE(token->isUserInteractionEnabled());

    // The whole string has the font and one shared paragraph style of the whole size.
    ASSERT_TRUE(s->attributesAt(1).font);
    EXPECT_EQ(s->attributesAt(1).font->pointSize(), 14.7);
    EXPECT_EQ(s->attributesAt(0).paragraphStyle, PUIAttributedText::paragraphStyleWithFontSize(14, 0));
    EXPECT_EQ(s->attributesAt(2).paragraphStyle, PUIAttributedText::paragraphStyleWithFontSize(14, 0));
}

TEST(PUIAttributedText, ParagraphStylesAreSharedPerSizeAndAlignment) {
    const auto right = PUIAttributedText::paragraphStyleWithFontSize(14, 2);
    ASSERT_TRUE(right);
    // Compares pointers: the same size and alignment have to return the very same object. 14 and
    // 14.5 are separate keys, so the size is not rounded in the lookup.
    EXPECT_EQ(right, PUIAttributedText::paragraphStyleWithFontSize(14, 2));
    EXPECT_NE(right, PUIAttributedText::paragraphStyleWithFontSize(14, 1));
    EXPECT_NE(right, PUIAttributedText::paragraphStyleWithFontSize(14.5, 2));
    EXPECT_EQ(right->alignment, 2);
    EXPECT_EQ(right->lineBreakMode, toolkit::LineBreakMode::WordWrap);
    EXPECT_EQ(right->baseWritingDirection, toolkit::WritingDirection::LeftToRight);
    EXPECT_EQ(right->minimumLineHeight, 18); // ceil(17.5)
    EXPECT_EQ(right->maximumLineHeight, 21);
    EXPECT_EQ(right->lineSpacing, 0);
    EXPECT_EQ(right->minimumLineSpacing, 0);
    EXPECT_EQ(right->maximumLineSpacing, 0);
    // Alignments outside the known values, above as well as below, fall back to 0 instead of being
    // passed on to the layout.
    EXPECT_EQ(PUIAttributedText::paragraphStyleWithFontSize(14, 7)->alignment, 0);
    EXPECT_EQ(PUIAttributedText::paragraphStyleWithFontSize(14, -1)->alignment, 0);

    const auto t = make("right", 527);
    t->setTextAlignment(2);
    EXPECT_EQ(t->attributedString()->attributesAt(0).paragraphStyle, right);
}

TEST(PUIAttributedText, NothingBuildsWithoutAText) {
    PUIAttributedText fresh;
    EXPECT_FALSE(fresh.attributedString());
    EXPECT_FALSE(fresh.activeRanges());
    EXPECT_EQ(fresh.parseOptions(), 0u);
    EXPECT_FALSE(fresh.textColor().isValid());

    // A null QString means that there is no text, while "" is a text of length zero. The first
    // builds nothing, the second builds an empty string. Unlike the bare constructor,
    // initWithPlainText() also fills in default options and a text colour.
    const auto t = PUIAttributedText::initWithPlainText(QString());
    EXPECT_EQ(t->parseOptions(), 527u);
    EXPECT_EQ(t->textColor(), body);
    EXPECT_FALSE(t->attributedString());
    EXPECT_FALSE(t->activeRanges());
    EXPECT_EQ(t->rebuildCount(), 0u);

    // A null text later keeps the earlier results.
    t->setPlainText("@a");
    const auto built = t->attributedString();
    ASSERT_TRUE(built);
    t->setPlainText(QString());
    // The object stays marked because there is nothing to build from. Readers keep getting the
    // last good result until a real text arrives.
    EXPECT_TRUE(t->needsRebuild());
    EXPECT_EQ(t->attributedString(), built);
    EXPECT_EQ(rangesOf(*t), (std::vector<Expected>{{Range(0, 2), 3}}));
    // An empty text builds an empty string.
    t->setPlainText("");
    ASSERT_TRUE(t->attributedString());
    EXPECT_EQ(t->attributedString()->length(), 0);
    EXPECT_TRUE(t->activeRanges()->empty());
    // Texts without active ranges, most statuses, share one empty list.
    const auto plain = make("just words", 527);
    EXPECT_TRUE(plain->activeRanges()->empty());
    // The same pointer from two different objects shows that the empty list is one shared
    // instance, so nobody may add to a list obtained this way.
    EXPECT_EQ(plain->activeRanges(), t->activeRanges());
}

TEST(PUIAttributedText, OnlyAChangedValueMarksForRebuild) {
    const auto t = make("text @x", 527);
    const auto first = t->attributedString();
    const auto firstRanges = t->activeRanges();
    EXPECT_EQ(t->rebuildCount(), 1u);

    struct Step {
        // The steps run in order on one object and each builds on the state left by those before
        // it. The first five repeat current values and so must stay ahead of the steps that change
        // them.
        const char *name;
        std::function<void()> set;
        bool marks;
    } steps[] = {
        {"equal text", [&] { t->setPlainText(QString::fromUtf8("text @x")); }, false},
        {"equal font", [&] { t->setFont(statusFont()); }, false},
        {"equal colour", [&] { t->setLinkColor(QColor(87, 108, 121)); }, false},
        {"equal options", [&] { t->setParseOptions(527); }, false},
        {"equal alignment", [&] { t->setTextAlignment(0); }, false},
        {"text", [&] { t->setPlainText("text @y"); }, true},
        {"font", [&] { t->setFont(toolkit::Font::named("HelveticaNeue", 15)); }, true},
        {"null font", [&] { t->setFont(std::nullopt); }, true},
        {"text colour", [&] { t->setTextColor(Qt::black); }, true},
        {"link colour", [&] { t->setLinkColor(Qt::red); }, true},
        {"topic colour", [&] { t->setHashtagColor(Qt::blue); }, true},
        {"options", [&] { t->setParseOptions(1551); }, true},
        {"alignment", [&] { t->setTextAlignment(1); }, true},
    };
    for (const auto &step : steps) {
        const uint64_t before = t->rebuildCount();
        const auto was = t->attributedString();
        step.set();
        EXPECT_EQ(t->needsRebuild(), step.marks) << step.name;
        // Reading the string performs the rebuild that the setter asked for. It also clears the
        // mark, so the next step starts from a clean state.
        const auto now = t->attributedString();
        EXPECT_EQ(t->rebuildCount(), before + (step.marks ? 1 : 0)) << step.name;
        // A rebuild has to hand out a new object and a skipped one the old object, so identity is
        // compared and not text.
        EXPECT_EQ(now == was, !step.marks) << step.name;
    }
    // An earlier build is never patched.
    EXPECT_EQ(first->string(), "text @x");
    EXPECT_EQ(first->attributesAt(5).color, linkColor);
    ASSERT_EQ(firstRanges->size(), 1u);
    EXPECT_EQ(firstRanges->front()->rangeValue(), Range(5, 2));
    EXPECT_EQ(t->linkColor(), QColor(Qt::red));
    EXPECT_EQ(t->textAlignment(), 1);
}

TEST(PUIAttributedText, BadInputBuildsWithoutACrash) {
    // Half pairs stand directly before and after an emoticon: a high surrogate ahead of it, two
    // low ones behind it. Replacing the emoticon must cope with neighbours that do not form a
    // character.
    QString unpaired = "a";
    unpaired += QChar(0xD83D);
    unpaired += "[哈哈]";
    unpaired += QChar(0xDE00);
    unpaired += QChar(0xDE00);
    unpaired += "@x";
    QString longText;
    while (longText.size() < 10000)
        longText += QStringLiteral("[哈哈]#话题# @用户 http://t.pliro.example/ab [ [x ");
    const QString longURL = "https://example.org/" + QString(10000, QLatin1Char('a'));
    const QString longHostURL = "http://" + QString(10000, QLatin1Char('a'));
    // The long inputs put their length in different places: a path, a host without dots, and a
    // host made almost entirely of dots. Each strains another part of the link matching.
    const QString dottedHostURL = "http://a" + QString(5000, QLatin1Char('.')) + "b";

    struct Case {
        const char *name;
        QString text;
        uint64_t options;
    } cases[] = {
        {"lone bracket", "[", 1551},
        {"lone number sign", "#", 1551},
        {"lone at sign", "@", 1551},
        {"unpaired surrogates", unpaired, 1551},
        {"literal attachment character", QString(QChar(kAttachment)) + "[哈哈]\uFFFC", 1551},
        {"10 000 characters", longText, 1551},
        {"10 000-character web link", longURL, 2567},
        {"10 000-character host", longHostURL, 2567},
        {"dotted host", dottedHostURL, 2567},
        {"all options", "[哈哈] http://t.pliro.example/z #t# @u https://x.y/z", ~uint64_t(0)},
    };
    for (const auto &c : cases) {
        const auto t = make(c.text, c.options);
        const auto s = t->attributedString();
        ASSERT_TRUE(s) << c.name;
        ASSERT_TRUE(t->activeRanges()) << c.name;
        // Every range has to lie within the built string, which can be much shorter than the
        // source. Offsets that were not moved after a replacement would point past its end.
        for (const auto &r : *t->activeRanges()) {
            EXPECT_GE(r->rangeValue().location, 0) << c.name;
            EXPECT_LE(r->rangeValue().end(), s->length()) << c.name;
        }
        // The toolkit lays it out too.
        toolkit::TextRenderer renderer;
        renderer.setAttributedString(s);
        EXPECT_GT(renderer.sizeConstrainedToWidth(300).height, 0) << c.name;
    }
    // The long link is one range over all of it.
    const auto t = make(longURL, 2567);
    // The URL has 20 characters up to the path and 10000 after it, so the range is expected to
    // cover 0 to 10020 without being cut.
    EXPECT_EQ(rangesOf(*t), (std::vector<Expected>{{Range(0, longURL.size()), 1}}));

    // Without a font: no font attribute, emoticons of 4 points.
    const auto noFont = PUIAttributedText::initWithPlainText("[哈哈] @a");
    const auto s = noFont->attributedString();
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->attributesAt(2).font.has_value());
    ASSERT_EQ(s->attachments().size(), 1u);
    // The size rule is the whole font size plus 4. A missing font counts as size 0, which leaves 0
    // + 4 = 4.
    EXPECT_EQ(s->attachments()[0].second->contentSize(), foundation::Size(4, 4));
    EXPECT_EQ(s->attributesAt(0).paragraphStyle, PUIAttributedText::paragraphStyleWithFontSize(0, 0));
}

// The host that marks a short link is taken from the settings and not fixed for the process. With
// the other host in place only the second link is found, at 26, behind the 25 characters of the
// first link and a space.
TEST(PUIAttributedText, TheShortLinkHostComesFromTheSettings) {
    foundation::ServiceSettings::overrideForTests(QJsonObject{{"shortLinkHost", "s.other.test"}});
    const auto t = make("http://t.pliro.example/a1 http://s.other.test/b2", 527);
    EXPECT_EQ(rangesOf(*t), (std::vector<Expected>{{Range(26, 22), 1}}));
    foundation::ServiceSettings::overrideForTests(QJsonObject());
    // The trailing space makes this a different text. A changed setting does not mark the object
    // by itself and an equal text would be ignored, so without the space the earlier ranges would
    // be returned.
    t->setPlainText("http://t.pliro.example/a1 http://s.other.test/b2 ");
    EXPECT_EQ(rangesOf(*t), (std::vector<Expected>{{Range(0, 25), 1}}));
}

TEST(PUIAttributedText, AWorkerReadsWhileTheMainThreadChangesInputs) {
    const auto t = make("[哈哈] @a", 527);
    const QString one = QString::fromUtf16(u"\uFFFC @a");
    const QString two = "plain #t# @bb";
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> unexpected{0};
    // The worker captures everything by reference, so it has to be joined before this test
    // returns. Keep ASSERT macros out of the stretch up to the join: they return early, and
    // destroying a running std::thread ends the process.
    std::thread worker([&] {
        while (!stop) {
            const auto s = t->attributedString();
            const auto ranges = t->activeRanges();
            // The string must be one of the two complete texts. Anything else would mean that a
            // reader saw a build in progress or a mix of inputs.
            if (!s || !ranges || (s->string() != one && s->string() != two)) ++unexpected;
            // String and ranges are fetched by two calls, and the inputs may change in between, so
            // they can belong to different builds. The ranges are therefore held against 13, the
            // length of the longer text, and not against the string just read.
            for (const auto &r : *ranges)
                if (r->rangeValue().end() > 13) ++unexpected;
            ++reads;
        }
    });
    // Runs at least 400 changes and goes on until the worker has completed 50 reads, so a worker
    // that starts late still overlaps with the changes.
    for (int i = 0; i < 400 || reads < 50; ++i) {
        t->setPlainText(i % 2 ? QString::fromUtf16(u"[哈哈] @a") : QStringLiteral("plain #t# @bb"));
        t->setFont(toolkit::Font::named("HelveticaNeue", 12 + i % 3));
        t->setTextColor(i % 2 ? Qt::black : Qt::darkGray);
    }
    // The loop may end on either text. Setting it once more gives the checks after the join a
    // known final state.
    t->setPlainText("plain #t# @bb");
    stop = true;
    worker.join();
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(t->attributedString()->string(), two);
    EXPECT_EQ(rangesOf(*t), (std::vector<Expected>{{Range(10, 3), 3}, {Range(6, 3), 5}}));
}

namespace {

// The shared short-link manager with an account of the stand-in in the root object.
class SignedInAttributedText : public servicetest::CatalogueTest {
protected:
    void SetUp() override {
        CatalogueTest::SetUp();
        // A fatal failure in the base SetUp() returns from that function only, so it has to be
        // asked for here before the account is used.
        if (HasFatalFailure()) return;
        Pliro::sharedPliro()->addAccountPostsNotification(account, false);
        // Lets the work started by adding the account run first. Clearing afterwards leaves a
        // request log in which the tests find just what they caused themselves.
        servicetest::spin();
        server.clearRequests();
    }
    void TearDown() override {
        // Goes in the reverse order of SetUp(): the shared object that was given the account is
        // reset before the base fixture is taken down.
        Pliro::resetSharedForTests();
        CatalogueTest::TearDown();
    }
};

} // namespace

TEST_F(SignedInAttributedText, OneExpandRequestListsTheLinksLastToFirst) {
    const auto t = make("a http://t.pliro.example/first1 b http://t.pliro.example/second2 c", 1551);
    // Reading the string is what builds it and thereby queues both links for expansion; without a
    // read no request would be sent.
    ASSERT_EQ(t->attributedString()->attachments().size(), 2u);
    // Requests of this test only: other texts of the process may have queued links of their own.
    const auto ours = [&] {
        std::vector<std::vector<std::string>> out;
        for (const auto &r : server.requestsTo("short_url/expand.json")) {
            const auto links = r.queryValues("url_short");
            if (std::find_if(links.begin(), links.end(), [](const std::string &l) {
                    return l.find("first1") != std::string::npos || l.find("second2") != std::string::npos;
                }) != links.end())
                out.push_back(links);
        }
        return out;
    };
    EXPECT_TRUE(servicetest::waitFor([&] { return !ours().empty(); }));
    // One request has arrived by now. Running the remaining work gives a second one the chance to
    // show up, so that the comparison below really proves that both links went out together.
    servicetest::spin();
    foundation::dispatch::drainForTests();
    EXPECT_EQ(ours(), (std::vector<std::vector<std::string>>{
                          {"http://t.pliro.example/second2", "http://t.pliro.example/first1"}}));
}

TEST_F(SignedInAttributedText, ALinkButtonShowsTheSiteTitleAtTheDrawingAfterItsExpansion) {
    // A link of a known video site: its expansion has a title of its own.
    QString link;
    server.inspect([&](const sandbox::Store &st) {
        // The isEmpty() test keeps the first entry that fits. An entry without a long URL would
        // not expand, and the other types may not bring a title of their own.
        for (const auto &[shortURL, entry] : st.shortUrls)
            if (link.isEmpty() && !entry.longUrl.empty() && entry.type == 1) link = servicetest::q(shortURL);
    });
    ASSERT_FALSE(link.isEmpty());
    // Flat backgrounds, so that only the title tells two drawings apart.
    for (const QString &name :
         {PUIAttributedTextRenderer::kNormalBackground, PUIAttributedTextRenderer::kVideoBackground}) {
        // Both names get the same colour because the expansion may also switch the button from the
        // normal to the video background. With different pictures that switch alone would make the
        // drawings differ.
        QImage img(68, 16, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(200, 220, 255));
        toolkit::Image::registerNamed(name, std::make_shared<toolkit::Image>(img));
    }
    auto renderer = PUIAttributedTextRenderer::create();
    renderer->setFrame(foundation::Rect(0, 0, 400, 40));
    renderer->setAttributedText(make("see " + link + " now", PUIAttributedText::kStatusParseOptions));
    const auto render = [&] {
        toolkit::BitmapContext bitmap({400, 40}, 1.0, false);
        renderer->drawInContext(bitmap.context());
        return bitmap.finish();
    };
    const QImage before = render(); // queues the link for expansion
    toolkit::TextAttachmentRef token;
    for (const auto &[index, a] : renderer->attributedString()->attachments())
        if (PUITextAttachmentType::attachmentType(*a) == PUITextAttachmentType::LinkToken) token = a;
    ASSERT_TRUE(token);
    const foundation::Rect f = token->derivedFrame();
    // Turns the frame, measured upwards from the bottom, into image rows counted from the top of
    // the 40-pixel drawing. It is computed once and reused, since the button keeps its size of 68
    // by 16 when the title changes.
    const QRect button(int(f.minX()), 40 - int(f.maxY()), 68, 16);
    // The control for the comparison further down: if two drawings of the same title already
    // differed, a difference after the expansion would prove nothing.
    EXPECT_EQ(render().copy(button), before.copy(button)); // drawings of one title agree

    ASSERT_TRUE(servicetest::waitFor(
        [&] { return PliroShortURLManager::defaultManager()->expandedURLWithShortURL(link) != nullptr; }));
    const auto expanded = PliroShortURLManager::defaultManager()->expandedURLWithShortURL(link);
    // If the expansion came back with the placeholder's title, the two drawings could not differ
    // and the last check would fail for an unrelated reason.
    EXPECT_NE(expanded->attachmentTitle(), PUIAttributedTextRenderer::kUnexpandedTitle);
    // The next drawing shows the site's title, without a call from the cell.
    EXPECT_NE(render().copy(button), before.copy(button));
    for (const QString &name :
         {PUIAttributedTextRenderer::kNormalBackground, PUIAttributedTextRenderer::kVideoBackground})
        toolkit::Image::registerNamed(name, nullptr);
}
