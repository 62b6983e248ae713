/*
 * Checks that keys used in the program's sources have a readable English text. A small C++ lexer
 * turns each source file into identifiers, literals and punctuation, and a second pass picks the
 * literals inside localizing calls. The keys found are gathered with the files that use them, and
 * those that no person should see raw must come back from the localizer changed. A separate test
 * runs the scanner on a fixed snippet, so that a scanning error shows apart from a missing text.
 */
#include "LocalizedStrings.h"
#include "CheckoutPaths.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringView>

#include <gtest/gtest.h>

#include <map>
#include <set>

TEST(LocalizedStrings, EnglishKeysAndBundleOnlyKeys) {
    EXPECT_EQ(foundation::localized("Retweet failed"), QStringLiteral("Retweet failed"));
    EXPECT_EQ(foundation::localized(QStringLiteral("发送")), QStringLiteral("发送"));
    EXPECT_EQ(foundation::localized("composer_send_key"), QStringLiteral("Send"));
    EXPECT_EQ(foundation::localized("status_bar_followers_key"), QStringLiteral("New Followers"));
    // An untranslated key comes back as itself, so a result still ending in "_key" means its text
    // is absent.
    for (const char *key : {"composer_reply_key", "composer_repost_key", "composer_location_key",
                            "imageviewer_download_success_key", "status_bar_tweets_key",
                            "status_bar_mentions_key", "status_bar_comments_key", "status_bar_messages_key"})
        EXPECT_FALSE(foundation::localized(key).endsWith(QStringLiteral("_key"))) << key;
}

namespace {

// The keys a source text hands to the localizer: the string literals inside the
// parentheses of `localized(…)` and `tr(…)`, and those marked where a table keeps
// them (`QT_TRANSLATE_NOOP("Pliro", …)`). Comments, character literals and raw
// strings are skipped; adjacent literals are one key.
class KeyScanner {
public:
    explicit KeyScanner(const QString &text) : s_(text) {}

    // lex() appends to tokens_ without clearing it, so use a scanner for one call only.
    QStringList keys() {
        lex();
        QStringList out;
        // Written as i + 1 because size() - 1 would wrap around on an empty token list.
        for (size_t i = 0; i + 1 < tokens_.size(); ++i) {
            const Token &name = tokens_[i];
            if (name.kind != Identifier || tokens_[i + 1].text != QLatin1String("(")) continue;
            const bool marked = name.text == QLatin1String("QT_TRANSLATE_NOOP");
            if (!marked && name.text != QLatin1String("localized") && name.text != QLatin1String("tr"))
                continue;
            QStringList literals;
            bool joining = false;
            int depth = 0;
            // Starts on the opening parenthesis, so depth is 1 before any argument. In
            // localized(QStringLiteral("plain_key")) it goes 1, 2, 1, 0 and the walk stops at the
            // outer closing one.
            for (size_t j = i + 1; j < tokens_.size(); ++j) {
                const Token &t = tokens_[j];
                if (t.kind == Punctuation && t.text == QLatin1String("(")) ++depth;
                if (t.kind == Punctuation && t.text == QLatin1String(")") && --depth == 0) break;
                if (t.kind == Literal) {
                    // Joins only when the token just before was a literal too: "first " "second"
                    // becomes one key, while the colon in on ? "on_key" : "off_key" keeps two
                    // apart.
                    if (joining)
                        literals.back() += t.text;
                    else
                        literals << t.text;
                }
                joining = t.kind == Literal;
            }
            if (marked && !literals.isEmpty()) literals.removeFirst(); // the context
            // The outer loop still visits the tokens inside these parentheses, so a localizing
            // call nested in another reports its key twice. The caller's map of sets absorbs the
            // repeat.
            out << literals;
        }
        return out;
    }

private:
    enum Kind { Identifier, Literal, Punctuation };
    struct Token {
        Kind kind;
        QString text;
    };

