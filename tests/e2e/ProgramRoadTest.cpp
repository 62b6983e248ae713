#include "ProgramDriver.h"
#include "Server.h"

#include <QRegularExpression>
#include <QUrl>

#include <httplib.h>

#include <gtest/gtest.h>

namespace {

using namespace e2e;

// The person's day with the real program, in its own process, against the stand-in.
class ProgramRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.lastError();
        std::string error;
        const QString settings = desk.path("settings.json");
        ASSERT_TRUE(desk.prepare(settings));
        ASSERT_TRUE(server.writeSettings(settings.toStdString(), error)) << error;
    }

    // The browser: the page, its hidden state, the form, the redirect to the scheme.
    std::string signInInBrowser(const QUrl &page) {
        httplib::Client browser("127.0.0.1", page.port());
        auto form = browser.Get((page.path() + "?" + page.query(QUrl::FullyEncoded)).toStdString());
        EXPECT_TRUE(form);
        if (!form) return {};
        const auto state = QRegularExpression(R"re(name="state" value="([0-9a-f]+)")re")
                               .match(QString::fromStdString(form->body));
        EXPECT_TRUE(state.hasMatch()) << form->body;
        auto done =
            browser.Post(page.path().toStdString(),
                         "username=pliro_demo&password=sandbox&state=" + state.captured(1).toStdString(),
                         "application/x-www-form-urlencoded");
        EXPECT_TRUE(done && done->status == 302);
        return done ? done->get_header_value("Location") : std::string();
    }

    int mainWindow(Program &program) { return program.window("PliroMac2Window"); }
    QJsonArray statusCells(Program &program) { return program.views(mainWindow(program), "KQStatusCell"); }

    sandbox::Server server;
    Desk desk;
};

TEST_F(ProgramRoad, ADayWithTheProgram) {
    Program program(desk);
    ASSERT_TRUE(program.start());

    // --- Sign in: Return on the sign-in window opens the stand-in's page in the "browser".
    int login = 0;
    ASSERT_TRUE(program.until([&] { return (login = program.window("QDialog")) != 0; }));
    program.png(login, "01-sign-in");
    program.key(login, "Return");
    ASSERT_TRUE(program.until([&] { return !desk.opened().isEmpty(); }));
    const QUrl page(desk.opened().constFirst());
    ASSERT_EQ(page.path(), "/_auth/new.php") << page.toString().toStdString();
    const std::string location = signInInBrowser(page);
    ASSERT_EQ(location.rfind("pliromac://done?", 0), 0u) << location;
    // The desktop starts the program again with the scheme's URL; it hands it over.
    EXPECT_EQ(program.handOver({QString::fromStdString(location)}), 0);

    // --- The home timeline fills.
    ASSERT_TRUE(program.until([&] { return mainWindow(program) != 0; }));
    ASSERT_TRUE(program.until([&] { return statusCells(program).size() >= 3; }));
    const int main = mainWindow(program);
    program.advance(1.0);
    program.png(main, "02-home-timeline");
}

} // namespace
