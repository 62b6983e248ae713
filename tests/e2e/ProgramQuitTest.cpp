#include "BrowserSignIn.h"
#include "ProgramDriver.h"
#include "ProgramFixture.h"
#include "Server.h"

#include <QDirIterator>
#include <QFile>

#include <csignal>
#include <functional>

#include <gtest/gtest.h>

namespace {

using namespace e2e;

// How the program ends, in its own process against the stand-in: Quit, the
// signals of a session's end, and the relaunch after the last account goes.
class ProgramQuit : public ProgramFixture {
protected:
    int mainWindow(Program &p) { return p.window("PliroMac2Window"); }
    // A later start of the signed-in person: the main window with its timeline.
    bool startSignedIn(Program &p) {
        return p.start() && p.until([&] { return mainWindow(p) != 0; });
    }
    QString composeText(Program &p, int window) {
        const QJsonArray views = p.views(window, "KQComposeTextView");
        return views.isEmpty() ? QString() : info(views.first()).value("text").toString();
    }
    // A compose window opened with Ctrl+N, with `text` typed into it (none: untouched).
    int openCompose(Program &p, const QString &text) {
        p.key(mainWindow(p), "Ctrl+N");
        int compose = 0;
        EXPECT_TRUE(p.until([&] { return (compose = p.window("KQComposeWindow")) != 0; }));
        if (compose && !text.isEmpty()) {
            p.type(compose, text);
            EXPECT_TRUE(p.until([&] { return composeText(p, compose) == text; }));
        }
        return compose;
    }
    // The shown toolkit window holding a button titled `title`, and the button's centre.
    bool alertButton(Program &p, const QString &title, int &window, QPointF &at) {
        for (const auto &w : p.windows()) {
            const QJsonObject o = w.toObject();
            if (!o.value("visible").toBool() || !o.contains("host")) continue;
            const int id = o.value("id").toInt();
            for (const auto &b : p.views(id, "toolkit::Button"))
                if (info(b).value("title").toString() == title) {
                    window = id;
                    at = centre(b);
                    return true;
                }
        }
        return false;
    }