    static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    // Branch order matters: comments are tested before a slash can become punctuation, and digits
    // before names, since isNameChar accepts digits too. Every branch moves i forward, which ends
    // the loop.
    void lex() {
        qsizetype i = 0;
        const qsizetype n = s_.size();
        // Gives a null character past the end, so looking ahead needs no bounds check.
        const auto at = [&](qsizetype k) { return k < n ? s_[k] : QChar(); };
        while (i < n) {
            const QChar c = s_[i];
            if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('/')) {
                const qsizetype end = s_.indexOf(QLatin1Char('\n'), i);
                i = end < 0 ? n : end;
            } else if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                const qsizetype end = s_.indexOf(QLatin1String("*/"), i + 2);
                i = end < 0 ? n : end + 2;
            } else if (c == QLatin1Char('"')) {
                i = literal(i + 1, QLatin1Char('"'), true);
            } else if (c == QLatin1Char('\'')) {
                // Read but not kept: without this branch the quote in '"' would open a string and
                // swallow the code after it.
                i = literal(i + 1, QLatin1Char('\''), false);
            } else if (c.isDigit()) {
                // Takes a number whole, with its digit separators; the apostrophe in 1'000 would
                // otherwise start a character literal.
                while (i < n &&
                       (isNameChar(s_[i]) || s_[i] == QLatin1Char('.') || s_[i] == QLatin1Char('\'')))
                    ++i;
            } else if (isNameChar(c)) {
                const qsizetype start = i;
                while (i < n && isNameChar(s_[i]))
                    ++i;
                const QStringView word = QStringView(s_).mid(start, i - start);
                const bool prefix = word == u"u8" || word == u"u" || word == u"U" || word == u"L";
                // Raw only when the whole word is R or an encoding prefix plus R, as in u8R; a
                // longer name that merely ends in R stays an identifier.
                if (at(i) == QLatin1Char('"') &&
                    (word.endsWith(u'R') &&
                     (word.size() == 1 || prefix || word.chopped(1) == u"u8" || word.chopped(1) == u"u" ||
                      word.chopped(1) == u"U" || word.chopped(1) == u"L"))) {
                    i = rawLiteral(i + 1);
                } else if (at(i) == QLatin1Char('"') && prefix) {
                    // The prefix leaves no token, so u"a" u"b" are still neighbours and join into
                    // one key.
                    i = literal(i + 1, QLatin1Char('"'), true);
                } else {
                    tokens_.push_back({Identifier, word.toString()});
                }
            } else {
                if (!c.isSpace()) tokens_.push_back({Punctuation, QString(c)});
                ++i;
            }
        }
    }

    // A raw literal from `i` (just past its quote): delimiter, "(", text, ")" delimiter quote.
    qsizetype rawLiteral(qsizetype i) {
        // The delimiter lies between the quote and the parenthesis: for R"src( the text ends at
        // )src" and a plain )" inside does not close it.
        const qsizetype open = s_.indexOf(QLatin1Char('('), i);
        if (open < 0) return s_.size();
        const QString close = QLatin1Char(')') + s_.mid(i, open - i) + QLatin1Char('"');
        const qsizetype end = s_.indexOf(close, open + 1);
        // Without a closing delimiter the literal runs to the end of the text.
        tokens_.push_back({Literal, s_.mid(open + 1, (end < 0 ? s_.size() : end) - open - 1)});
        return end < 0 ? s_.size() : end + close.size();
    }

    // Reads a quoted literal from `i` (just past the opening quote); answers the index past its end.
    qsizetype literal(qsizetype i, QChar quote, bool keep) {
        QString text;
        while (i < s_.size() && s_[i] != quote) {
            // Takes the backslash and the next character together, so an escaped quote does not
            // end the literal. \n and \t are decoded; other escapes keep just the character after
            // the backslash.
            if (s_[i] == QLatin1Char('\\') && i + 1 < s_.size()) {
                const QChar e = s_[i + 1];
                text += e == QLatin1Char('n') ? QChar('\n') : e == QLatin1Char('t') ? QChar('\t') : e;
                i += 2;
            } else {
                text += s_[i++];
            }
        }
        if (keep) tokens_.push_back({Literal, text});
        // For an unterminated literal this is one past the end of the text, which still stops the
        // loop in lex().
        return i + 1;
    }

    const QString s_;
    std::vector<Token> tokens_;
};

