/*
 * Exercises deferred loading of a shared library, with a binder callback that fills function
 * pointers at the first load. The outcome is kept: later loads give the same answer without
 * binding or logging again. The success case races threads on one object, and the failure cases
 * run as one parameterized test.
 */
#include "LazyLibrary.h"

#include "Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using foundation::LazyLibrary;
using foundation::LogCapture;

namespace {

using UnaryMath = double (*)(double);

TEST(LazyLibrary, OpensAndBindsOnceAtTheFirstUseFromAnyThread) {
    UnaryMath cosine = nullptr, root = nullptr;
    std::atomic<int> binds{0};
    LazyLibrary math("libm.so.6", QStringLiteral("math"), [&](LazyLibrary::Symbols &resolve) {
        ++binds;
        return resolve("cos", cosine) && resolve("sqrt", root);
    });
    EXPECT_EQ(binds, 0) << "nothing is opened before the first use";

    std::vector<std::thread> threads;
    std::atomic<int> loaded{0};
    // Eight threads race for the first load; each must see success, while the binder runs once for
    // all of them.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { loaded += math.load() ? 1 : 0; });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(loaded, 8);
    EXPECT_TRUE(math.load());
    EXPECT_EQ(binds, 1);
    ASSERT_TRUE(cosine && root);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(root(9.0), 3.0);
}

struct FailureCase {
    const char *name;
    QByteArray fileName;
    const char *symbol;
    QString logged;
};

class LazyLibraryFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LazyLibraryFailure, AnswersFalseForGoodAndLogsOnce) {
    const auto &c = GetParam();
    LogCapture capture;
    UnaryMath slot = nullptr;
    int binds = 0;
    LazyLibrary library(c.fileName, QStringLiteral("test"), [&](LazyLibrary::Symbols &resolve) {
        ++binds;
        // "cos" resolves first in the missing-symbol case, so missing() must name the second
        // lookup, the one that failed.
        const bool found = resolve("cos", slot) && resolve(c.symbol, slot);
        EXPECT_EQ(resolve.missing(), QByteArray(c.symbol));
        return found;
    });
    EXPECT_FALSE(library.load());
    EXPECT_FALSE(library.load());
    // Zero is allowed as well, for a library that cannot be opened.
    EXPECT_LE(binds, 1);
    const auto lines = capture.lines();
    // Two failed loads leave one line, so the failure is remembered and not reported again.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, c.logged);
}

// The last argument names each case; GoogleTest accepts only letters, digits and underscores
// there, so the names have no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, LazyLibraryFailure,
    ::testing::Values(FailureCase{"MissingLibrary", "libpliro-none.so.0", "cos",
                                  QStringLiteral("test: libpliro-none.so.0 cannot be opened")},
                      // An empty name would otherwise open the program itself.
                      FailureCase{"EmptyName", "", "cos", QStringLiteral("test:  cannot be opened")},
                      FailureCase{"MissingSymbol", "libm.so.6", "pliro_no_such_function",
                                  QStringLiteral("test: libm.so.6 lacks pliro_no_such_function")}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
