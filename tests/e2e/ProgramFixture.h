#pragma once

// A test of the real program in its own process: the stand-in started on 127.0.0.1
// and a private desk (HOME and the XDG folders) whose settings point at it.

#include "ProgramDriver.h"
#include "Server.h"

#include <gtest/gtest.h>

#include <string>

namespace e2e {

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError();
        std::string error;
        const QString settings = desk.path("settings.json");
        ASSERT_TRUE(desk.prepare(settings));
        ASSERT_TRUE(server.writeSettings(settings.toStdString(), error)) << error;
    }

    sandbox::Server server;
    Desk desk;
};

} // namespace e2e
