#pragma once

// The default fonts. The first group names one face each; the second tries a
// chain of names and ends at the system font. Every name goes through the
// toolkit's font table, which holds the first group's names, so none of them
// comes back empty.

#include "Font.h"

class PUIFontAdditions {
public:
    static toolkit::Font defaultFontOfSize(double size);       // "HelveticaNeue"
    static toolkit::Font lightDefaultFontOfSize(double size);  // "HelveticaNeue-Light"
    static toolkit::Font mediumDefaultFontOfSize(double size); // "HelveticaNeue-Medium"
    static toolkit::Font boldDefaultFontOfSize(double size);   // "HelveticaNeue-Bold"

    // "Helvetica Neue", "HelveticaNeue", "Helvetica", then the system font.
    static toolkit::Font defaultFontWithSize(double size);
    // "HelveticaNeue-Bold", "Helvetica Neue-Bold", "Helvetica-Bold", then the bold system font.
    static toolkit::Font defaultBoldFontWithSize(double size);
};
