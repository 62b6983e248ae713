#pragma once

// Fonts by PostScript or family name through one table that maps the names the
// screens use onto installed Noto faces (with CJK and emoji fallback). Sizes are
// in points, drawn as that many pixels at scale 1.

#include <QFont>
#include <QString>

#include <memory>
#include <optional>

namespace toolkit {

class Font {
public:
    // Null when the name is not in the table (no fallback): callers that want a
    // chain try several names.
    static std::optional<Font> named(const QString &name, double size);
    static Font systemFont(double size);
    static Font boldSystemFont(double size);
    static bool isKnownName(const QString &name);

    const QString &name() const { return name_; }
    double pointSize() const { return size_; }
    const QFont &qfont() const { return font_; }
    double ascender() const;
    double descender() const; // negative, below the baseline
    double lineHeight() const;

private:
    Font(QString name, double size, QFont font)
        : name_(std::move(name)), size_(size), font_(std::move(font)) {}
    QString name_;
    double size_;
    QFont font_;
};

} // namespace toolkit
