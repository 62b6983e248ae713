// pliro-soak: the program's own code, in this process, through a simulated day
// against the stand-in on 127.0.0.1 with a seeded schedule of faults, on the
// virtual clock. With --check it only reads the stored files back with the
// program's own readers (the kill test runs it after every kill).
//
//   pliro-soak [--heartbeats N] [--seed S] [--home DIR] [--port P] [--endless] [--check]
//              [--no-arrivals]
//
// --no-arrivals keeps the faults but adds no statuses, comments, mentions or
// messages, so memory that still grows is a leak, not kept content.
//
// The seed also comes from PLIRO_SOAK_SEED. Exit code 0 means every check held.

#include "../support/WaitFor.h"
#include "SoakSchedule.h"

#include "Alert.h"
#include "Animator.h"
#include "Clock.h"
#include "Dispatch.h"
#include "KQComposeWindowController.h"
#include "KQLargeImageCache.h"
#include "KeyedArchiver.h"
#include "LocalAutocompleteDB.h"
#include "Log.h"
#include "MemoryKeychain.h"
#include "NotificationCenter.h"
#include "PMColumnFile.h"
#include "PMColumnViewController.h"
#include "PMComposition.h"
#include "PMGenerateTokenCipherKey.h"
#include "PMRootViewController.h"
#include "PMSatelliteWindow.h"
#include "PMScreenMakers.h"
#include "Pliro.h"
#include "PliroAPI.h"
#include "PliroAccount.h"
#include "PliroApplicationMain.h"
#include "PliroBaseStatus.h"
#include "PliroCommentMentionsStream.h"
#include "PliroCommentsToMeStream.h"
#include "PliroConcreteStatusesStream.h"
#include "PliroCryptographer.h"
#include "PliroDirectMessage.h"
#include "PliroDirectMessageConversation.h"
#include "PliroDirectMessagesConversationManager.h"
#include "PliroDummyGapStatus.h"
#include "PliroFileManager.h"
#include "PliroForMacApp.h"
#include "PliroForMacAppDelegate.h"
#include "PliroHTTPRequest.h"
#include "PliroMac2Window.h"
#include "PliroMentionsStream.h"
#include "PliroRequestError.h"
#include "PliroTimelineStream.h"
#include "PliroUser.h"
#include "SQLiteDatabase.h"
#include "Server.h"
#include "ServiceSettings.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <malloc.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace soak;

// The defaults describe a plain run, and parse overwrites them from the environment and the
// arguments. An empty home makes main use a temporary folder that is removed when the process
// ends, so a run that is to be restarted or checked later has to name its own folder.
struct Options {
    int heartbeats = 1000;
    uint64_t seed = 20261216;
    QString home;
    int port = 0;
    bool endless = false; // the kill test: run until killed
    bool check = false;
    bool arrivals = true;
};

// Shared by the whole process, because failures come from free functions and from notification
// callbacks as well as from the soak's own steps. The exit code asks whether it is zero, and
// checkStoredFiles compares it with its value on entry.
int gFailures = 0;

// Flushes after each text because standard output is fully buffered when it goes to a pipe. The
// kill test waits for the heartbeat lines there; without the flush they would reach it late, and a
// SIGKILL would lose whatever was still in the buffer.
void say(const QString &text) {
    std::printf("%s", qPrintable(text));
    std::fflush(stdout);
}

// Records the failure and lets the run go on, so one run can report several. The FAIL at the start
// of the line is part of the contract with the kill test: runUntil gives up when it sees it, and
// check repeats the lines that begin with it.
void fail(const QString &what) {
    ++gFailures;
    std::printf("FAIL: %s\n", qPrintable(what));
    std::fflush(stdout);
}

// The caller builds the text even when the check holds, so it has to be made from values that
// exist in both cases.
void expect(bool ok, const QString &what) {
    if (!ok) fail(what);
}

using testsupport::waitFor;

// Several short turns instead of one long one: events that a handler posts in one turn get their
// chance in the next. Each turn handles what is pending for at most about 2 ms, so the default of
// ten stays short when nothing happens.
void spin(int turns = 10) {
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
}

// Resident and heap bytes.
std::pair<qint64, qint64> memoryNow() {
    qint64 resident = 0;
    // The second number in statm is the resident set counted in pages, hence the page size: 25,600
    // pages of 4,096 bytes are 100 MB. If the file cannot be read the figure stays 0.
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        long size = 0, pages = 0;
        if (std::fscanf(f, "%ld %ld", &size, &pages) == 2) resident = qint64(pages) * sysconf(_SC_PAGESIZE);
        std::fclose(f);
    }
    // Blocks large enough to be mapped on their own are counted in hblkhd and not in uordblks, so
    // both are needed; a picture of 1 MB could otherwise be absent from the heap figure.
    const struct mallinfo2 info = mallinfo2();
    return {resident, qint64(info.uordblks + info.hblkhd)};
}

// What the soak expects to find stored, written beside the program's files.
QString expectationPath() {
    // The place follows the program's support folder, so a run and the later --check find the same
    // file when they are given the same home.
    return QDir(PliroFileManager::applicationSupportDirectory()).filePath("soak-expected.json");
}

