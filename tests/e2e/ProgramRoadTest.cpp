#include "BrowserSignIn.h"
#include "ProgramDriver.h"
#include "ProgramFixture.h"
#include "Server.h"

#include <QColor>
#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include <httplib.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using namespace e2e;

// The person's day with the real program, in its own process, against the stand-in.
class ProgramRoad : public ProgramFixture {
protected:
    // A file as a program that does not care makes it: 0644.
    static bool writeOpenFile(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() &&
               f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // The first file of that name below one of the desk's folders (empty when none).
    QString findFile(const QString &home, const QString &name) const {
        QDirIterator it(desk.path(home), {name}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? it.next() : QString();
    }

    int mainWindow(Program &program) { return program.window("PliroMac2Window"); }
    QJsonArray statusCells(Program &program) { return program.views(mainWindow(program), "KQStatusCell"); }
    // The first column's rows on show, top first.
    QJsonArray firstColumnCells(Program &program) {
        const QJsonArray tables = program.views(mainWindow(program), "KQStatusTableView");
        if (tables.isEmpty()) return {};
        const double right = frameOf(tables.first()).right();
        std::vector<QJsonValue> rows;
        for (const auto &c : statusCells(program))
            if (frameOf(c).x() < right && c.toObject().value("onScreen").toBool()) rows.push_back(c);
        // Top first: the tree holds reused cells in no particular order.
        std::sort(rows.begin(), rows.end(),
                  [](const QJsonValue &a, const QJsonValue &b) { return frameOf(a).y() < frameOf(b).y(); });
        QJsonArray cells;
        for (const auto &c : rows)
            cells.append(c);
        return cells;
    }
    QString topOfFirstColumn(Program &program) {
        const QJsonArray columns = program.columns().value("columns").toArray();
        return columns.isEmpty() ? QString() : columns.first().toObject().value("top").toString();
    }
    QString composeText(Program &program, int window) {
        const QJsonArray views = program.views(window, "KQComposeTextView");
        return views.isEmpty() ? QString() : info(views.first()).value("text").toString();
    }
    QJsonValue sideBarRow(Program &program, int row) {
        for (const auto &v : program.views(mainWindow(program), "PMSideBarItemView"))
            if (frameOf(v).height() == 42 && info(v).value("row").toInt() == row) return v;
        return {};
    }
    // Points at the row (its controls show on hover) and clicks one of its parts.
    bool openFromCell(Program &program, int index, const QString &part) {
        const int main = mainWindow(program);
        QRectF frame;
        const bool found = program.until([&] {
            const QJsonArray cells = firstColumnCells(program);
            if (cells.size() <= index) return false;
            // A window that is not key shows no hover controls; a first click only makes it key.
            if (!program.isKey(main)) program.click(main, centre(cells[index]));
            // Out of the row and back in, so the row hears the pointer enter.
            program.click(main, QPointF(30, frameOf(cells[index]).center().y()), {}, "move");
            program.click(main, centre(cells[index]), {}, "move");
            frame = frameOf(QJsonObject{{"frame", info(cells[index]).value("parts").toObject().value(part)}});
            return !frame.isEmpty();
        });
        if (!found) return false;
        program.click(main, frame.center());
        return true;
    }
    bool clickButton(Program &program, int window, const QString &className, const QString &toolTip) {
        for (const auto &b : program.views(window, className))
            if (info(b).value("toolTip").toString() == toolTip) {
                program.click(window, centre(b));
                return true;
            }
        return false;
    }
    // A side-bar row chosen by a click (the first click into a window that is not key only
    // makes it key; the choice makes its screen 10 ms later).
    void chooseSideBarRow(Program &program, int row, const QString &screen) {
        const int main = mainWindow(program);
        ASSERT_TRUE(program.until([&] {
            if (topOfFirstColumn(program) == screen) return true;
            program.click(main, centre(sideBarRow(program, row)));
            program.advance(0.2);
            return topOfFirstColumn(program) == screen;
        })) << topOfFirstColumn(program).toStdString();
        program.advance(1.0); // the slide ends
    }
    // The back arrow of the first column's toolbar.
    void goBack(Program &program) {
        const int main = mainWindow(program);
        for (const auto &b : program.views(main, "toolkit::Button")) {
            if (frameOf(b).y() < 40 && frameOf(b).x() > 60) {
                program.click(main, centre(b));
                return;
            }
        }
        ADD_FAILURE() << "no back button";
    }
};

TEST_F(ProgramRoad, ADayWithTheProgram) {
    // Another program's files in the generic "pictures" cache folder, whose name is
    // not the program's: they keep their modes, execute bits too.
    const QString othersFolder = desk.path("cache/pictures");
    const QString othersPicture = othersFolder + "/older/p1";
    const QString othersTool = othersFolder + "/thumbnailer";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(othersPicture).path()));
    ASSERT_TRUE(writeOpenFile(othersPicture, "png"));
    ASSERT_TRUE(writeOpenFile(othersTool, "#!/bin/sh\n"));
    ASSERT_TRUE(QFile::setPermissions(othersTool, QFile::permissions(othersTool) | QFile::ExeOwner |
                                                      QFile::ExeGroup | QFile::ExeOther));
    const auto modeOf = [](const QString &path) {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    };
    const std::vector<std::pair<QString, unsigned>> othersModes = {
        {othersFolder, modeOf(othersFolder)}, {othersPicture, 0644u}, {othersTool, 0755u}};
    auto program = std::make_unique<Program>(desk);
    ASSERT_TRUE(program->start());
    Program &p = *program;