// A key that is not itself the text a person reads: a lower-case word or a name
// with underscores, or one in another script than the English the program shows.
bool needsItsOwnText(const QString &key) {
    // The first form takes lower-case words such as "timeline", the second mixed-case names with
    // an underscore such as "emoticon_groupname_Default". "OK" and "Send message to:" fit neither.
    static const QRegularExpression name(QStringLiteral("^[a-z0-9_]+$|^[A-Za-z0-9]*_[A-Za-z0-9_]*$"));
    static const QRegularExpression cjk(QStringLiteral("[\\x{3000}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    // The second pattern has no anchors, so one such character anywhere is enough, as in "%@
    // 条新信息".
    return name.match(key).hasMatch() || cjk.match(key).hasMatch();
}

} // namespace

TEST(LocalizedStrings, EveryKeyTheSourcesLocalizeHasAnEnglishText) {
    std::map<QString, std::set<QString>> keys; // key → files
    QDirIterator files(QString::fromUtf8(checkout::sourceDir()),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int scanned = 0;
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        ++scanned;
        // keys() returns its list by value, so the loop does not depend on the temporary scanner.
        for (const QString &key : KeyScanner(QString::fromUtf8(file.readAll())).keys())
            keys[key].insert(QFileInfo(file.fileName()).fileName());
    }
    // With no files read, the loop over the keys would pass without checking anything.
    ASSERT_GT(scanned, 0) << checkout::sourceDir();
    // The scan finds keys both in calls and in marked tables.
    for (const char *known :
         {"composer_send_key", "user_followers_title_key", "bio", "status_bar_tweets_key"})
        EXPECT_TRUE(keys.count(QString::fromUtf8(known))) << known;
    for (const auto &[key, where] : keys) {
        // Plain English keys may equal their own text, so comparing them would report false
        // errors.
        if (!needsItsOwnText(key)) continue;
        // The set holds at least one file, since a key enters the map together with its file name;
        // begin() is therefore valid.
        EXPECT_NE(foundation::localized(key), key)
            << "no English text for \"" << key.toStdString() << "\" (" << where.begin()->toStdString() << ")";
    }
}

TEST(LocalizedStrings, TheScannerReadsCallsTablesAndSkipsComments) {
    // The snippet has its own delimiter because the json line inside contains )" and would end a
    // plain raw string.
    const QString source = QStringLiteral(R"src(
        // localized("in_a_comment")
        /* tr("also_a_comment") */
        label->setText(foundation::localized(QStringLiteral("plain_key")));
        auto t = localized(on ? "on_key" : "off_key");
        auto joined = localized("first "
                                "second");
        static const char *rows[] = {QT_TRANSLATE_NOOP("Pliro", "row_key"), "unmarked_key"};
        const char c = '"'; auto after = tr("after \"quote\"");
        auto json = R"({"localized(": "x"})";
        auto unrelated = format("not_a_key");
    )src");
    // Keys come in source order. "unmarked_key" is left out because it stands after the closing
    // parenthesis of the marker.
    EXPECT_EQ(KeyScanner(source).keys(),
              (QStringList{QStringLiteral("plain_key"), QStringLiteral("on_key"), QStringLiteral("off_key"),
                           QStringLiteral("first second"), QStringLiteral("row_key"),
                           QStringLiteral("after \"quote\"")}));
    EXPECT_TRUE(needsItsOwnText(QStringLiteral("timeline")));
    EXPECT_TRUE(needsItsOwnText(QStringLiteral("emoticon_groupname_Default")));
    EXPECT_TRUE(needsItsOwnText(QStringLiteral("%@ 条新信息")));
    EXPECT_FALSE(needsItsOwnText(QStringLiteral("Send message to:")));
    EXPECT_FALSE(needsItsOwnText(QStringLiteral("OK")));
}