// QSaveFile writes to a temporary file and renames it on commit, so a kill in the middle leaves
// the earlier file or none, not half of one. A short write skips the commit, and the unfinished
// file is dropped.
bool writeExpectation(int accounts, int columns) {
    QSaveFile file(expectationPath());
    const QByteArray data = QJsonDocument(QJsonObject{{"accounts", accounts}, {"columns", columns}}).toJson();
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

// A file that is absent and one that does not parse both give an empty object, which
// checkStoredFiles takes as a run that ended before its columns were set up.
QJsonObject readExpectation() {
    QFile file(expectationPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Both callers run this before they first ask for sharedPliro(), so the keychain service name and
// the cipher key generator are in place by the time the accounts are read.
void setUpLaunchOrder() {
    const auto settings = foundation::ServiceSettings::current();
    Pliro::setGlobalKeychainService(settings->bundleIdentifier());
    PliroCryptographer::sharedCryptographer().setKeyGeneration(PMGenerateTokenCipherKey);
}

// --- the stored files, read back with the program's readers ------------------------------

int checkStoredFiles() {
    const int before = gFailures;
    const QJsonObject expected = readExpectation();
    if (expected.isEmpty()) {
        say("check: nothing stored yet\n");
        return 0;
    }
    // The autocomplete database: SQLite's own check, before anything opens it.
    const QString db = LocalAutocompleteDB::databasePath();
    QStringList read;
    // Collects the names of the parts that were read, for the closing line. A part that may be
    // absent, such as the database or a message archive, is then simply not named there.
    if (QFile::exists(db)) {
        read << "autocomplete database";
        QString error;
        auto connection = SQLiteDatabase::open(db, &error);
        expect(bool(connection), "the autocomplete database opens: " + error);
        if (connection) {
            const auto rows = connection->executeQuery("PRAGMA integrity_check");
            const QString result =
                rows && !rows->empty() ? rows->front().stringForColumn("integrity_check") : "none";
            expect(result == "ok", "autocomplete integrity_check: " + result);
            // Asks whether an ordinary query runs at all. The count itself does not matter: a
            // database without tables answers 0 and passes.
            const auto names = connection->executeQuery("SELECT count(*) AS n FROM sqlite_master");
            expect(bool(names), "the autocomplete database answers a query");
        }
    }
    // The user defaults: one JSON object holding the accounts' copy.
    {
        // main has pointed this variable at the config folder below the home, so the path built
        // here lies inside the soak's own folders and not in the user's.
        const QString configHome = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        const QString path =
            QDir(configHome)
                .filePath(foundation::ServiceSettings::current()->bundleIdentifier() + "/defaults.json");
        QFile file(path);
        if (file.exists()) {
            read << "defaults";
            expect(file.open(QIODevice::ReadOnly), "the defaults file opens");
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
            expect(error.error == QJsonParseError::NoError && doc.isObject(),
                   "the defaults file is one JSON object: " + error.errorString());
            expect(doc.object().contains(Pliro::kAccountsDefaultsKey),
                   "the defaults hold the accounts' copy");
        } else {
            // Unlike the database and the archives, this file may not be absent: an expectation is
            // written after the accounts are set up, so by now their copy should have been stored.
            fail("the defaults file is missing: " + path);
        }
    }
    // The accounts, restored as the program restores them; nothing set aside.
    setUpLaunchOrder();
    Pliro::resetSharedForTests();
    const auto &pliro = Pliro::sharedPliro();
    expect(int(pliro->accounts().size()) == expected.value("accounts").toInt(),
           QString("accounts restored: %1 of %2")
               .arg(pliro->accounts().size())
               .arg(expected.value("accounts").toInt()));
    for (const QString &place :
         {Pliro::applicationSupportAccountDataPath(), Pliro::cachesAccountDataPath()}) {
        // Damaged files are looked for by name in the folder that holds each place. The second
        // pattern takes in the set-aside copy of a neighbouring file too; a folder that does not
        // exist lists nothing and passes.
        const QFileInfo info(place);
        const auto aside =
            QDir(info.absolutePath()).entryList({info.fileName() + ".corrupt-*", "*.corrupt-*"});
        expect(aside.isEmpty(), "nothing set aside beside " + place + ": " + aside.join(", "));
    }
    // The direct-message archives.
    for (const auto &account : pliro->accounts()) {
        QFile file(account->directMessageCachePath());
        if (!file.exists()) continue;
        expect(file.open(QIODevice::ReadOnly), "the message archive opens: " + file.fileName());
        const auto manager =
            foundation::KeyedUnarchiver::unarchive<PliroDirectMessagesConversationManager>(file.readAll());
        expect(bool(manager), "the message archive reads back: " + file.fileName());
        read << "message archive";
    }
    // The columns.
    const auto roots = PMColumnFile::read(PMColumnFile::defaultPath());
    // The number to match is the one setUpColumns read back from this file, not the count of
    // columns in the window. A column that fails to decode still counts here as an empty pointer,
    // which is why the loop below looks at each one.
    expect(int(roots.size()) == expected.value("columns").toInt(),
           QString("columns restored: %1 of %2").arg(roots.size()).arg(expected.value("columns").toInt()));
    for (const auto &root : roots)
        expect(bool(root), "every column's screen decodes");
    read.prepend(QString("%1 accounts, %2 columns").arg(pliro->accounts().size()).arg(roots.size()));
    // The counts were put into the report just above, because the shared object is let go here.
    Pliro::resetSharedForTests();
    say(QString(gFailures == before ? "check: stored files whole (%1)\n"
                                    : "check: stored files damaged (%1)\n")
            .arg(read.join(", ")));
    return gFailures == before ? 0 : 1;
}

// --- the day ------------------------------------------------------------------------------------

class Soak {
public:
    // Members are initialised in the order of their declaration, so schedule_ can be made from
    // options_ only as long as options_ stays declared before it.
    Soak(sandbox::Server &server, std::shared_ptr<foundation::VirtualClock> clock, Options options)
        : server_(server), clock_(std::move(clock)), options_(std::move(options)),
          schedule_(makeSchedule(options_.seed, options_.heartbeats)) {
        // Before the first request: the count of requests in flight must see them all.
        observe();
    }

    // Before the program starts: three signed-in accounts, unless restored.
    bool prepareAccounts() {
        setUpLaunchOrder();
        const auto &pliro = Pliro::sharedPliro();
        // Accounts that are already there come from an earlier run on the same home. They are used
        // as restored, and any number other than three is refused, since the rest of the class
        // indexes accounts 0 to 2.
        restarted_ = !pliro->accounts().empty();
        if (restarted_) return pliro->accounts().size() == 3;
        // The order matters later: index 0 is the account that gets the privileged sign-in and
        // posts the compositions, and index 1 takes the refused grants, so it must stay without
        // privileges.
        for (const char *name : {"pliro_demo", "Alice_Chen", "BobDev"}) {
            const uint64_t uid = server_.userId(name);
            if (!uid) return false;
            auto account = std::make_shared<PliroAccount>()->initWithUserID(
                uid, QString::fromStdString(server_.issueToken(uid)));
            auto user = std::make_shared<PliroUser>();
            user->setUserID(uid);
            user->setScreenName(QString::fromUtf8(name));
            account->setUser(user);
            pliro->addAccount(account);
        }
        return pliro->accounts().size() == 3;
    }

    // Runs inside the event loop, started by main's zero timer, and drives everything from there:
    // it waits for the window, builds the columns on a first start, then lets each heartbeat queue
    // its faults and arrivals before time moves. The closing checks read the totals gathered on
    // the way. Its result becomes main's exit code.
    int run() {
        auto *delegate = PliroForMacAppDelegate::currentDelegate();
        if (!waitFor([&] { return delegate->window() && delegate->window()->isVisible(); })) {
            fail("the main window never showed");
            return finish();
        }
        // Taken once and kept for the whole run. signInAgain looks at these same objects after a
        // new sign-in, so it relies on the sign-in renewing the account that is there and not
        // putting another in its place.
        accounts_ = Pliro::sharedPliro()->accounts();
        // After a restart the columns come back from the stored file and the first run's
        // expectation still describes them, so neither is made again.
        if (!restarted_ && !setUpColumns(*delegate)) return finish();
        // The picture caches filled beyond their limits, so what is measured later is not their filling.
        for (int i = 0; i < 120; ++i)
            churnPictures();
        say("ready\n");
        say((QString("seed %1, %2 heartbeats of %3 s\n")
                 .arg(options_.seed)
                 .arg(options_.endless ? QString("endless") : QString::number(options_.heartbeats))
                 .arg(Pliro::kHeartbeatInterval)));
        if (!options_.endless) say(QString::fromStdString(describe(schedule_, 100000)));

        // The start's own loads (pictures, first pages) are not a heartbeat's.
        waitFor([&] { return inFlight_ <= 0; }, 15000);
        // Has to follow the wait, otherwise requests of the start would be counted into the first
        // heartbeat.
        server_.clearRequests();
        const int total = options_.endless ? std::numeric_limits<int>::max() : options_.heartbeats;
        for (heartbeat_ = 0; heartbeat_ < total; ++heartbeat_) {
            // Leaves without finish(), because the application is already quitting. The 0 matters
            // to the kill test, which takes any other exit code after SIGTERM as a failure; main
            // still turns it into 1 when a check has failed.
            if (terminating()) return 0; // killed by a signal: the program saves as it quits
            // Faults, arrivals and compositions come before step, so that the requests which the
            // new heartbeat sends can already meet them. step may itself move heartbeat_ on by two
            // when a request had to time out.
            runScheduled();
            runCompositions();
            step();
            churnPictures();
            // The sample is labelled with heartbeat_ + 1: index 0 becomes 1, index 999 becomes
            // 1,000 and index 1999 becomes 2,000, the one finalChecks compares the last sample
            // with.
            if (heartbeat_ % 1000 == 999 || heartbeat_ == 0) sample();
            // The kill test searches for exactly this text with its line end. The line end keeps
            // "heartbeat 1" from matching "heartbeat 12", and also the verbose lines, which go on
            // with a colon.
            if (options_.endless) say(QString("heartbeat %1\n").arg(heartbeat_ + 1));
        }
        // The cost measurement comes second because it takes apart the statuses that finalChecks
        // still has to read.
        if (!options_.endless) {
            finalChecks();
            costPerKeptStatus();
        }
        return finish();
    }

private:
    bool terminating() const {
        return PliroForMacApp::current() && PliroForMacApp::current()->isTerminating();
    }

    // Asks the application to quit, so that app.exec() in main returns and the closing steps there
    // can run. A run that gives up early on a failed start leaves through here too.
    int finish() {
        if (auto *app = PliroForMacApp::current()) app->terminate();
        return gFailures ? 1 : 0;
    }

    bool setUpColumns(PliroForMacAppDelegate &delegate) {
        auto root = delegate.rootViewController();
        if (!root) {
            fail("no root view controller");
            return false;
        }
        const auto &a = accounts_;
        // Four in the main window (the first shows the default account's timeline), two torn out.
        root->addColumnWithViewController(PMScreenMakers::makeRow(0, a[1]));
        root->addColumnWithViewController(PMScreenMakers::makeRow(0, a[2]));
        root->addColumnWithViewController(PMScreenMakers::makeRow(1, a[0]));
        root->addColumnWithViewController(PMScreenMakers::makeRow(2, a[1]));
        root->addColumnWithViewController(PMScreenMakers::makeRow(1, a[2]));
        settle();
        // One column is there from the start and five were added. The list is a copy, so indices 4
        // and 5 still name the last two columns while the window's own list shrinks below.
        const auto columns = root->columns();
        if (columns.size() != 6) {
            fail(QString("six columns, found %1").arg(columns.size()));
            return false;
        }
        root->unsnapColumn(columns[5]);
        root->unsnapColumn(columns[4]);
        settle();
        expect(PMSatelliteWindow::satelliteWindows().size() == 2, "two satellite windows");
        expect(root->columns().size() == 4, "four columns in the main window");
        // The privileged sign-in of the demo account, for its messages.
        a[0]->authorizeSuperpowerWithUsername("demo@pliro.example", "sandbox");
        waitFor([&] { return a[0]->superpowerAuthorized(); });
        expect(a[0]->superpowerAuthorized(), "the demo account's privileged sign-in");
        settle();
        // The file is expected to hold one column fewer than the main window: with four shown,
        // three are stored. The two satellites no longer count among the root's columns.
        const int stored = int(PMColumnFile::read(PMColumnFile::defaultPath()).size());
        expect(stored == int(root->columns().size()) - 1,
               QString("the column file holds %1 columns").arg(stored));
        // Written last on purpose: until this file exists a --check reports that nothing is stored
        // yet, so a kill during the setup is not judged by counts that were not reached.
        return writeExpectation(3, stored);
    }

    void observe() {
        auto &center = foundation::NotificationCenter::defaultCenter();
        // A send raises inFlight_ and a completion lowers it. The waits for quiet in this class
        // rest on this one number, so both observers must be in place before the first request
        // goes out.
        sent_ = center.addObserver(PliroHTTPRequestDidSendNotification, nullptr,
                                   [this](const foundation::Notification &) { ++inFlight_; });
        completed_ = center.addObserver(PliroHTTPRequestDidCompleteNotification, nullptr,
                                        [this](const foundation::Notification &) { --inFlight_; });
        streamErrors_ = center.addObserver(
            PliroStatusStreamDidReceiveRequestErrorNotificationKey, nullptr,
            [this](const foundation::Notification &n) {
                const auto error = foundation::fromVariantAs<PliroRequestError>(
                    n.userInfo.value(PliroStatusStreamNotificationRequestErrorKey));
                // A notification without an error object is counted under -1, so that it still
                // shows up in the tally.
                const int64_t code = error ? error->code() : -1;
                if (verbose_)
                    say(QString("heartbeat %1: %2 error %3 %4\n")
                            .arg(heartbeat_)
                            .arg(n.object ? n.object->className() : QString("?"))
                            .arg(code)
                            .arg(error ? error->description() : QString()));
                // Token errors are kept out of streamErrorCodes_ because finalChecks compares that
                // tally with the faults that are not about tokens. One that comes while no token
                // episode is open has no cause in the schedule and fails the run.
                if (code == 21327 || code == 21332) {
                    ++tokenStreamErrors_;
                    if (!tokenEpisode_)
                        fail(QString("a token error outside a token fault at heartbeat %1").arg(heartbeat_));
                } else {
                    ++streamErrorCodes_[code];
                }
            });
        expiries_ = center.addObserver(PliroAccessTokenExpriedNotification, nullptr,
                                       [this](const foundation::Notification &) { ++expiryNotices_; });
        grantRefusals_ =
            center.addObserver(PliroAccountSuperpowerAuthorizeFailedNotification, nullptr,
                               [this](const foundation::Notification &) { ++grantRefusalNotices_; });
    }

    // One heartbeat of virtual time, then the answers it asked for.
    void step() {
        advance(Pliro::kHeartbeatInterval);
        // The number of heartbeats the received requests are shared over: 1 as a rule, 3 after a
        // time-out.
        int heartbeats = 1;
        if (pendingTimeout_) {
            // The delayed answer is on its way: the request's own time-out ends it.
            const bool arrived = waitFor([&] { return appliedSince(pendingTimeout_->first); }, 10000);
            expect(arrived, QString("the time-out fault met its request by heartbeat %1").arg(heartbeat_));
            // Only the delayed request may pass its time-out: the others end first, also
            // those of the heartbeats that fall inside the wait.
            for (int s = 0; s < int(PliroHTTPRequest::kDefaultTimeoutInterval) + 1; ++s) {
                waitFor([&] { return inFlight_ <= 1; }, 15000);
                advance(1.0);
            }
            // The loop in run adds its own one, so the index moves by three in all. runScheduled
            // compares with <=, so faults and arrivals of the heartbeats stepped over are made up
            // for on its next call.
            heartbeat_ += 2; // two heartbeats passed while the request waited
            heartbeats = 3;
            pendingTimeout_.reset();
        }
        const bool settled = waitFor([&] { return inFlight_ <= 0; }, 15000);
        expect(settled, QString("the requests of heartbeat %1 end").arg(heartbeat_));
        foundation::dispatch::drainForTests(2);
        spin();
        const auto received = server_.requests();
        // An average over the heartbeats that passed: 92 requests after a time-out count as 92 / 3
        // = 30, well under the bound, where the bare total would break it.
        const int requests = int(received.size()) / heartbeats;
        // Must run before the requests are cleared, because it looks for the second copy of a cut
        // request among them.
        noteRetries(received);
        server_.clearRequests();
        maxRequests_ = std::max(maxRequests_, requests);
        // The first heartbeat is left out of the bound, though it still counts towards the maximum
        // in the report.
        if (heartbeat_ > 0 && requests > kRequestBound)
            fail(QString("%1 requests in heartbeat %2").arg(requests).arg(heartbeat_));
        if (verbose_ && requests > 40)
            say(QString("heartbeat %1: %2 requests\n").arg(heartbeat_).arg(requests));
        log_.clear();
    }

    // Moves time in a single jump, and animations get one tick for it however long it is. The
    // short spin then lets events that have become due be handled. Use settle where an animation
    // has to pass through its steps.
    void advance(double seconds) {
        clock_->advance(seconds);
        toolkit::Animator::shared().tick();
        spin(2);
    }
    // Plays one virtual second as 60 frames, with a tick after each, so animations run through
    // their middle states. It then drains the dispatched work and the events, but does not wait
    // for the network.
    void settle() {
        for (int i = 0; i < 60; ++i) {
            clock_->advance(1.0 / 60);
            toolkit::Animator::shared().tick();
        }
        foundation::dispatch::drainForTests(2);
        spin();
    }

    // A request the network layer sent again by itself after a cut connection got
    // its answer the second time: that fault never reached the program's error route.
    void noteRetries(const std::vector<sandbox::RecordedRequest> &received) {
        // appliedSeen_ carries over between calls, so each applied answer is looked at once,
        // against the requests of the heartbeat in which it was met.
        const auto applied = server_.appliedAnswers();
        for (; appliedSeen_ < applied.size(); ++appliedSeen_) {
            const auto &a = applied[appliedSeen_];
            // Qt sends a request again once when the connection closes before any byte of
            // the answer; a cut in the body reaches the caller.
            if (!a.answer.drop) continue;
            const auto same =
                std::count_if(received.begin(), received.end(), [&](const sandbox::RecordedRequest &r) {
                    // The authorization is compared as well, because the accounts ask for the same
                    // paths: two accounts loading their timelines must not look like one request
                    // sent twice.
                    return r.method == a.method && r.path == a.path && r.query == a.query &&
                           r.header("Authorization").value_or("") == a.authorization;
                });
            // The cut request itself is one match, so a second is needed to show that it came
            // again. The set keeps positions in the list of applied answers, and finalChecks looks
            // them up by the same positions.
            if (same >= 2) retried_.insert(appliedSeen_);
            if (verbose_)
                say(QString("heartbeat %1: %2 %3 met %4, received %5 times\n")
                        .arg(heartbeat_)
                        .arg(QString::fromStdString(a.method), QString::fromStdString(a.path))
                        .arg("drop")
                        .arg(same));
        }
    }

    bool appliedSince(size_t count) const { return server_.appliedAnswers().size() > count; }

    void churnPictures() {
        // A new picture of 1 MB each heartbeat in each cache: they stay at their limits.
        QImage picture(512, 512, QImage::Format_ARGB32_Premultiplied);
        // The picture takes 512 × 512 × 4 bytes = 1,048,576, the 1 MB named above. The product
        // wraps at 32 bits; because the factor is odd, neighbouring counts give different colours.
        // The OR sets the alpha to full, and picture 0 is black.
        picture.fill(QColor::fromRgb(uint(0xff000000u | (pictureCount_ * 2654435761u))));
        // The count goes up here, after the colour was taken from it. A key that did not change
        // would let a picture replace the last one instead of adding to the cache.
        const QString key = QString("soak-picture-%1").arg(pictureCount_++);
        pictures::ImageCache::sharedImageCache()->storeImage(picture, {}, key, false);
        KQLargeImageCache::sharedImageCache()->storeImage(picture, {}, key, false);
    }

    // What the program keeps by design: its lists are never cut to their caps when
    // newer items arrive, so memory follows them.
    int keptItems() {
        // Counts list entries, not objects: a status that stands in both a timeline and a mentions
        // list counts twice. costPerKeptStatus, in contrast, counts each object once.
        size_t n = 0;
        for (const auto &a : accounts_) {
            for (const std::shared_ptr<PliroConcreteStatusesStream> &stream :
                 {std::shared_ptr<PliroConcreteStatusesStream>(a->timelineStream()),
                  std::shared_ptr<PliroConcreteStatusesStream>(a->statusMentionsStream()),
                  std::shared_ptr<PliroConcreteStatusesStream>(a->commentMentionsStream()),
                  std::shared_ptr<PliroConcreteStatusesStream>(a->commentsToMeStream())})
                if (stream) n += stream->statuses()->size();
            if (auto m = a->directMessagesManager())
                for (const auto &c : m->conversations())
                    n += c->messages().size();
        }
        return int(n);
    }

    void sample() {
        // Memory is read before the items are counted and the sample is stored, so the sampling
        // itself does not show in its own figures.
        const auto [resident, heap] = memoryNow();
        const int kept = keptItems();
        samples_.push_back({heartbeat_ + 1, resident, heap, kept});
        say((QString("memory at heartbeat %1: resident %2 MB, heap %3 MB, %4 statuses and messages kept\n")
                 .arg(heartbeat_ + 1)
                 .arg(resident / 1048576.0, 0, 'f', 1)
                 .arg(heap / 1048576.0, 0, 'f', 1)
                 .arg(kept)));
    }

    // --- the schedule ---------------------------------------------------------------------------

    void runScheduled() {
        // Both loops only move forward, so the schedule has to be sorted by heartbeat. New faults
        // come before the sign-in below: a token fault due in the heartbeat that ends an episode
        // still finds it open, and inject passes it over.
        while (nextFault_ < schedule_.faults.size() && schedule_.faults[nextFault_].heartbeat <= heartbeat_)
            inject(schedule_.faults[nextFault_++]);
        while (nextArrival_ < schedule_.arrivals.size() &&
               schedule_.arrivals[nextArrival_].heartbeat <= heartbeat_)
            arrive(schedule_.arrivals[nextArrival_++]);
        // A person signs in again two heartbeats after a token fault.
        if (tokenEpisode_ && heartbeat_ >= tokenEpisodeEnd_) signInAgain();
        // The start of the quiet tail: with 1,000 heartbeats and a tail of 50 this is index 950.
        // Answers still queued are taken back so that they do not meet the tail's requests, and an
        // open token episode ends now instead of waiting out its two heartbeats.
        if (heartbeat_ == options_.heartbeats - schedule_.quietTail) {
            server_.clearAnswers(); // what no request met is no fault
            if (tokenEpisode_) signInAgain();
        }
    }

    // Turns a scheduled event into an answer queued for the next matching request, or, for the two
    // kinds that return early, into a direct action. A time-out and a token episode exclude each
    // other, since both stretch over several heartbeats; a fault passed over for that reason is
    // not counted in injected_.
    void inject(const FaultEvent &e) {
        sandbox::Answer answer;
        answer.path = e.path;
        const size_t before = server_.appliedAnswers().size();
        switch (e.fault) {
        case Fault::Timeout:
            if (pendingTimeout_ || tokenEpisode_) return;
            // Real time, longer than the clock takes to pass the time-out even on a slow
            // machine; stopping the stand-in ends the wait.
            answer.delayMs = 20000;
            pendingTimeout_ = std::make_pair(before, e);
            break;
        case Fault::Drop:
            answer.drop = true;
            break;
        case Fault::Status500:
            answer.status = 500;
            // The raw string ends inside the quoted request path, so the tail closes both the
            // quote and the object: statuses/mentions.json gives
            // "request":"/2/statuses/mentions.json"}.
            answer.body = R"({"error":"system error","error_code":10001,"request":"/2/)" + e.path + "\"}";
            break;
        case Fault::Html502:
            answer.status = 502;
            answer.body =
                "<html><head><title>502 Bad Gateway</title></head><body><h1>Bad Gateway</h1></body></html>";
            answer.contentType = "text/html";
            break;
        case Fault::Truncated:
            answer.truncateAt = 40;
            break;
        case Fault::Garbage:
            // The text stops inside a JSON string and the status is left as it was, so what fails
            // here is the parsing and not the HTTP status.
            answer.body = "{\"statuses\": [{\"id\": 1, \"text\": \"cut";
            break;
        case Fault::Expired21327:
        case Fault::Invalid21332: {
            if (tokenEpisode_ || pendingTimeout_) return;
            const bool expired = e.fault == Fault::Expired21327;
            // Both kinds answer with 401; the error name and code in the body are what tells them
            // apart.
            answer.status = expired ? 401 : 401;
            answer.body = std::string(R"({"error":")") +
                          (expired ? "expired_token" : "invalid_access_token") + R"(","error_code":)" +
                          (expired ? "21327" : "21332") + R"(,"request":"/2/)" + e.path + "\"}";
            // Opened before the answer is queued, so the stream error it causes finds the episode
            // already open.
            beginTokenEpisode(e);
            break;
        }
        case Fault::TokenExpire: {
            if (tokenEpisode_ || pendingTimeout_) return;
            const uint64_t uid = accounts_[size_t(e.account)]->user()->userID();
            server_.expireUserTokens(uid);
            beginTokenEpisode(e);
            ++injected_[e.fault];
            return;
        }
        case Fault::RefusedGrant: {
            auto account = accounts_[1]; // never privileged
            // Counts refusal notices, unlike the outer variable of the same name, which counts
            // applied answers. Waiting for the number to rise handles events meanwhile, so the
            // refusal is answered before the next fault is played.
            const int before = grantRefusalNotices_;
            account->authorizeSuperpowerWithUsername("alice@pliro.example", "not the password");
            waitFor([&] { return grantRefusalNotices_ > before; }, 10000);
            expect(grantRefusalNotices_ > before,
                   QString("the refused grant is answered at heartbeat %1").arg(heartbeat_));
            expect(!account->superpowerAuthorized(), "a refused grant gives no privileged token");
            ++injected_[e.fault];
            return;
        }
        }
        server_.setNextAnswers(answer);
        ++injected_[e.fault];
    }

    // Opens a window of two heartbeats: a fault at heartbeat 10 sets the end to 12, so heartbeats
    // 10 and 11 run with the refused token. The number of expiry notices so far is kept, to see
    // later whether new ones came.
    void beginTokenEpisode(const FaultEvent &e) {
        tokenEpisode_ = true;
        tokenEpisodeEnd_ = heartbeat_ + 2;
        expiriesAtEpisode_ = expiryNotices_;
        episodeFault_ = e.fault;
    }

    void signInAgain() {
        // Every account the service refused signs in again with a fresh token.
        const int before = expiriesAtEpisode_;
        for (const auto &account : accounts_) {
            // A queued token answer that met no request leaves the accounts as they were, and then
            // nobody has to sign in again.
            if (!account->tokenExpired()) continue;
            ++tokenRefusalsSeen_;
            const uint64_t uid = account->user()->userID();
            bool answered = false;
            Pliro::sharedPliro()->signInWithAccessToken(
                QString::fromStdString(server_.issueToken(uid)), 7200, uid,
                PliroCallbackForBlock([&answered](const foundation::ObjectRef &,
                                                  const foundation::ObjectRef &) { answered = true; }));
            waitFor([&] { return answered; }, 10000);
            expect(!account->tokenExpired(), "a new sign-in clears the expired token");
        }
        // The stand-in expired the privileged token with the others: the person signs in to it again.
        if (auto demo = accounts_[0]; demo->superpowerTokenExpired() || !demo->superpowerAuthorized()) {
            demo->authorizeSuperpowerWithUsername("demo@pliro.example", "sandbox");
            waitFor([&] { return demo->superpowerAuthorized(); }, 10000);
            expect(demo->superpowerAuthorized(), "the privileged sign-in again after the tokens expired");
        }
        if (episodeFault_ == Fault::TokenExpire)
            expect(expiryNotices_ > before,
                   QString("the expired tokens were noticed by heartbeat %1").arg(heartbeat_));
        PliroForMacAppDelegate::endAllSheets();
        // Cleared after the waits above, so that a late token error arriving during them still
        // counts as part of this episode.
        tokenEpisode_ = false;
    }

    void arrive(const ArrivalEvent &e) {
        const auto &a = accounts_;
        // uid is the account that is to receive the item, and other is the next account around the
        // ring: for account 2 it is (2 + 1) % 3 = 0.
        const uint64_t uid = a[size_t(e.account)]->user()->userID();
        const uint64_t other = a[size_t((e.account + 1) % 3)]->user()->userID();
        // PLIRO_SOAK_ARRIVALS=statuses keeps only the statuses, which the timelines cap,
        // to tell a leak from the growth of lists that legitimately keep what arrives.
        static const bool statusesOnly = qgetenv("PLIRO_SOAK_ARRIVALS") == "statuses";
        if (statusesOnly && e.kind != Arrival::Status) return;
        if (!options_.arrivals) return;
        const QString n = QString::number(++arrivalCount_);
        switch (e.kind) {
        case Arrival::Status:
            // The account is the author of the status, so it belongs in its own timeline. The id
            // is kept so that finalChecks can look for it there; statuses made for mentions are
            // not kept and not looked for.
            addedStatuses_[uid].push_back(server_.addStatus(uid, ("soak status " + n).toStdString()));
            break;
        case Arrival::Mention:
            server_.addStatus(
                other,
                ("@" + a[size_t(e.account)]->user()->screenName() + " soak mention " + n).toStdString());
            break;
        case Arrival::Comment:
            // A comment needs a status to hang on, the newest one recorded for the account. Before
            // the first such status the event passes without effect.
            if (!addedStatuses_[uid].empty())
                server_.addComment(other, addedStatuses_[uid].back(), ("soak comment " + n).toStdString());
            break;
        case Arrival::Message:
            server_.addDirectMessage(other, uid, ("soak message " + n).toStdString());
            break;
        }
    }

    // Two compositions: one meets a service error and must stay, the other goes out.
    void runCompositions() {
        // With 1,000 heartbeats the refused composition goes out at index 333 and the good one at
        // 500. The refused one must come first, because the second step also sends it again.
        const int first = options_.heartbeats / 3, second = options_.heartbeats / 2;
        if (heartbeat_ != first && heartbeat_ != second) return;
        auto account = accounts_[0];
        // The plus, ampersand, equals and percent signs have meanings of their own in a form body,
        // and the emoji takes four bytes in UTF-8. If any were encoded wrongly, the stored text
        // would differ from this one.
        const QString text = QString("soak composition %1 a+b&c=d%e 😀").arg(heartbeat_ == first ? 1 : 2);
        auto composition = PMComposition::create();
        composition->setType(0);
        composition->setText(text);
        auto controller = KQComposeWindowController::openComposition(composition, account);
        if (!controller) {
            fail("no compose window");
            return;
        }
        settle();
        if (heartbeat_ == first) {
            sandbox::Answer refused;
            refused.path = "statuses/update.json";
            refused.status = 500;
            refused.body =
                R"({"error":"system error","error_code":10001,"request":"/2/statuses/update.json"})";
            server_.setNextAnswers(refused);
        }
        controller->post();
        // Both conditions are needed: the controller must have finished sending, and other
        // requests may still be under way.
        waitFor([&] { return !controller->isSending() && inFlight_ <= 0; }, 10000);
        settle();
        if (heartbeat_ == first) {
            // Kept: the window back with its text and the error sheet.
            expect(!composition->isClosed(), "the failed composition stays open");
            expect(composition->hadFailedSend(), "the failed send is known");
            expect(composition->text() == text, "the failed composition keeps its text");
            expect(controller->errorAlert() != nullptr, "the failed send shows its sheet");
            // Answers the sheet, so that the window is free again for the second attempt.
            if (auto alert = controller->errorAlert()) alert->answer(toolkit::Alert::DefaultReturn);
            // Holding both keeps the composition and its window alive over the heartbeats until
            // the second attempt.
            failedComposition_ = composition;
            failedController_ = controller;
        } else {
            expect(posted(text), "the second composition arrives unchanged");
            // The failed one is sent again and arrives too.
            if (failedController_) {
                failedController_->post();
                waitFor([&] { return !failedController_->isSending() && inFlight_ <= 0; }, 10000);
                settle();
                expect(posted(failedComposition_->text()), "the failed composition arrives when sent again");
            }
        }
    }

    bool posted(const QString &text) const {
        bool found = false;
        server_.inspect([&](const sandbox::Store &store) {
            for (const auto &[id, s] : store.statuses)
                if (QString::fromStdString(s.text) == text) found = true;
        });
        return found;
    }

    // --- the end --------------------------------------------------------------------------------

    void finalChecks() {
        say(QString("max requests in one heartbeat: %1 (bound %2)\n").arg(maxRequests_).arg(kRequestBound));
        // Every status the stand-in holds for an account's own timeline is there once.
        for (const auto &account : accounts_) {
            const uint64_t uid = account->user()->userID();
            auto stream = account->timelineStream();
            if (!stream) {
                fail("no timeline stream");
                continue;
            }
            std::map<uint64_t, int> seen;
            uint64_t oldest = UINT64_MAX;
            bool gap = false;
            for (const auto &status : *stream->statuses()) {
                // Gap entries are noted and left out of the id counting, so they can neither pass
                // for a duplicate nor shift the oldest id.
                if (std::dynamic_pointer_cast<PliroDummyGapStatus>(status)) {
                    gap = true;
                    continue;
                }
                ++seen[status->sid()];
                oldest = std::min(oldest, status->sid());
            }
            for (const auto &[id, count] : seen)
                if (count > 1)
                    fail(QString("status %1 %2 times in %3's timeline").arg(id).arg(count).arg(uid));
            int present = 0, missing = 0;
            for (uint64_t id : addedStatuses_[uid]) {
                // Ids below the oldest one kept have dropped off the end of the list. If the
                // timeline reaches back to 500, an added status 480 is passed over, while 510 must
                // be there.
                if (id < oldest) continue; // beyond the stream's kept length
                if (seen.count(id))
                    ++present;
                else
                    ++missing;
            }
            expect(missing == 0, QString("%1 of the statuses served to %2 missing").arg(missing).arg(uid));
            expect(!gap, QString("no gap left in %1's timeline").arg(uid));
            say((QString("timeline of %1: %2 statuses, %3 added during the soak present, none twice\n")
                     .arg(uid)
                     .arg(seen.size())
                     .arg(present)));
        }
        // Messages: the last ones sent to the demo account reached its conversations.
        if (auto manager = accounts_[0]->directMessagesManager()) {
            size_t messages = 0;
            for (const auto &c : manager->conversations())
                messages += c->messages().size();
            say((QString("messages of the demo account: %1 in %2 conversations\n")
                     .arg(messages)
                     .arg(manager->conversations().size())));
            if (options_.arrivals) expect(messages > 0, "the demo account received its messages");
        }
        // The fault log against the error routes.
        std::map<std::string, int> appliedByKind;
        int streamFaults = 0, tokenBodies = 0, absorbed = 0;
        const auto applied = server_.appliedAnswers();
        for (size_t i = 0; i < applied.size(); ++i) {
            const auto &a = applied[i];
            const auto &w = a.answer;
            // Both token codes, 21327 and 21332, begin with 213, while the code in the 500 answer
            // is 10001, so this prefix tells them apart.
            const bool token = w.body && w.body->find("\"error_code\":213") != std::string::npos;
            const bool stream = a.path.find("friends_timeline") != std::string::npos ||
                                a.path.find("statuses/mentions") != std::string::npos;
            if (!stream) continue;
            // The answers carry no label, so the kind is read from the fields inject set. The
            // order decides: a delay, a drop and a cut are asked first, then the token body and
            // the status, and what has none of these marks is garbage.
            std::string kind = w.delayMs           ? "timeout"
                               : w.drop            ? "drop"
                               : w.truncateAt >= 0 ? "truncated"
                               : token             ? "token"
                               : w.status == 500   ? "500"
                               : w.status == 502   ? "502-html"
                                                   : "garbage";
            ++appliedByKind[kind];
            if (retried_.count(i))
                ++absorbed;
            else if (token)
                ++tokenBodies;
            else
                ++streamFaults;
        }
        int streamErrors = 0;
        QString codes;
        for (const auto &[code, count] : streamErrorCodes_) {
            streamErrors += count;
            codes += QString(" %1×%2").arg(code).arg(count);
        }
        QString kinds;
        for (const auto &[kind, count] : appliedByKind)
            kinds += QString(" %1×%2").arg(QString::fromStdString(kind)).arg(count);
        // arg() fills the lowest numbered place that is left, so the values follow the numbers and
        // not their places in the text: absorbed comes last because it is %5, although it is
        // printed third.
        say((QString("fault log: %1 stream faults met requests (%2), %5 more absorbed by the network layer's "
                     "own retry; "
                     "streams reported %3 errors (codes%4)\n")
                 .arg(streamFaults)
                 .arg(kinds.trimmed())
                 .arg(streamErrors)
                 .arg(codes)
                 .arg(absorbed)));
        // A cut whose request came again in the same heartbeat may have been re-sent by
        // the network layer (no error) or asked again by the program after its error: each
        // such cut allows one error, the others need exactly one.
        expect(streamErrors >= streamFaults && streamErrors <= streamFaults + absorbed,
               QString("each stream fault answered by the stream's error: %1 faults (%3 more perhaps "
                       "re-sent), %2 errors")
                   .arg(streamFaults)
                   .arg(streamErrors)
                   .arg(absorbed));
        int injectedTokens = injected_[Fault::TokenExpire];
        say((QString("token faults: %1 answer bodies met, %2 user expiries; %3 expiry notices, %4 stream "
                     "token errors, %5 new sign-ins\n")
                 .arg(tokenBodies)
                 .arg(injectedTokens)
                 .arg(expiryNotices_)
                 .arg(tokenStreamErrors_)
                 .arg(tokenRefusalsSeen_)));
        expect(expiryNotices_ >= tokenBodies + injectedTokens,
               "every token fault marked its account expired");
        expect(tokenRefusalsSeen_ >= tokenBodies + injectedTokens, "every token fault led to a new sign-in");
        say((QString("refused grants: %1 injected, %2 answered\n")
                 .arg(injected_[Fault::RefusedGrant])
                 .arg(grantRefusalNotices_)));
        // Can be exact because inject waits for each refusal before it goes on.
        expect(grantRefusalNotices_ == injected_[Fault::RefusedGrant], "each refused grant answered once");
        // Memory: flat after the warm-up.
        QString series;
        for (const auto &s : samples_)
            series += QString(" %1:%2/%3")
                          .arg(s.heartbeat)
                          .arg(s.resident / 1048576.0, 0, 'f', 1)
                          .arg(s.heap / 1048576.0, 0, 'f', 1);
        say(QString("memory series (heartbeat:resident/heap MB):%1\n").arg(series));
        const auto at2000 = std::find_if(samples_.begin(), samples_.end(),
                                         [](const Sample &s) { return s.heartbeat == 2000; });
        // A run that ends by heartbeat 2,000 has nothing later to compare with, so the default run
        // of 1,000 prints its series and skips these limits. Beyond that, 200 MB at heartbeat
        // 2,000 allows 220 MB at the end.
        if (at2000 != samples_.end() && samples_.back().heartbeat > 2000) {
            const Sample &last = samples_.back();
            expect(last.resident <= at2000->resident * 1.10, "resident memory within 10% of heartbeat 2,000");
            expect(last.heap <= at2000->heap * 1.10, "heap within 10% of heartbeat 2,000");
            const int more = last.kept - at2000->kept;
            // Also guards the division below. Heap that grew by 3 MB over 1,024 more items is
            // printed as 3.0 KB each.
            if (more > 0)
                say(QString("since heartbeat 2,000: %1 more items kept, %2 KB of heap each\n")
                        .arg(more)
                        .arg((last.heap - at2000->heap) / 1024.0 / more, 0, 'f', 1));
        }
    }

    // What each kept status costs, by part: the heap each part gives back when it
    // is let go. Runs last: it drops the statuses' styled texts and row layouts
    // (both made again on the next read) and points statuses of one author at one
    // user object.
    void costPerKeptStatus() {
        std::set<PliroBaseStatus *> seen;
        std::vector<std::shared_ptr<PliroBaseStatus>> all;
        // A std::function, because the lambda calls itself for the quoted status. Inserting into
        // seen first stops it at an object met before, so shared quotes are listed once and a ring
        // of quotes would end.
        std::function<void(const std::shared_ptr<PliroBaseStatus> &)> add =
            [&](const std::shared_ptr<PliroBaseStatus> &status) {
                if (!status || !seen.insert(status.get()).second) return;
                all.push_back(status);
                add(status->quotedBaseStatus());
            };
        for (const auto &a : accounts_)
            for (const std::shared_ptr<PliroConcreteStatusesStream> &stream :
                 {std::shared_ptr<PliroConcreteStatusesStream>(a->timelineStream()),
                  std::shared_ptr<PliroConcreteStatusesStream>(a->statusMentionsStream()),
                  std::shared_ptr<PliroConcreteStatusesStream>(a->commentMentionsStream()),
                  std::shared_ptr<PliroConcreteStatusesStream>(a->commentsToMeStream())})
                if (stream)
                    for (const auto &status : *stream->statuses())
                        add(status);
        // Without statuses the averages below would divide by zero.
        if (all.empty()) return;
        const double n = double(all.size());
        auto heap = [] { return double(memoryNow().second); };
        size_t texts = 0, layouts = 0;
        std::set<PliroUser *> users;
        std::map<uint64_t, std::shared_ptr<PliroUser>> byID;
        for (const auto &status : all) {
            // This pass runs before the first heap reading, so what it allocates, the two
            // collections and any text that reading builds, is already in the baseline.
            if (status->attributedText()) ++texts;
            layouts += status->layoutCaches().size();
            if (auto user = status->user()) {
                users.insert(user.get());
                // emplace keeps the first user object seen for an id; that one later stands in for
                // its copies.
                byID.emplace(user->userID(), user);
            }
        }
        const double h0 = heap();
        for (const auto &status : all)
            status->setAttributedText(nullptr);
        const double h1 = heap();
        for (const auto &status : all) {
            // The names are gathered first because removing a cache while walking the same
            // container could invalidate the walk. The list is freed in each round, before the
            // next heap reading.
            std::vector<QString> columns;
            for (const auto &[column, cache] : status->layoutCaches())
                columns.push_back(column);
            for (const auto &column : columns)
                status->removeLayoutCacheWithIdentifier(column);
        }
        const double h2 = heap();
        // Copies that lose their last owner here are freed, which is what the next reading shows.
        // users holds bare pointers that may point to nothing from now on, so only its size may be
        // read below.
        for (const auto &status : all)
            if (auto user = status->user()) status->setUser(byID[user->userID()]);
        const double h3 = heap();
        say((QString("kept: %1 status objects (quoted ones counted), %2 styled texts, %3 row layouts, "
                     "%4 user objects for %5 authors\n")
                 .arg(all.size())
                 .arg(texts)
                 .arg(layouts)
                 .arg(users.size())
                 .arg(byID.size())));
        // Each figure is a drop in heap shared over all status objects: 2,097,152 bytes given back
        // by 1,000 statuses print as 2097 B. A negative number means the heap grew during that
        // step.
        say((QString("heap per kept status: styled text %1 B, row layouts %2 B, author copies beyond one per "
                     "author "
                     "%3 B\n")
                 .arg((h0 - h1) / n, 0, 'f', 0)
                 .arg((h1 - h2) / n, 0, 'f', 0)
                 .arg((h2 - h3) / n, 0, 'f', 0)));
    }

    struct Sample {
        int heartbeat;
        qint64 resident, heap;
        int kept;
    };
    // Compared with the average per heartbeat that step works out, not with the raw count after a
    // time-out.
    static constexpr int kRequestBound = 60;

    // Borrowed from main, which creates the server before this object and stops it after this
    // object is gone.
    sandbox::Server &server_;
    std::shared_ptr<foundation::VirtualClock> clock_;
    Options options_;
    Schedule schedule_;
    bool restarted_ = false;
    const bool verbose_ = qEnvironmentVariableIsSet("PLIRO_SOAK_VERBOSE");
    std::vector<std::shared_ptr<PliroAccount>> accounts_;
    // Counts from 0, while the printed heartbeat lines and the samples count from 1.
    int heartbeat_ = 0;
    size_t nextFault_ = 0, nextArrival_ = 0;
    int inFlight_ = 0, maxRequests_ = 0;
    // Set by inject and emptied by step in the same round of the loop. The number is the count of
    // applied answers before the fault was queued.
    std::optional<std::pair<size_t, FaultEvent>> pendingTimeout_;
    bool tokenEpisode_ = false;
    int tokenEpisodeEnd_ = 0, expiriesAtEpisode_ = 0;
    // Has a meaning only while tokenEpisode_ is true; the starting value is just a kind that opens
    // no episode.
    Fault episodeFault_ = Fault::Drop;
    int expiryNotices_ = 0, grantRefusalNotices_ = 0, tokenStreamErrors_ = 0, tokenRefusalsSeen_ = 0;
    std::map<int64_t, int> streamErrorCodes_;
    size_t appliedSeen_ = 0;
    std::set<size_t> retried_;
    std::map<Fault, int> injected_;
    // By user id, in the order of creation, so the last entry is the newest status.
    std::map<uint64_t, std::vector<uint64_t>> addedStatuses_;
    int arrivalCount_ = 0;
    uint32_t pictureCount_ = 0;
    std::vector<Sample> samples_;
    // Both stay empty until the refused composition has been checked, and the resend asks for
    // that.
    std::shared_ptr<PMComposition> failedComposition_;
    std::shared_ptr<KQComposeWindowController> failedController_;
    foundation::LogCapture log_; // every error logs a line: kept quiet, emptied each heartbeat
    // Declared last and so destroyed first, while the counters that the callbacks write to still
    // exist.
    foundation::ObserverToken sent_, completed_, streamErrors_, expiries_, grantRefusals_;
};