    // --- Sign in: Return on the sign-in window opens the stand-in's page in the "browser".
    int login = 0;
    ASSERT_TRUE(p.until([&] { return (login = p.window("QDialog")) != 0; }));
    p.png(login, "01-sign-in");
    p.key(login, "Return");
    ASSERT_TRUE(p.until([&] { return !desk.opened().isEmpty(); }));
    const QUrl page(desk.opened().constFirst());
    ASSERT_EQ(page.path(), "/_auth/new.php") << page.toString().toStdString();
    const std::string location = signInInBrowser(page);
    ASSERT_EQ(location.rfind("pliromac://done?", 0), 0u) << location;
    // The desktop starts the program again with the scheme's URL; it hands it over.
    EXPECT_EQ(p.handOver({QString::fromStdString(location)}), 0);

    // --- The home timeline fills.
    ASSERT_TRUE(p.until([&] { return mainWindow(p) != 0; }));
    ASSERT_TRUE(p.until([&] { return statusCells(p).size() >= 3; }));
    const int main = mainWindow(p);
    p.advance(1.0);
    p.png(main, "02-home-timeline");
    const QString newest = info(firstColumnCells(p).first()).value("statusID").toString();

    // --- Scroll to the end: older pages load; and back to the top.
    const QPointF table = centre(p.views(main, "KQStatusTableView").first());
    auto olderPages = [&] {
        int n = 0;
        for (const auto &r : server.requestsTo("statuses/friends_timeline.json"))
            for (const auto &[k, v] : r.queryItems)
                if (k == "max_id" && v != "0") ++n;
        return n;
    };
    ASSERT_TRUE(p.until([&] {
        p.wheel(main, table, -120 * 5);
        return olderPages() >= 2;
    }));
    p.advance(0.5);
    p.png(main, "03-older-pages");
    ASSERT_TRUE(p.until([&] {
        p.wheel(main, table, 120 * 10);
        const QJsonArray cells = firstColumnCells(p);
        return !cells.isEmpty() && info(cells.first()).value("statusID").toString() == newest &&
               frameOf(cells.first()).y() >= 0;
    }));
    p.advance(1.0); // the bounce settles
    p.png(main, "04-back-at-the-top");

    // --- A status's comments, through the control that shows on hover.
    ASSERT_TRUE(openFromCell(p, 0, "details"));
    ASSERT_TRUE(p.until([&] { return topOfFirstColumn(p) == "PMStatusViewController"; }));
    p.advance(0.5);
    p.png(main, "05-comments");
    goBack(p);
    ASSERT_TRUE(p.until([&] { return topOfFirstColumn(p) == "PMAccountTimelineViewController"; }));
    p.advance(1.0); // the slide ends

    // --- A user from an avatar.
    ASSERT_TRUE(openFromCell(p, 0, "avatar"));
    ASSERT_TRUE(p.until([&] { return topOfFirstColumn(p).contains("User"); }))
        << topOfFirstColumn(p).toStdString();
    p.advance(0.5);
    p.png(main, "06-user");
    goBack(p);
    ASSERT_TRUE(p.until([&] { return topOfFirstColumn(p) == "PMAccountTimelineViewController"; }));
    p.advance(1.0); // the slide ends

