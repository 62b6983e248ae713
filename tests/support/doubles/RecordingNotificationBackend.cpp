/*
 * Empties the recorded calls; the capability flags keep their values.
 */
#include "RecordingNotificationBackend.h"

namespace desktop {

void RecordingNotificationBackend::clear() {
    shown_.clear();
    withdrawn_.clear();
    withdrawAllCount_ = 0;
}

} // namespace desktop
