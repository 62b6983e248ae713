#pragma once

// Counts the key-downs that came to the end of a responder chain with no responder
// taking them: the host compares the count around a delivery to learn whether a key
// is left for the window's buttons. Main thread only.

#include <cstdint>

namespace toolkit {

class UnhandledKeys {
public:
    static uint64_t count();
    // Called where a key-down finds no next responder.
    static void note();
};

} // namespace toolkit