    // --- A status with the special text, an emoticon, a mention and a pasted picture.
    p.key(main, "Ctrl+N");
    int compose = 0;
    ASSERT_TRUE(p.until([&] { return (compose = p.window("KQComposeWindow")) != 0; }));
    const QString special = QString::fromUtf8("a+b&c=d%e 😀");
    p.type(compose, special + " ");
    ASSERT_TRUE(clickButton(p, compose, "KQComposerButton", "Emoticons"));
    int picker = 0;
    ASSERT_TRUE(p.until([&] {
        for (const auto &w : p.windows())
            if (w.toObject().value("visible").toBool() &&
                !p.views(w.toObject().value("id").toInt(), "PUIEmoticonView").isEmpty())
                picker = w.toObject().value("id").toInt();
        return picker != 0;
    }));
    p.png(picker, "07-emoticons");
    p.click(picker, centre(p.views(picker, "PUIEmoticonView").first()));
    ASSERT_TRUE(p.until([&] { return composeText(p, compose).size() > special.size() + 1; }));
    p.type(compose, " @Bo");
    int completion = 0;
    ASSERT_TRUE(p.until([&] { return (completion = p.window("KQAutoCompleteWindow")) != 0; }));
    p.png(completion, "08-mention-completion");
    p.click(completion, centre(p.views(completion, "KQAutoCompleteCell").first()));
    ASSERT_TRUE(p.until([&] { return composeText(p, compose).contains("@BobDev"); }));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(QColor(40, 160, 90));
    ASSERT_TRUE(picture.save(desk.path("picture.png")));
    p.send({{"cmd", "clipboard"}, {"image", desk.path("picture.png")}});
    p.key(compose, "Ctrl+V");
    p.advance(0.5);
    p.png(compose, "09-composed");
    const QString composed = composeText(p, compose).trimmed();
    EXPECT_TRUE(composed.startsWith(special + " [")) << composed.toStdString();
    // Send: the right-most button of the bar.
    QJsonValue sendButton;
    for (const auto &b : p.views(compose, "KQComposerButton"))
        if (sendButton.isUndefined() || frameOf(b).x() > frameOf(sendButton).x()) sendButton = b;
    EXPECT_TRUE(info(sendButton).value("enabled").toBool());
    p.click(compose, centre(sendButton));
    ASSERT_TRUE(p.until([&] { return !server.requestsTo("statuses/upload.json").empty(); }));
    const auto upload = server.requestsTo("statuses/upload.json").back();
    const auto field = [](const sandbox::RecordedRequest &r, const std::string &name) {
        for (const auto &[k, v] : r.form)
            if (k == name) return QString::fromStdString(v);
        return QString();
    };
    EXPECT_EQ(field(upload, "status"), composed);
    bool withPicture = false;
    for (const auto &part : upload.parts)
        withPicture |= part.name == "pic" &&
                       QImage::fromData(QByteArray::fromStdString(part.data)).size() == picture.size();
    EXPECT_TRUE(withPicture);
    // It shows first in the timeline: on top at once, or (as this build still does)
    // above the reading position behind the new-statuses bar, which a click brings up.
    auto onTop = [&] {
        const QJsonArray cells = firstColumnCells(p);
        return !cells.isEmpty() && info(cells.first()).value("text").toString().startsWith(special);
    };
    QJsonArray unreadBar;
    ASSERT_TRUE(p.until([&] {
        unreadBar = QJsonArray();
        for (const auto &bar : p.views(main, "PMTimelineStatusesUnreadBar"))
            if (bar.toObject().value("onScreen").toBool()) unreadBar.append(bar);
        return onTop() || !unreadBar.isEmpty();
    }));
    p.advance(1.0);
    p.png(main, "10-sent");
    if (!onTop()) {
        std::cout << "note: the sent status landed above the reading position, behind the new-statuses bar\n";
        // (The first click into a window that is not key only makes it key.)
        const QPointF bar = centre(unreadBar.first());
        const bool reached = p.until([&] {
            if (onTop()) return true;
            p.click(main, bar);
            p.advance(0.5);
            if (!onTop()) p.wheel(main, table, 120 * 3);
            return onTop();
        });
        ASSERT_TRUE(reached);
        p.advance(1.0); // the bounce settles
        p.png(main, "10-sent-on-top");
    }

