// A program that holds a secret and then crashes, with the crash reporter
// installed as the program installs it:
//     crash_probe <report folder> fault|terminate <secret>
// "fault" writes through a null pointer (SIGSEGV); "terminate" lets an
// exception carrying the secret escape (std::terminate, then SIGABRT).

#include "PMAppVersionManager.h"
#include "PliroCrashReporter.h"

#include <QString>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

[[noreturn]] __attribute__((noinline)) void crashHolding(const std::string &secret, bool fault) {
    // The secret lives on the stack and on the heap while the process goes down.
    volatile char onStack[256] = {};
    for (size_t i = 0; i < secret.size() && i + 1 < sizeof onStack; ++i)
        onStack[i] = secret[i];
    const QString onHeap = QString::fromStdString(secret);
    if (!fault) throw std::runtime_error(onHeap.toStdString());
    volatile int *volatile nowhere = nullptr;
    *nowhere = onStack[0];
    __builtin_trap();
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) return 2;
    auto reporter = std::make_shared<PliroCrashReporter>(QString::fromLocal8Bit(argv[1]));
    if (!reporter->install(QString::number(PMAppVersionManager::currentBuild()))) return 3;
    crashHolding(argv[3], std::strcmp(argv[2], "fault") == 0);
}
