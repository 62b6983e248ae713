#pragma once

// The total a compose window counts against the service's limit: the weighted
// length of the whole text, with every link counted as 10 plus whatever its own
// weighted length exceeds 70.

#include <QString>

#include <cstdint>

#include "PUIAttributedText.h"

int64_t PMComposeWeightedLength(const QString &text);

// What the links among `ranges` (parsed from `text`) add to its weighted length.
// Links never span a line, so the lines' own amounts add up to the whole text's.
int64_t PMComposeLinkAdjustment(const QString &text, const PUIActiveTextRangeList &ranges);
