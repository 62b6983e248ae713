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

    // Copies share one description: every run of an attributed string holds its
    // font, and a copy then counts one reference, not one for the name and one
    // for the QFont. Copying is also what a move does, so no Font is ever empty.
    Font(const Font &) = default;
    Font &operator=(const Font &) = default;

    const QString &name() const { return d_->name; }
    double pointSize() const { return d_->size; }
    const QFont &qfont() const { return d_->font; }
    double ascender() const;
    double descender() const; // negative, below the baseline
    double lineHeight() const;

private:
    struct Description {
        QString name;
        double size;
        QFont font;
    };
    Font(QString name, double size, QFont font)
        : d_(std::make_shared<const Description>(Description{std::move(name), size, std::move(font)})) {}
    // Never changed once made.
    std::shared_ptr<const Description> d_;
};

} // namespace toolkit
