#pragma once

// A test suite whose cases share one stand-in service, started once per suite
// and reset before every case. Only tests that link pliro_sandbox include it.

#include "Server.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

class SandboxSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        serverHolder() = std::make_unique<sandbox::Server>();
        server = serverHolder().get();
        ASSERT_TRUE(server->start()) << server->lastError();
    }
    static void TearDownTestSuite() {
        serverHolder().reset();
        server = nullptr;
    }
    void SetUp() override { server->reset(); }

    static inline sandbox::Server *server = nullptr; // owned by serverHolder()

private:
    static std::unique_ptr<sandbox::Server> &serverHolder() {
        static std::unique_ptr<sandbox::Server> holder;
        return holder;
    }
};

} // namespace testsupport