    // The files a normal end writes: the column file, the accounts and the defaults
    // (the window's frame among them; the default frame is kept as no entry).
    static constexpr const char *kStateFiles[] = {"columns.dat", "accounts.dat", "defaults.json"};
    QString stateFile(const QString &name) const {
        QDirIterator it(desk.root.path(), {name}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }
    void removeStateFiles() const {
        for (const char *name : kStateFiles)
            if (const QString path = stateFile(name); !path.isEmpty()) QFile::remove(path);
    }
    bool stateWritten() const {
        for (const char *name : kStateFiles)
            if (stateFile(name).isEmpty()) return false;
        return true;
    }
    // What the person's folders hold, for a failure's message.
    std::string listing() const {
        std::string out;
        QDirIterator it(desk.root.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out += it.next().mid(desk.root.path().size()).toStdString() + "\n";
        return out;
    }
    // Nobody may be asked: the program ends by itself, with status 0, within two seconds.
    bool endsOnSignalWithin2s(Program &p, int signal) {
        EXPECT_TRUE(p.signal(signal));
        return p.waitForExit(2000) && p.exitCode() == 0;
    }
};

// Keyboard only: Ctrl+Q with an edited draft, the question answered in its own window by
// Escape (the program runs on, the draft stays) and then by Return (the program ends).
TEST_F(ProgramQuit, TheQuitQuestionAnswersTheKeysOfItsWindow) {
    Program p(desk);
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(signInFirstStart(p, desk));
    const int compose = openCompose(p, "a draft");
    int alert = 0;
    QPointF at;
    p.key(compose, "Ctrl+Q");
    ASSERT_TRUE(p.until([&] { return alertButton(p, "Discard", alert, at); }));
    p.key(alert, "Escape");
    ASSERT_TRUE(p.until([&] { return !alertButton(p, "Discard", alert, at); }));
    p.advance(1.0);
    EXPECT_TRUE(p.running());
    EXPECT_EQ(p.window("KQComposeWindow"), compose);
    EXPECT_EQ(composeText(p, compose), QStringLiteral("a draft"));
    p.key(compose, "Ctrl+Q");
    ASSERT_TRUE(p.until([&] { return alertButton(p, "Discard", alert, at); }));
    p.key(alert, "Return");
    ASSERT_TRUE(p.waitForExit());
    EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(ProgramQuit, QuitAsksAboutEditedCompositionsAndSignalsEndWithoutAsking) {
    {
        // --- An edited composition: Ctrl+Q asks; Cancel keeps the program running and a
        // later Ctrl+Q asks again; Discard ends it.
        Program p(desk);
        ASSERT_TRUE(p.start());
        ASSERT_TRUE(signInFirstStart(p, desk));
        const int compose = openCompose(p, "a draft");
        int alert = 0;
        QPointF at;
        p.key(compose, "Ctrl+Q");
        ASSERT_TRUE(p.until([&] { return alertButton(p, "Cancel", alert, at); }));
        p.png(alert, "quit-01-discard-question");
        p.click(alert, at);
        ASSERT_TRUE(p.until([&] { return !alertButton(p, "Cancel", alert, at); }));
        p.advance(1.0);
        EXPECT_TRUE(p.running());
        EXPECT_EQ(p.window("KQComposeWindow"), compose);
        p.key(compose, "Ctrl+Q");
        ASSERT_TRUE(p.until([&] { return alertButton(p, "Discard", alert, at); }));
        p.click(alert, at);
        ASSERT_TRUE(p.waitForExit());
        EXPECT_EQ(p.exitCode(), 0);
    }
    {
        // --- An untouched compose window asks nothing and never stops Quit.
        Program p(desk);
        ASSERT_TRUE(startSignedIn(p));
        const int compose = openCompose(p, {});
        p.key(compose, "Ctrl+Q");
        ASSERT_TRUE(p.waitForExit());
        EXPECT_EQ(p.exitCode(), 0);
    }
    {
        // --- An untouched compose window and SIGTERM: the state of a normal end is written.
        Program p(desk);
        ASSERT_TRUE(startSignedIn(p));
        openCompose(p, {});
        p.advance(0.5);
        removeStateFiles();
        EXPECT_TRUE(endsOnSignalWithin2s(p, SIGTERM));
        EXPECT_TRUE(stateWritten()) << listing();
    }
    // --- An edited composition and a session's end: nobody is asked, the state is saved.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        Program p(desk);
        ASSERT_TRUE(startSignedIn(p));
        const int compose = openCompose(p, "unsent words");
        p.png(compose, "quit-02-edited-before-signal");
        removeStateFiles();
        EXPECT_TRUE(endsOnSignalWithin2s(p, signal));
        EXPECT_TRUE(stateWritten()) << listing();
    }
    // The account is still there at the next start.
    Program p(desk);
    ASSERT_TRUE(startSignedIn(p));
    EXPECT_EQ(p.window("QDialog"), 0);
}

TEST_F(ProgramQuit, RemovingTheLastAccountWithAComposeWindowOpenStartsAFreshInstance) {
    Program p(desk);
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(signInFirstStart(p, desk));
    openCompose(p, "never sent");

    // --- The Account pane: the only account, removed and confirmed.
    const int prefs = openAccountPaneAt(p, mainWindow(p), "pliro_demo");
    ASSERT_NE(prefs, 0);
    const QJsonValue remove = widgetWhere(
        p, prefs, [](const QJsonObject &w) { return w.value("name").toString() == "removeButton"; });
    ASSERT_FALSE(remove.isUndefined());
    p.click(prefs, centre(remove));
    int box = 0;
    QPointF confirm;
    ASSERT_TRUE(p.until([&] { return alertButton(p, "Remove", box, confirm); }));
    p.png(box, "quit-03-remove-last-account");
    const qint64 old = p.pid();
    p.click(box, confirm);
    ASSERT_TRUE(p.waitForExit());
    EXPECT_EQ(p.exitCode(), 0);

    // --- The new instance shows the first sign-in window; a later start hands over to it.
    Program fresh(desk);
    ASSERT_TRUE(fresh.attach(old));
    int login = 0;
    ASSERT_TRUE(fresh.until([&] { return (login = fresh.window("QDialog")) != 0; }));
    fresh.png(login, "quit-04-relaunched-sign-in");
    EXPECT_EQ(mainWindow(fresh), 0);
    EXPECT_EQ(fresh.handOver({}), 0);
    EXPECT_TRUE(fresh.signal(SIGTERM));
}

// What the person changes is on disk within seconds: a crash (kill -9) five seconds
// after a filter was added loses nothing of it.
TEST_F(ProgramQuit, AFilterAddedFiveSecondsBeforeAKillIsThereAtTheNextStart) {
    const auto openFiltersPane = [&](Program &p) {
        p.key(mainWindow(p), "Ctrl+,");
        int prefs = 0;
        EXPECT_TRUE(p.until([&] { return (prefs = p.windowNamed("PreferencesWindow")) != 0; }));
        const QJsonValue tab = widgetWhere(p, prefs, [](const QJsonObject &w) {
            return w.value("action").toString() == "FiltersPreferences";
        });
        EXPECT_FALSE(tab.isUndefined());
        p.click(prefs, centre(tab));
        EXPECT_TRUE(p.until([&] {
            return !widgetWhere(p, prefs, [](const QJsonObject &w) {
                        return w.value("name").toString() == "add-keyword";
                    }).isUndefined();
        }));
        return prefs;
    };
    const auto keywords = [&](Program &p, int prefs) {
        QStringList shown;
        const QJsonValue table = widgetWhere(
            p, prefs, [](const QJsonObject &w) { return w.value("name").toString() == "keywordTableView"; });
        for (const auto &r : table.toObject().value("rows").toArray())
            shown << r.toObject().value("text").toString();
        return shown;
    };
    {
        Program p(desk);
        ASSERT_TRUE(p.start());
        ASSERT_TRUE(signInFirstStart(p, desk));
        const int prefs = openFiltersPane(p);
        ASSERT_NE(prefs, 0);
        p.click(prefs, centre(widgetWhere(p, prefs, [](const QJsonObject &w) {
                    return w.value("name").toString() == "add-keyword";
                })));
        int sheet = 0;
        ASSERT_TRUE(p.until([&] { return (sheet = p.windowNamed("keywordAddingPanel")) != 0; }));
        p.type(sheet, "thunder");
        p.key(sheet, "Return");
        ASSERT_TRUE(p.until([&] { return keywords(p, prefs).contains("thunder"); }));
        p.png(prefs, "quit-05-filter-before-kill");
        p.advance(5.0);
        ASSERT_TRUE(p.signal(SIGKILL));
        p.waitForExit(kGuardMs);
    }
    Program again(desk);
    ASSERT_TRUE(startSignedIn(again));
    const int prefs = openFiltersPane(again);
    ASSERT_NE(prefs, 0);
    EXPECT_TRUE(again.until([&] { return keywords(again, prefs).contains("thunder"); }))
        << keywords(again, prefs).join(", ").toStdString();
    again.png(prefs, "quit-06-filter-after-kill");
    EXPECT_TRUE(again.signal(SIGTERM));
    EXPECT_TRUE(again.waitForExit());
}

} // namespace