    // --- Reply and repost from the row's controls.
    ASSERT_TRUE(openFromCell(p, 0, "reply"));
    ASSERT_TRUE(p.until([&] { return (compose = p.window("KQComposeWindow")) != 0; }));
    p.type(compose, "thanks!");
    p.png(compose, "11-reply");
    p.key(compose, "Ctrl+Return");
    ASSERT_TRUE(p.until([&] {
        return !server.requestsTo("comments/create.json").empty() ||
               !server.requestsTo("comments/reply.json").empty();
    }));
    ASSERT_TRUE(p.until([&] { return p.window("KQComposeWindow") == 0; }));
    ASSERT_TRUE(openFromCell(p, 1, "repost"));
    ASSERT_TRUE(p.until([&] { return (compose = p.window("KQComposeWindow")) != 0; }));
    p.png(compose, "12-repost");
    p.key(compose, "Ctrl+Return");
    ASSERT_TRUE(p.until([&] { return !server.requestsTo("statuses/repost.json").empty(); }));
    ASSERT_TRUE(p.until([&] { return p.window("KQComposeWindow") == 0; }));

    // --- A picture in the viewer.
    QJsonArray grids;
    ASSERT_TRUE(p.until([&] {
        grids = QJsonArray();
        for (const auto &g : p.views(main, "PMStatusImageContentView"))
            if (g.toObject().value("onScreen").toBool()) grids.append(g);
        if (grids.isEmpty()) p.wheel(main, table, -120);
        return !grids.isEmpty();
    }));
    p.click(main, centre(grids.first()));
    int viewer = 0;
    ASSERT_TRUE(p.until([&] { return (viewer = p.window("PMMediaViewerWindow")) != 0; }));
    p.advance(1.0);
    p.png(viewer, "13-picture-viewer");
    p.key(viewer, "Escape");
    ASSERT_TRUE(p.until([&] { return p.window("PMMediaViewerWindow") == 0; }));

    // --- A second column (Alt-click) and a satellite window (Ctrl-click) from the side bar.
    p.click(main, centre(sideBarRow(p, 1)), {"alt"});
    ASSERT_TRUE(p.until([&] { return p.columns().value("columns").toArray().size() == 2; }));
    p.click(main, centre(sideBarRow(p, 2)), {"ctrl"});
    ASSERT_TRUE(p.until([&] { return p.columns().value("satellites").toArray().size() == 1; }));
    p.advance(1.0);
    p.png(main, "14-two-columns");
    p.png(p.window("PMSatelliteWindow"), "15-satellite");
    const QJsonArray columnsBefore = p.columns().value("columns").toArray();
    const QRectF frameBefore = p.windowFrame(main);

    // --- A reading position a few rows down, then quit.
    for (int i = 0; i < 3; ++i)
        p.wheel(main, table, -120);
    p.advance(0.5);
    const QString readingAt = info(firstColumnCells(p).first()).value("statusID").toString();
    const double readingY = frameOf(firstColumnCells(p).first()).y();
    p.key(main, "Ctrl+Q");
    ASSERT_TRUE(p.waitForExit());
    EXPECT_EQ(p.exitCode(), 0);
    program.reset();

    // A save of the column file ended between writing and renaming.
    const QString columnFile = findFile("data", "columns.dat");
    ASSERT_FALSE(columnFile.isEmpty());
    const QString unfinished = columnFile + ".Zq81Xa";
    ASSERT_TRUE(writeOpenFile(unfinished, "half a save"));

