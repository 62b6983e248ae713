#include "PMComposeWeightedLength.h"

#include "PUIAttributedText.h"
#include "PliroWeightedTextLength.h"

int64_t PMComposeWeightedLength(const QString &text) {
    int64_t total = PliroWeightedTextLength(text);
    PUIAttributedText parsed;
    parsed.setPlainText(text);
    parsed.setParseOptions(PUIAttributedText::kComposerParseOptions);
    const auto ranges = parsed.activeRanges();
    if (!ranges) return total;
    // Without emoticons or link buttons the parsed string is the text itself.
    for (const auto &r : *ranges) {
        if (r->rangeFlavor() != 1) continue;
        const foundation::Range range = r->rangeValue();
        const int64_t length =
            PliroWeightedTextLength(text.mid(qsizetype(range.location), qsizetype(range.length)));
        total = total - length + 10;
        if (length >= 71) total += length - 70;
    }
    return total;
}
