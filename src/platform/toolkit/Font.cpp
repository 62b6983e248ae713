/*
 * Turns the font names used by the screens into Qt fonts through one fixed table. A lookup by name
 * yields the family and weight, makeFont adds size and fallbacks, and the metrics are then read
 * from the resulting QFont. Names outside the table give no font.
 */
#include "Font.h"

#include <QFontMetricsF>
#include <QStringList>

#include <cmath>

namespace toolkit {

namespace {
// The name is the lookup key, matched exactly and with case; the family is what Qt is asked for.
struct Face {
    const char *name;
    const char *family;
    QFont::Weight weight;
};

// The one table of font names. Light and Medium fall back to the nearest installed weight.
constexpr Face kFaces[] = {
    {"HelveticaNeue", "Noto Sans", QFont::Normal},
    {"HelveticaNeue-Light", "Noto Sans", QFont::Light},
    {"HelveticaNeue-Medium", "Noto Sans", QFont::Medium},
    {"HelveticaNeue-Bold", "Noto Sans", QFont::Bold},
    {"Helvetica Neue", "Noto Sans", QFont::Normal},
    {"Helvetica", "Noto Sans", QFont::Normal},
    {"Helvetica-Bold", "Noto Sans", QFont::Bold},
    {".SystemFont", "Noto Sans", QFont::Normal},
    {".SystemFont-Bold", "Noto Sans", QFont::Bold},
    {"AppleColorEmoji", "Noto Color Emoji", QFont::Normal},
};

QFont makeFont(const Face &face, double size) {
    QFont f;
    const QString family = QString::fromLatin1(face.family);
    if (family == QLatin1String("Noto Color Emoji"))
        f.setFamilies({family});
    else
        f.setFamilies({family, QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans CJK JP"),
                       QStringLiteral("Noto Color Emoji")});
    f.setWeight(face.weight);
    // Points of the screens are pixels at scale 1; Qt's point sizes depend on DPI.
    if (std::fabs(size - std::round(size)) < 1e-6)
        f.setPixelSize(std::max(1, int(std::round(size))));
    else
        f.setPointSizeF(size * 72.0 / 96.0);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

const Face *find(const QString &name) {
    for (const auto &face : kFaces)
        if (name == QLatin1String(face.name)) return &face;
    return nullptr;
}
} // namespace

std::optional<Font> Font::named(const QString &name, double size) {
    const Face *face = find(name);
    if (!face) return std::nullopt;
    return Font(name, size, makeFont(*face, size));
}

bool Font::isKnownName(const QString &name) {
    return find(name) != nullptr;
}

Font Font::systemFont(double size) {
    // Dereferenced without a test, so this name must stay in kFaces.
    return *named(QStringLiteral(".SystemFont"), size);
}
Font Font::boldSystemFont(double size) {
    return *named(QStringLiteral(".SystemFont-Bold"), size);
}

double Font::ascender() const {
    return QFontMetricsF(d_->font).ascent();
}
double Font::descender() const {
    // Qt reports the descent as a positive distance; the sign is turned so that it lies below the
    // baseline with y up.
    return -QFontMetricsF(d_->font).descent();
}
double Font::lineHeight() const {
    return QFontMetricsF(d_->font).height();
}

} // namespace toolkit