    // --- Start again: the account, the columns and the reading position are back.
    program = std::make_unique<Program>(desk);
    Program &q = *program;
    ASSERT_TRUE(q.start());
    ASSERT_TRUE(q.until([&] { return mainWindow(q) != 0 && !firstColumnCells(q).isEmpty(); }));
    EXPECT_FALSE(QFile::exists(unfinished));
    EXPECT_EQ(q.window("QDialog"), 0); // no sign-in
    q.advance(1.0);
    q.png(mainWindow(q), "16-restarted");
    EXPECT_EQ(q.columns().value("columns").toArray(), columnsBefore);
    // The window is as wide as it was with its two columns, where it was.
    EXPECT_EQ(q.windowFrame(mainWindow(q)), frameBefore);
    // Satellite windows are not restored at the next launch.
    EXPECT_TRUE(q.columns().value("satellites").toArray().isEmpty());
    EXPECT_EQ(info(firstColumnCells(q).first()).value("statusID").toString(), readingAt);
    EXPECT_NEAR(frameOf(firstColumnCells(q).first()).y(), readingY, 1.0);
    const int qMain = mainWindow(q);
    // --- Direct messages need the privileged grant: the Account pane's password sheet.
    const int prefs = openAccountPaneAt(q, qMain, "pliro_demo");
    ASSERT_NE(prefs, 0);
    const auto superpowerButton = [&] {
        return widgetWhere(
                   q, prefs,
                   [](const QJsonObject &w) { return w.value("name").toString() == "superpowerButton"; })
            .toObject();
    };
    ASSERT_TRUE(q.until([&] { return superpowerButton().value("enabled").toBool(); }));
    EXPECT_EQ(superpowerButton().value("text").toString(), "Authorize Superpower");
    q.png(prefs, "24-account-pane");
    q.click(prefs, centre(superpowerButton()));
    int sheet = 0;
    ASSERT_TRUE(q.until([&] { return (sheet = q.windowNamed("superpowerPanel")) != 0; }));
    const auto sheetField = [&](const QString &name) {
        return widgetWhere(q, sheet, [&](const QJsonObject &w) { return w.value("name").toString() == name; })
            .toObject();
    };
    // The focus starts in the user name; the password field shows nothing of what it holds.
    EXPECT_TRUE(sheetField("superpowerUsername").value("focus").toBool());
    q.type(sheet, "pliro_demo");
    q.click(sheet, centre(sheetField("superpowerPassword")));
    ASSERT_TRUE(q.until([&] { return sheetField("superpowerPassword").value("focus").toBool(); }));
    q.typeSecret(sheet, "sandbox");
    ASSERT_TRUE(q.until([&] { return !sheetField("superpowerPassword").value("empty").toBool(); }));
    EXPECT_FALSE(sheetField("superpowerPassword").contains("text"));
    const auto authorizeButton = [&] {
        return widgetWhere(q, sheet,
                           [](const QJsonObject &w) {
                               return w.value("class").toString() == "QPushButton" &&
                                      w.value("text").toString() == "Authorize";
                           })
            .toObject();
    };
    ASSERT_TRUE(authorizeButton().value("enabled").toBool());
    q.png(sheet, "25-password-sheet");
    q.click(sheet, centre(authorizeButton()));
    ASSERT_TRUE(q.until([&] { return q.windowNamed("superpowerPanel") == 0; }));
    ASSERT_EQ(server.requestsTo("oauth2/access_token").size(), 1u);
    ASSERT_TRUE(q.until([&] { return superpowerButton().value("text").toString() == "Superpower Enabled"; }));
    q.png(prefs, "26-superpower-enabled");
    q.send({{"cmd", "close"}, {"window", prefs}});
    ASSERT_TRUE(q.until([&] { return q.windowNamed("PreferencesWindow") == 0; }));

