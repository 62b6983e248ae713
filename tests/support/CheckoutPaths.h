#pragma once

// Paths of this checkout and of what its build made. Each test executable gets
// them from a source that CMake writes for it (tests/CMakeLists.txt), so the
// sources that use them compile alike in every checkout and a compiler cache
// serves a fresh clone.
namespace checkout {

const char *pliroExecutable(); // the program a test starts (pliro-e2e for e2e_tests)
const char *crashProbe();
const char *exitProbe();
const char *sourceDir(); // the program's sources (src/)
const char *locationModule();
const char *sandboxSeed();

} // namespace checkout
