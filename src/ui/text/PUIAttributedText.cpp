#include "PUIAttributedText.h"

#include "Log.h"
#include "PUITextAttachmentType.h"
#include "PliroEmoticonManager.h"
#include "PliroShortURLManager.h"
#include "RegularExpression.h"
#include "ServiceSettings.h"
#include "TextAttachment.h"
#include "TextUtils.h"

#include <QVarLengthArray>

#include <cmath>
#include <map>
#include <span>

using foundation::Range;
using foundation::RegularExpression;

namespace {

std::shared_ptr<RegularExpression> compile(const QString &pattern) {
    QString error;
    auto re = RegularExpression::create(pattern, RegularExpression::None, &error);
    if (!re)
        foundation::log(
            QStringLiteral("attributed text: pattern %1 does not compile: %2").arg(pattern, error));
    return re;
}

const std::shared_ptr<RegularExpression> &emoticonPattern() {
    static const auto re = compile(QStringLiteral("\\[([^ \\[]*?)]"));
    return re;
}
const std::shared_ptr<RegularExpression> &webLinkPattern() {
    static const auto re = compile(QStringLiteral(
        "(?i)https?://[a-zA-Z0-9]+(\\.[a-zA-Z0-9]+)+([-A-Z0-9a-z_\\$\\.\\+!\\*\\(\\)/,:;@&=\\?~#%]*)*"));
    return re;
}
const std::shared_ptr<RegularExpression> &mentionPattern() {
    static const auto re = compile(QStringLiteral("@([\\x{4e00}-\\x{9fa5}A-Za-z0-9_\\-]+)"));
    return re;
}
const std::shared_ptr<RegularExpression> &topicPattern() {
    static const auto re = compile(QStringLiteral("#(.+?)#"));
    return re;
}

// Every ASCII character but letters and digits escaped, so the host matches only itself.
QString quoted(const QString &text) {
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u > 0x7F;
        if (!plain) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// The short-link pattern for the host of the current settings; the host is read
// again only when the settings change, the pattern compiled again only when the
// host does.
std::shared_ptr<RegularExpression> shortLinkPattern() {
    static std::mutex mutex;
    static std::shared_ptr<const foundation::ServiceSettings> settings;
    static QString host;
    static std::shared_ptr<RegularExpression> re;
    auto current = foundation::ServiceSettings::current();
    std::lock_guard lock(mutex);
    if (current != settings) {
        settings = std::move(current);
        const QString now = settings->shortLinkHost();
        if (!re || now != host) {
            host = now;
            re = compile(QStringLiteral("(http://%1/)([a-zA-Z0-9]+)").arg(quoted(host)));
        }
    }
    return re;
}

struct EmojiMetrics {
    double ascender = 0;
    double descender = 0;
};

// The emoji font's metrics at a whole size, measured once per size.
EmojiMetrics emojiMetrics(int size) {
    static std::mutex mutex;
    static std::map<int, EmojiMetrics> table;
    {
        std::lock_guard lock(mutex);
        auto it = table.find(size);
        if (it != table.end()) return it->second;
    }
    EmojiMetrics m;
    if (const auto emoji = toolkit::Font::named(QStringLiteral("AppleColorEmoji"), size)) {
        m.ascender = emoji->ascender();
        m.descender = emoji->descender();
    }
    std::lock_guard lock(mutex);
    return table.emplace(size, m).first->second;
}

bool sameFont(const std::optional<toolkit::Font> &a, const std::optional<toolkit::Font> &b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || (a->name() == b->name() && a->pointSize() == b->pointSize() && a->qfont() == b->qfont());
}

// Room on the stack for what an ordinary status holds; a longer text spills to the heap.
constexpr qsizetype kInlineFinds = 16;
constexpr qsizetype kInlineRanges = 32;

using Found = QVarLengthArray<std::pair<Range, toolkit::TextAttachmentRef>, kInlineFinds>;
using Attachments = QVarLengthArray<std::pair<qsizetype, toolkit::TextAttachmentRef>, kInlineFinds>;

struct FoundRange {
    Range range;
    int32_t flavor;
};
using FoundRanges = QVarLengthArray<FoundRange, kInlineRanges>;

void appendMatches(const std::shared_ptr<RegularExpression> &re, const QString &text, int32_t flavor,
                   FoundRanges &out) {
    if (!re) return;
    re->enumerateMatches(text, [&out, flavor](const RegularExpression::Match &m) {
        out.push_back({m.range, flavor});
        return true;
    });
}

// `text` with each found range (ascending and apart, as a search finds them) made
// one attachment character, written in one pass into a string of the final length.
// The found attachments move into `placed`; the ones placed before move with their
// characters, and one inside a range goes with it.
QString withAttachments(const QString &text, Found &found, Attachments &placed) {
    qsizetype length = text.size();
    for (const auto &entry : found)
        length += 1 - entry.first.length;
    QString out(length, Qt::Uninitialized);
    QChar *const start = out.data();
    QChar *to = start;
    Attachments moved;
    moved.reserve(placed.size() + found.size());
    qsizetype next = 0;
    qsizetype from = 0;
    const auto keepUntil = [&](qsizetype end) {
        for (; next < placed.size() && placed[next].first < end; ++next)
            moved.emplace_back(placed[next].first - from + (to - start), std::move(placed[next].second));
        to = std::copy(text.constData() + from, text.constData() + end, to);
    };
    for (auto &[range, attachment] : found) {
        keepUntil(range.location);
        while (next < placed.size() && placed[next].first < range.end())
            ++next;
        moved.emplace_back(to - start, std::move(attachment));
        *to++ = QChar(toolkit::TextAttachment::kCharacter);
        from = range.end();
    }
    keepUntil(text.size());
    placed = std::move(moved);
    return out;
}

// What an emoticon search needs, reached through one reference so that the
// search's callback fits in a std::function without a heap block.
struct EmoticonSearch {
    const QString &text;
    const PliroEmoticonManager &catalogue;
    EmojiMetrics emoji;
    double side;
    Found &found;
};

} // namespace

const QColor &PUIAttributedText::statusNormalTextColor() {
    static const QColor c(64, 64, 64);
    return c;
}
const QColor &PUIAttributedText::statusLinkTextColor() {
    static const QColor c(87, 108, 121);
    return c;
}
const QColor &PUIAttributedText::statusHashtagTextColor() {
    static const QColor c(153, 153, 153);
    return c;
}

static_assert(PUIAttributedText::kMaximumDisplayedLength == foundation::kMaximumDisplayedLength);

QString PUIAttributedText::boundedForDisplay(const QString &text) {
    return foundation::boundedText(text);
}

PUIAttributedText::PUIAttributedText() = default;

PUIAttributedText::PUIAttributedText(const QString &plainText)
    : parseOptions_(kDefaultParseOptions), plainText_(plainText), textColor_(statusNormalTextColor()),
      linkColor_(statusLinkTextColor()), hashtagColor_(statusHashtagTextColor()) {}

QString PUIAttributedText::plainText() const {
    std::lock_guard lock(mutex_);
    return plainText_;
}
void PUIAttributedText::setPlainText(const QString &text) {
    std::lock_guard lock(mutex_);
    // A null text differs from an empty one: only the latter builds.
    if (text == plainText_ && text.isNull() == plainText_.isNull()) return;
    plainText_ = text;
    mark();
}

std::optional<toolkit::Font> PUIAttributedText::font() const {
    std::lock_guard lock(mutex_);
    return font_;
}
void PUIAttributedText::setFont(const std::optional<toolkit::Font> &font) {
    std::lock_guard lock(mutex_);
    if (sameFont(font, font_)) return;
    font_ = font;
    mark();
}

QColor PUIAttributedText::textColor() const {
    std::lock_guard lock(mutex_);
    return textColor_;
}
void PUIAttributedText::setTextColor(const QColor &color) {
    std::lock_guard lock(mutex_);
    if (color == textColor_) return;
    textColor_ = color;
    mark();
}

QColor PUIAttributedText::linkColor() const {
    std::lock_guard lock(mutex_);
    return linkColor_;
}
void PUIAttributedText::setLinkColor(const QColor &color) {
    std::lock_guard lock(mutex_);
    if (color == linkColor_) return;
    linkColor_ = color;
    mark();
}

QColor PUIAttributedText::hashtagColor() const {
    std::lock_guard lock(mutex_);
    return hashtagColor_;
}
void PUIAttributedText::setHashtagColor(const QColor &color) {
    std::lock_guard lock(mutex_);
    if (color == hashtagColor_) return;
    hashtagColor_ = color;
    mark();
}

uint64_t PUIAttributedText::parseOptions() const {
    std::lock_guard lock(mutex_);
    return parseOptions_;
}
void PUIAttributedText::setParseOptions(uint64_t options) {
    std::lock_guard lock(mutex_);
    if (options == parseOptions_) return;
    parseOptions_ = options;
    mark();
}

int32_t PUIAttributedText::textAlignment() const {
    std::lock_guard lock(mutex_);
    return textAlignment_;
}
void PUIAttributedText::setTextAlignment(int32_t alignment) {
    std::lock_guard lock(mutex_);
    if (alignment == textAlignment_) return;
    textAlignment_ = alignment;
    mark();
}

toolkit::AttributedStringRef PUIAttributedText::attributedString() {
    std::lock_guard lock(mutex_);
    if (needsRebuild_) rebuildLocked();
    return attributedString_;
}

std::shared_ptr<const PUIActiveTextRangeList> PUIAttributedText::activeRanges() {
    std::lock_guard lock(mutex_);
    if (needsRebuild_) rebuildLocked();
    return activeRanges_;
}

void PUIAttributedText::rebuildIfNeeded() {
    std::lock_guard lock(mutex_);
    if (needsRebuild_) rebuildLocked();
}

void PUIAttributedText::rebuild() {
    std::lock_guard lock(mutex_);
    rebuildLocked();
}

bool PUIAttributedText::needsRebuild() const {
    std::lock_guard lock(mutex_);
    return needsRebuild_;
}

uint64_t PUIAttributedText::rebuildCount() const {
    std::lock_guard lock(mutex_);
    return rebuilds_;
}

void PUIAttributedText::rebuildLocked() {
    needsRebuild_ = false;
    const uint64_t options = parseOptions_;
    // The inputs cannot change meanwhile: the setters wait for the lock.
    const QString &plain = plainText_;
    if (plain.isNull()) return;
    ++rebuilds_;

    // Whole points; a size that is no number counts as none.
    const double size = font_ ? font_->pointSize() : 0;
    const int p = std::isfinite(size) ? int(std::clamp(std::trunc(size), 0.0, 4096.0)) : 0;

    // Emoticons, then link buttons, then mentions and topics: each search runs over
    // the text the step before left. Only the text is remade between them; the runs
    // are made once, from all of it, at the end.
    QString t = plain;
    Attachments placed;
    Found found;
    if ((options & ReplaceEmoticons) && emoticonPattern()) {
        const double n = p + 4;
        EmoticonSearch search{plain, *PliroEmoticonManager::sharedManager(), emojiMetrics(p), n, found};
        emoticonPattern()->enumerateMatches(plain, [&search](const RegularExpression::Match &m) {
            QString phrase = search.text.mid(m.range.location, m.range.length);
            if (!search.catalogue.phraseExists(phrase)) return true;
            auto a = std::make_shared<toolkit::TextAttachment>();
            a->setContentSize(foundation::Size(search.side, search.side));
            a->setPlaceholderSize(foundation::Size(search.side + 2, search.side));
            a->setFontAscent(search.emoji.ascender);
            a->setFontDescent(search.emoji.descender);
            a->setContents(foundation::Box<QString>::make(std::move(phrase)));
            PUITextAttachmentType::setAttachmentType(*a, PUITextAttachmentType::Emoticon);
            search.found.emplace_back(m.range, std::move(a));
            return true;
        });
        if (!found.empty()) t = withAttachments(plain, found, placed);
    }

    FoundRanges matched;
    if (options & FindLinks) {
        const auto &links = (options & AnyWebLink) ? webLinkPattern() : shortLinkPattern();
        if ((options & LinkTokens) && links) {
            // Links become buttons: no range is listed for them.
            found.clear();
            links->enumerateMatches(t, [&t, &found](const RegularExpression::Match &m) {
                auto a = std::make_shared<toolkit::TextAttachment>();
                a->setContentSize(foundation::Size(68, 16));
                a->setPlaceholderSize(foundation::Size(70, 16));
                a->setFontDescent(5);
                a->setFontAscent(14);
                a->setContents(foundation::Box<QString>::make(t.mid(m.range.location, m.range.length)));
                a->setUserInteractionEnabled(true);
                PUITextAttachmentType::setAttachmentType(*a, PUITextAttachmentType::LinkToken);
                found.emplace_back(m.range, std::move(a));
                return true;
            });
            if (!found.empty()) {
                // Asked for last to first, as the links have always been queued.
                QVarLengthArray<QString, kInlineFinds> queued;
                queued.reserve(found.size());
                for (auto it = found.crbegin(); it != found.crend(); ++it)
                    queued.push_back(
                        static_cast<const foundation::Box<QString> &>(*it->second->contents()).value());
                PliroShortURLManager::defaultManager()->enqueueShortURLs(
                    std::span(queued.cbegin(), queued.cend()));
                t = withAttachments(t, found, placed);
            }
        } else {
            appendMatches(links, t, PUIActiveTextRange::Link, matched);
        }
    }
    if (options & FindMentions) appendMatches(mentionPattern(), t, PUIActiveTextRange::Mention, matched);
    if (options & FindTopics) appendMatches(topicPattern(), t, PUIActiveTextRange::Topic, matched);

    PUIActiveTextRangeList ranges;
    ranges.reserve(size_t(matched.size()));
    QVarLengthArray<std::pair<Range, QColor>, kInlineRanges> colored;
    colored.reserve(matched.size());
    for (const auto &[range, flavor] : matched) {
        ranges.push_back(PUIActiveTextRange::rangeWithRange(range, flavor));
        colored.emplace_back(range, flavor == PUIActiveTextRange::Topic ? hashtagColor_ : linkColor_);
    }
    // Font, colour and paragraph style cover the whole string, attachments included.
    toolkit::AttributedString::Attributes base;
    base.font = font_;
    base.color = textColor_;
    base.paragraphStyle = paragraphStyleWithFontSize(double(p), textAlignment_);
    attributedString_ = std::make_shared<toolkit::AttributedString>(
        t, base, std::span(placed.cbegin(), placed.cend()), std::span(colored.cbegin(), colored.cend()));

    // Most statuses have no active range: they share one empty list.
    // Never destroyed, as all process-wide state: a text may be rebuilt on a worker during exit.
    static const auto &noRanges =
        *new std::shared_ptr<const PUIActiveTextRangeList>(std::make_shared<const PUIActiveTextRangeList>());
    if (ranges.empty())
        activeRanges_ = noRanges;
    else
        activeRanges_ = std::make_shared<const PUIActiveTextRangeList>(std::move(ranges));
}

std::shared_ptr<const toolkit::ParagraphStyle>
PUIAttributedText::paragraphStyleWithFontSize(double size, int32_t alignment) {
    // Keyed as the size printed with six decimals and the alignment ("14.000000-0"),
    // held as numbers so a look-up formats nothing.
    using Key = std::pair<double, int32_t>;
    static std::mutex mutex;
    static std::map<Key, std::shared_ptr<const toolkit::ParagraphStyle>> table;
    const double micro = std::round(size * 1e6);
    const Key key(std::isfinite(micro) ? micro : size, alignment);
    {
        std::lock_guard lock(mutex);
        auto it = table.find(key);
        if (it != table.end()) return it->second;
    }
    auto style = std::make_shared<toolkit::ParagraphStyle>();
    style->lineBreakMode = toolkit::LineBreakMode::WordWrap;
    style->alignment = (alignment >= 1 && alignment <= 3) ? alignment : 0;
    style->baseWritingDirection = toolkit::WritingDirection::LeftToRight;
    style->minimumLineHeight = std::ceil(1.25 * size);
    style->maximumLineHeight = std::ceil(1.5 * size);
    style->maximumLineSpacing = 0;
    style->minimumLineSpacing = 0;
    style->lineSpacing = 0;
    std::lock_guard lock(mutex);
    // Two threads may miss at once: the first insertion wins, so a key has one style.
    return table.emplace(key, std::move(style)).first->second;
}
