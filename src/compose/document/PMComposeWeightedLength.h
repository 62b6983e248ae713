#pragma once

// The total a compose window counts against the service's limit: the weighted
// length of the whole text, with every link counted as 10 plus whatever its own
// weighted length exceeds 70.

#include <QString>

#include <cstdint>

int64_t PMComposeWeightedLength(const QString &text);