// The environment is read first, so a --seed argument wins over it. An option whose value is
// missing or not a number becomes 0, which the last line rejects for the heartbeats. --endless
// also sets the schedule's length, so a --heartbeats after it changes that length but not the
// endless running.
bool parse(const QStringList &args, Options &o) {
    if (const QByteArray seed = qgetenv("PLIRO_SOAK_SEED"); !seed.isEmpty()) o.seed = seed.toULongLong();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == "--heartbeats")
            o.heartbeats = next.toInt(), ++i;
        else if (a == "--seed")
            o.seed = next.toULongLong(), ++i;
        else if (a == "--home")
            o.home = next, ++i;
        else if (a == "--port")
            o.port = next.toInt(), ++i;
        else if (a == "--endless")
            o.endless = true, o.heartbeats = 1000000; // the schedule's length
        else if (a == "--check")
            o.check = true;
        else if (a == "--no-arrivals")
            o.arrivals = false;
        else
            return false;
    }
    return o.heartbeats > 0;
}

} // namespace

int main(int argc, char **argv) {
    QStringList args;
    // Gathered by hand, because Qt's own argument list needs the application object, and that has
    // to wait until the environment is set.
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    Options options;
    if (!parse(args, options)) {
        std::fprintf(
            stderr,
            "usage: pliro-soak [--heartbeats N] [--seed S] [--home DIR] [--port P] [--endless] [--check] "
            "[--no-arrivals]\n");
        return 2;
    }
    // The program's folders below one home, as a test process has them.
    QTemporaryDir scratch;
    // scratch lives until main returns, so the checking process started near the end can still
    // read it.
    const QString home = options.home.isEmpty() ? scratch.path() : options.home;
    for (const char *sub : {"config", "cache", "data", "home", "runtime"})
        QDir().mkpath(home + "/" + sub);
    const QByteArray base = QFile::encodeName(home);
    setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
    setenv("XDG_CACHE_HOME", (base + "/cache").constData(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
    // The XDG rules ask for a runtime folder that only its owner can enter.
    chmod((base + "/runtime").constData(), 0700);
    setenv("XDG_RUNTIME_DIR", (base + "/runtime").constData(), 1);
    setenv("HOME", (base + "/home").constData(), 1);
    // A platform chosen outside is respected, so a run can be watched on a real screen.
    if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // The off-screen platform's notes on window features it lacks would bury the report.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (message.startsWith("This plugin does not support")) return;
        std::fprintf(stderr, "%s\n", qPrintable(message));
        if (type == QtFatalMsg) std::abort();
    });
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pliro");

    sandbox::Server server;
    if (!server.start(options.port)) {
        std::fprintf(stderr, "pliro-soak: the stand-in does not start: %s\n", server.lastError().c_str());
        return 2;
    }
    foundation::ServiceSettings::overrideForTests(
        QJsonDocument::fromJson(QByteArray::fromStdString(server.settingsJson().dump())).object());
    auto clock = foundation::VirtualClock::installNew(double(QDateTime::currentSecsSinceEpoch()));
    desktop::Keychain::setShared(std::make_shared<desktop::MemoryKeychain>());

    int code = 0;
    if (options.check) {
        code = checkStoredFiles();
        foundation::dispatch::shutdown();
    } else {
        std::printf("pliro-soak: seed %llu (replay with --seed %llu or PLIRO_SOAK_SEED)\n",
                    (unsigned long long)options.seed, (unsigned long long)options.seed);
        // Created before the accounts and the program start, since its constructor begins the
        // count of requests.
        Soak soak(server, clock, options);
        if (!soak.prepareAccounts()) {
            std::fprintf(stderr, "pliro-soak: the accounts are not there\n");
            return 1;
        }
        // A value here means that the start ended with an exit code of its own, so there is no
        // program to drive.
        if (const auto handedOver = pliroStart(app, {"pliro"})) return *handedOver;
        // Waits for the event loop: run handles events itself and ends by asking the application
        // to quit, which needs exec() to be running.
        QTimer::singleShot(0, &app, [&] { code = soak.run(); });
        app.exec();
        foundation::dispatch::shutdown();
        pliroFinish(0);
        // Catches failures noted after run had returned, and those of a run ended by a signal,
        // which returns 0.
        if (gFailures) code = 1;
        // An endless run leaves this to the kill test, which starts its own check after each
        // round.
        if (code == 0 && !options.endless) {
            // Read back by a fresh process, as the next start would.
            QProcess check;
            check.setProcessChannelMode(QProcess::ForwardedChannels);
            check.start(QCoreApplication::applicationFilePath(), {"--check", "--home", home});
            // A check that hangs for two minutes counts as a failure, like one that finds damage.
            if (!check.waitForFinished(120000) || check.exitCode() != 0) code = 1;
        }
        std::printf(code == 0 ? "pliro-soak: passed\n" : "pliro-soak: FAILED\n");
    }
    PliroHTTPRequest::sharedNetworkManager().clearConnectionCache();
    server.stop();
    return code;
}
