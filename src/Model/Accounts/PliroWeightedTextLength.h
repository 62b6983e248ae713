#pragma once

// The length the service counts for a text, shared by the composer's counter and
// the quotation rule: two ASCII characters or blanks weigh one, every other
// UTF-16 unit weighs one, a text of blanks alone weighs nothing.

#include <QString>

#include <cstdint>

// Blanks are exactly U+0020 and U+0009, whatever the user's locale: the C
// library's isblank() follows the locale Qt switches to at start-up, which would
// make the same text count differently for different users.
int64_t PliroWeightedTextLength(const QString &text);
