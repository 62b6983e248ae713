/*
 * Keeps one process-wide running total that is never reset here.
 */
#include "UnhandledKeys.h"

namespace toolkit {

namespace {
uint64_t unhandled = 0;
} // namespace

uint64_t UnhandledKeys::count() {
    return unhandled;
}

void UnhandledKeys::note() {
    ++unhandled;
}

} // namespace toolkit
