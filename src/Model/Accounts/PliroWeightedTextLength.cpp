#include "PliroWeightedTextLength.h"

#include <cmath>

int64_t PliroWeightedTextLength(const QString &text) {
    int64_t blanks = 0, ascii = 0, wide = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t')
            ++blanks;
        else if (u <= 127)
            ++ascii;
        else
            ++wide;
    }
    if (ascii + wide == 0) return 0;
    // The half is taken in single precision, as the service's own counter does.
    const float half = std::ceil(float(ascii + blanks) * 0.5f);
    return wide + int64_t(half);
}
