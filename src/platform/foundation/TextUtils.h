#pragma once

// Text helpers shared by the parsers, the request builders and every place that
// shows a service text.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace foundation {

// Bounds on service text. The service's texts are a few hundred UTF-16 units at
// most; a longer one would block the main thread while it is laid out, open a
// window wider than the screen or push megabytes to another program. The model
// keeps the whole text (copy, web links); what is drawn, measured or handed on
// is bounded.
// Wrapped texts: rows, bubbles, profile values.
inline constexpr qsizetype kMaximumDisplayedLength = 3000;
// One line: names, titles, menu lines, tool tips, notifications.
inline constexpr qsizetype kMaximumLineLength = 300;
// A name quoted inside a line, which keeps its own words ("@… is following you").
inline constexpr qsizetype kMaximumQuotedLength = 64;

// The text itself when it has at most `maximumLength` units; otherwise its
// longest head of whole grapheme clusters within them, followed by "…". Costs
// the same for a megabyte as for the bound.
QString boundedText(const QString &text, qsizetype maximumLength = kMaximumDisplayedLength);
// One line: the text bounded at `maximumLength`, its line breaks (CR, LF, CR LF,
// VT, FF, NEL, U+2028, U+2029) each made one space.
QString boundedLine(const QString &text, qsizetype maximumLength = kMaximumLineLength);

// The number at the head of a text: leading blanks, an optional sign, then
// decimal digits up to the first other character. No digits gives 0; values
// beyond the type's range saturate at its minimum or maximum.
int32_t leadingInt32(QStringView text);
int64_t leadingInt64(QStringView text);

// Replaces "%XX" escapes, read as UTF-8. Answers nothing when an escape is
// malformed or the bytes are not valid UTF-8. "+" is left as it is.
std::optional<QString> percentDecode(QStringView text);

// Percent-encodes everything but the RFC 3986 unreserved characters
// (A-Z a-z 0-9 - . _ ~), so "+", "&", "=", "%" and blanks all survive a query.
QByteArray formEncode(QStringView text);

// An ordered list of parameters in which a key may repeat.
class ParameterList {
  public:
    ParameterList() = default;
    ParameterList(std::initializer_list<std::pair<QString, QString>> items);

    void append(const QString &key, const QString &value);
    // Appends the decimal text of the number.
    void append(const QString &key, int64_t value);
    void appendUnsigned(const QString &key, uint64_t value);

    bool contains(const QString &key) const;
    // The first value of the key, or a null text.
    QString value(const QString &key) const;
    QStringList values(const QString &key) const;
    const std::vector<std::pair<QString, QString>> &items() const { return items_; }
    bool isEmpty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }

    // "k=v&k=v" with keys and values form-encoded, in insertion order.
    QByteArray formEncoded() const;

    friend bool operator==(const ParameterList &, const ParameterList &) = default;

  private:
    std::vector<std::pair<QString, QString>> items_;
};

} // namespace foundation
