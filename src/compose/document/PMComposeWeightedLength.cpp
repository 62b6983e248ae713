/*
 * Counts the text's full weighted length, then corrects it for each link found by the composer's
 * parser.
 */
#include "PMComposeWeightedLength.h"

#include "PUIAttributedText.h"
#include "PliroWeightedTextLength.h"

int64_t PMComposeWeightedLength(const QString &text) {
    const int64_t total = PliroWeightedTextLength(text);
    PUIAttributedText parsed;
    parsed.setPlainText(text);
    parsed.setParseOptions(PUIAttributedText::kComposerParseOptions);
    const auto ranges = parsed.activeRanges();
    return ranges ? total + PMComposeLinkAdjustment(text, *ranges) : total;
}

int64_t PMComposeLinkAdjustment(const QString &text, const PUIActiveTextRangeList &ranges) {
    int64_t adjustment = 0;
    // Without emoticons or link buttons the parsed string is the text itself.
    for (const auto &r : ranges) {
        if (r->rangeFlavor() != 1) continue;
        const foundation::Range range = r->rangeValue();
        const int64_t length =
            PliroWeightedTextLength(text.mid(qsizetype(range.location), qsizetype(range.length)));
        // A link of length 23 adds −13 and so counts 10. One of length 75 adds −65 + 5 = −60 and
        // counts 15.
        adjustment += 10 - length;
        if (length >= 71) adjustment += length - 70;
    }
    return adjustment;
}
