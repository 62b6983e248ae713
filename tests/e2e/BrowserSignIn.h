#pragma once

// The browser's part of a sign-in against the stand-in: the page, its hidden
// state, the form, and the redirect to the program's scheme.

#include "ProgramDriver.h"

#include <QRegularExpression>
#include <QUrl>

#include <httplib.h>

#include <string>

#include <gtest/gtest.h>

namespace e2e {

// Answers the scheme's URL the page redirects to (empty when it did not).
inline std::string signInInBrowser(const QUrl &page) {
    httplib::Client browser("127.0.0.1", page.port());
    auto form = browser.Get((page.path() + "?" + page.query(QUrl::FullyEncoded)).toStdString());
    EXPECT_TRUE(form);
    if (!form) return {};
    const auto state = QRegularExpression(R"re(name="state" value="([0-9a-f]+)")re")
                           .match(QString::fromStdString(form->body));
    EXPECT_TRUE(state.hasMatch()) << form->body;
    auto done = browser.Post(page.path().toStdString(),
                             "username=pliro_demo&password=sandbox&state=" + state.captured(1).toStdString(),
                             "application/x-www-form-urlencoded");
    EXPECT_TRUE(done && done->status == 302);
    return done ? done->get_header_value("Location") : std::string();
}

// A first start signed in as a person does it: Return on the sign-in window, the
// page in the browser, and the desktop handing the scheme's URL to the program.
// True once the main window shows.
inline bool signInFirstStart(Program &p, const Desk &desk) {
    int login = 0;
    if (!p.until([&] { return (login = p.window("QDialog")) != 0; })) return false;
    p.key(login, "Return");
    if (!p.until([&] { return !desk.opened().isEmpty(); })) return false;
    const std::string location = signInInBrowser(QUrl(desk.opened().constLast()));
    if (location.rfind("pliromac://done?", 0) != 0) return false;
    if (p.handOver({QString::fromStdString(location)}) != 0) return false;
    return p.until([&] { return p.window("PliroMac2Window") != 0; });
}

} // namespace e2e