    // --- The messages from the side bar; a conversation; an answer through its reply button.
    chooseSideBarRow(q, 3, "PMMessagesViewController");
    // The top conversation on show, once the list has loaded.
    QJsonValue conversation;
    ASSERT_TRUE(q.until([&] {
        conversation = QJsonValue(QJsonValue::Undefined);
        for (const auto &c : q.views(qMain, "PMConversationCell"))
            if (c.toObject().value("onScreen").toBool() &&
                !info(c).value("screenName").toString().isEmpty() &&
                (conversation.isUndefined() || frameOf(c).y() < frameOf(conversation).y()))
                conversation = c;
        return !conversation.isUndefined();
    }));
    q.advance(0.5);
    q.png(qMain, "27-messages");
    const QString correspondent = info(conversation).value("screenName").toString();
    q.click(qMain, centre(conversation));
    ASSERT_TRUE(q.until([&] { return topOfFirstColumn(q) == "PMConversationViewController"; }));
    ASSERT_TRUE(q.until([&] { return !q.views(qMain, "PMMessageCell").isEmpty(); }));
    q.advance(1.0); // the slide ends
    q.png(qMain, "28-conversation");
    // The reply button: the right-most button of the first column's toolbar.
    QJsonValue replyButton;
    for (const auto &b : q.views(qMain, "PUIToolbarButton"))
        if (frameOf(b).y() < 40 && frameOf(b).right() <= frameOf(conversation).right() &&
            (replyButton.isUndefined() || frameOf(b).x() > frameOf(replyButton).x()))
            replyButton = b;
    ASSERT_FALSE(replyButton.isUndefined());
    q.click(qMain, centre(replyButton));
    ASSERT_TRUE(q.until([&] { return (compose = q.window("KQComposeWindow")) != 0; }));
    const QString answer = QString::fromUtf8("see you at 8 & bring a+b 😀");
    q.type(compose, answer);
    ASSERT_TRUE(q.until([&] { return composeText(q, compose) == answer; }));
    q.png(compose, "29-answer");
    q.key(compose, "Ctrl+Return");
    ASSERT_TRUE(q.until([&] { return !server.requestsTo("direct_messages/new.json").empty(); }));
    const auto message = server.requestsTo("direct_messages/new.json").back();
    EXPECT_EQ(field(message, "text"), answer);
    EXPECT_TRUE(field(message, "screen_name") == correspondent ||
                field(message, "uid") == QString::number(server.userId(correspondent.toStdString())))
        << field(message, "screen_name").toStdString() << " " << field(message, "uid").toStdString();
    ASSERT_TRUE(q.until([&] { return q.window("KQComposeWindow") == 0; }));
    // It shows at the bottom of the conversation, as the account's own.
    ASSERT_TRUE(q.until(
        [&] {
            for (const auto &m : q.views(qMain, "PMMessageCell"))
                if (info(m).value("text").toString() == answer && info(m).value("mine").toBool() &&
                    m.toObject().value("onScreen").toBool())
                    return true;
            return false;
        },
        0.5));
    q.advance(1.0);
    q.png(qMain, "30-answered");

    // What the running program keeps in the runtime folder (the instance's lock
    // file; its socket is the socket's own kind) is the person's alone too.
    int runtimeFiles = 0;
    QDirIterator runtime(desk.path("runtime"),
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (runtime.hasNext()) {
        const QString path = runtime.next();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        if (S_ISSOCK(st.st_mode) || S_ISLNK(st.st_mode)) continue;
        EXPECT_EQ(st.st_mode & 07777, S_ISDIR(st.st_mode) ? 0700u : 0600u) << path.toStdString();
        runtimeFiles += S_ISREG(st.st_mode) ? 1 : 0;
    }
    EXPECT_GE(runtimeFiles, 1); // the lock file

    q.key(mainWindow(q), "Ctrl+Q");
    EXPECT_TRUE(q.waitForExit());

    // --- Everything the program keeps (started under umask 022) is the person's
    // alone: folders 0700, files 0600, the picture cache's too (its folders are
    // made after the start's sweep). The desktop entry, which the desktop reads,
    // is not the program's to close, nor are another program's files.
    QString httpCache;
    QDirIterator caches(desk.path("cache"), {"http"}, QDir::Dirs, QDirIterator::Subdirectories);
    while (caches.hasNext() && httpCache.isEmpty())
        if (const QString found = caches.next(); found.endsWith("/pictures/http")) httpCache = found;
    ASSERT_FALSE(httpCache.isEmpty());
    EXPECT_FALSE(httpCache.startsWith(othersFolder + "/"));
    EXPECT_TRUE(QFileInfo(httpCache + "/prepared").isDir());
    for (const auto &[path, mode] : othersModes)
        EXPECT_EQ(modeOf(path), mode) << path.toStdString();
    int checked = 0;
    for (const char *home : {"config", "cache", "data"}) {
        QDirIterator it(desk.path(home),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.startsWith(desk.path("data/applications"))) continue;
            if (path == othersFolder || path.startsWith(othersFolder + "/")) continue;
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
            if (S_ISLNK(st.st_mode)) continue;
            const unsigned wanted = S_ISDIR(st.st_mode) ? 0700 : 0600;
            EXPECT_EQ(st.st_mode & 07777, wanted) << path.toStdString();
            ++checked;
        }
    }
    EXPECT_TRUE(QFile::exists(othersPicture));
    EXPECT_TRUE(QFile::exists(columnFile));
    EXPECT_GT(checked, 5);
}

} // namespace
