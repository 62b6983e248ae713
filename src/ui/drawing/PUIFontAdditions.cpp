/*
 * Looks up the app's Helvetica Neue faces by name at a given size and falls back to a system font,
 * bold for the bold variants, when no name resolves.
 */
#include "PUIFontAdditions.h"

#include <initializer_list>

using toolkit::Font;

namespace {
// Names are tried from left to right and the first hit wins. The fallback is passed by value, so
// callers build the system font even when a name matches.
Font firstOf(std::initializer_list<const char *> names, double size, Font last) {
    for (const char *name : names)
        if (auto f = Font::named(QString::fromLatin1(name), size)) return *f;
    return last;
}
} // namespace

Font PUIFontAdditions::defaultFontOfSize(double size) {
    return firstOf({"HelveticaNeue"}, size, Font::systemFont(size));
}

Font PUIFontAdditions::lightDefaultFontOfSize(double size) {
    return firstOf({"HelveticaNeue-Light"}, size, Font::systemFont(size));
}

Font PUIFontAdditions::mediumDefaultFontOfSize(double size) {
    return firstOf({"HelveticaNeue-Medium"}, size, Font::systemFont(size));
}

Font PUIFontAdditions::boldDefaultFontOfSize(double size) {
    return firstOf({"HelveticaNeue-Bold"}, size, Font::boldSystemFont(size));
}

Font PUIFontAdditions::defaultFontWithSize(double size) {
    return firstOf({"Helvetica Neue", "HelveticaNeue", "Helvetica"}, size, Font::systemFont(size));
}

Font PUIFontAdditions::defaultBoldFontWithSize(double size) {
    return firstOf({"HelveticaNeue-Bold", "Helvetica Neue-Bold", "Helvetica-Bold"}, size,
                   Font::boldSystemFont(size));
}
