#include "ShellTestSupport.h"

#include "CheckoutPaths.h"
#include "PMAppVersionManager.h"
#include "PliroCrashReporter.h"
#include "PliroHTTPRequest.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace shelltest;

const QByteArray kSecret = "2.00SECRETtokenHELDbyTHEchild0123456789";

QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QAbstractButton *buttonTitled(QMessageBox *box, const QString &title) {
    for (QAbstractButton *b : box->buttons())
        if (b->text() == title) return b;
    return nullptr;
}

// The stand-in takes the reports; the reporter sends to it as the launch configures it.
class CrashReports : public servicetest::LiveService {
protected:
    void SetUp() override {
        LiveService::SetUp();
        ASSERT_TRUE(folder.isValid());
        reporter = std::make_shared<PliroCrashReporter>(folder.path());
        const auto settings = foundation::ServiceSettings::current();
        reporter->setCompanionWebServiceURL(settings->companionWebServiceURL());
        reporter->setCompanyName(settings->companyName());
    }
    void TearDown() override {
        reporter.reset(); // its idle connection would hold the stand-in's stop
        LiveService::TearDown();
    }
    // Runs the probe, which crashes with the reporter installed over the folder.
    QProcess::ExitStatus crashChild(const char *mode) {
        QProcess child;
        child.start(checkout::crashProbe(), {folder.path(), mode, QString::fromLatin1(kSecret)});
        EXPECT_TRUE(child.waitForStarted());
        EXPECT_TRUE(servicetest::waitFor([&] { return child.state() == QProcess::NotRunning; }));
        return child.exitStatus();
    }
    std::vector<sandbox::RecordedRequest> posted() const {
        return server.requestsTo(PliroCrashReporter::kSubmissionPath.toStdString());
    }

    QTemporaryDir folder;
    std::shared_ptr<PliroCrashReporter> reporter;
    int handedBack = 0;
};

TEST_F(CrashReports, AFaultingChildLeavesSignalAndBuildButNoSecretAndSendReachesTheService) {
    struct Case {
        const char *mode;
        const char *signal;
        bool terminate;
    };
    for (const Case c :
         {Case{"fault", "signal: 11 (SIGSEGV)", false}, Case{"terminate", "signal: 6 (SIGABRT)", true}}) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(crashChild(c.mode), QProcess::CrashExit); // the signal still ended it
        const QByteArray report = readAll(reporter->crashFilePath());
        EXPECT_TRUE(report.startsWith("Pliro crash report\n")) << report.toStdString();
        EXPECT_TRUE(report.contains(c.signal)) << report.toStdString();
        EXPECT_TRUE(
            report.contains("build: " + QByteArray::number(PMAppVersionManager::currentBuild()) + "\n"));
        EXPECT_TRUE(report.contains("\ntime: "));
        EXPECT_TRUE(report.contains("backtrace:\n"));
        EXPECT_EQ(report.contains("std::terminate"), c.terminate);
        EXPECT_TRUE(report.contains("crash_probe")); // frames of the crashed program
        EXPECT_FALSE(report.contains(kSecret));
        EXPECT_FALSE(report.contains("SECRET"));

        // The next start: the report is offered, the main window waits for the answer.
        const size_t before = posted().size();
        reporter->collectPreviousReport();
        EXPECT_FALSE(QFile::exists(reporter->crashFilePath()));
        ASSERT_EQ(readAll(reporter->pendingReportPath()), report);
        reporter->offerPendingReport([this] { ++handedBack; });
        QMessageBox *box = reporter->offerBox();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->windowModality(), Qt::NonModal);
        EXPECT_EQ(handedBack, 0);
        QAbstractButton *send = buttonTitled(box, "Send");
        ASSERT_TRUE(send);
        QTest::mouseClick(send, Qt::LeftButton);
        EXPECT_EQ(handedBack, 1);

        ASSERT_TRUE(servicetest::waitFor([&] { return posted().size() == before + 1; }));
        const auto request = posted().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.formValue("companyName").value_or(""),
                  foundation::ServiceSettings::current()->companyName().toStdString());
        ASSERT_TRUE(request.part("crashlog"));
        EXPECT_EQ(QByteArray::fromStdString(request.part("crashlog")->data), report);
        // Sent: it goes.
        EXPECT_TRUE(servicetest::waitFor([&] { return reporter->sendsInFlight() == 0; }));
        EXPECT_FALSE(QFile::exists(reporter->pendingReportPath()));
        handedBack = 0;
    }
}

TEST_F(CrashReports, RefusedGoesAFailedSendStays) {
    struct Case {
        const char *name;
        const char *button;
        const char *base; // the companion web service's address below the stand-in's
        bool kept;
    };
    const Case cases[] = {
        {"refused", "Don't Send", "/", false},
        {"the service does not take it", "Send", "/no/such/place", true},
    };
    const QUrl base = foundation::ServiceSettings::current()->companionWebServiceURL();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = server.requests().size();
        writeFile(reporter->pendingReportPath(), "Pliro crash report\nsignal: 11 (SIGSEGV)\n");
        reporter->setCompanionWebServiceURL(base.resolved(QUrl(c.base)));
        handedBack = 0;
        reporter->offerPendingReport([this] { ++handedBack; });
        ASSERT_TRUE(reporter->offerBox());
        QTest::mouseClick(buttonTitled(reporter->offerBox(), c.button), Qt::LeftButton);
        EXPECT_EQ(handedBack, 1);
        EXPECT_TRUE(servicetest::waitFor([&] { return reporter->sendsInFlight() == 0; }));
        EXPECT_EQ(QFile::exists(reporter->pendingReportPath()), c.kept);
        EXPECT_EQ(server.requests().size(), before + (c.kept ? 1 : 0));
        QFile::remove(reporter->pendingReportPath());
    }
}

// A line of /proc/self/status, in KB.
long statusKB(const QByteArray &name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Sets this process's peak resident memory back to what it holds now, so the
// peak then shows what one step needed, even after the step freed it again.
bool resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// What AddressSanitizer holds back of freed memory before reusing it (its
// quarantine, 256 MB unless set otherwise): resident, though nothing holds it.
long sanitizerQuarantineKB() {
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
    return 256 * 1024;
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
    return 256 * 1024;
#endif
    return 0;
}

// The upload is bound by the rules of every service request: a redirect to another
// origin is not followed, and an answer that never ends is cut off at the bound.
TEST_F(CrashReports, ARedirectElsewhereOrAnEndlessAnswerIsNotFollowedAndTheReportStays) {
    const std::string path = PliroCrashReporter::kSubmissionPath.toStdString();
    struct Case {
        const char *name;
        sandbox::Answer answer;
    };
    sandbox::Answer elsewhere;
    elsewhere.path = path;
    elsewhere.redirect = server.otherOrigin() + path;
    sandbox::Answer endless;
    endless.path = path;
    endless.endless = true;
    for (const Case &c :
         {Case{"redirected to another origin", elsewhere}, Case{"answering without end", endless}}) {
        SCOPED_TRACE(c.name);
        writeFile(reporter->pendingReportPath(), "Pliro crash report\nsignal: 11 (SIGSEGV)\n");
        server.clearRequests();
        server.setNextAnswers(c.answer);
        reporter->offerPendingReport([this] { ++handedBack; });
        ASSERT_TRUE(reporter->offerBox());
        // Measured from the offer on screen, so that what the first window and the
        // first request load once (fonts, icons, the network stack) is not counted.
        const long before = statusKB("VmRSS");
        const long allowedKB = 8 * PliroHTTPRequest::maximumAnswerSize() / 1024 + sanitizerQuarantineKB();
        ASSERT_TRUE(resetPeakResident());
        QTest::mouseClick(buttonTitled(reporter->offerBox(), "Send"), Qt::LeftButton);
        ASSERT_TRUE(servicetest::waitFor([&] { return !server.requests().empty(); }));
        // The main thread busy for a moment, as while it lays out a page: what
        // the network thread reads meanwhile waits in memory for it.
        for (int i = 0; i < 20 && statusKB("VmRSS") - before < allowedKB; ++i)
            QThread::msleep(50);
        ASSERT_TRUE(servicetest::waitFor([&] { return reporter->sendsInFlight() == 0; }));
        // Only the first address was asked; the answer was given up at the bound.
        const auto received = server.requests();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_NE(received.front().header("Host").value_or("").rfind("localhost", 0), 0u);
        // The whole process (the stand-in's thread too) at its highest while sending.
        EXPECT_LT(statusKB("VmHWM") - before, allowedKB);
        EXPECT_TRUE(QFile::exists(reporter->pendingReportPath()));
        QFile::remove(reporter->pendingReportPath());
    }
}

TEST_F(CrashReports, OversizedEmptyOrUnreadableReportsGoUnoffered) {
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
    };
    const Case cases[] = {
        {"over 1 MiB",
         [](const QString &p) { writeFile(p, QByteArray(PliroCrashReporter::kMaxReportBytes + 1, 'x')); }},
        {"empty", [](const QString &p) { writeFile(p, {}); }},
        {"not a file", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p + "/inside")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.make(reporter->pendingReportPath());
        handedBack = 0;
        reporter->offerPendingReport([this] { ++handedBack; });
        EXPECT_FALSE(reporter->offerBox());
        EXPECT_EQ(handedBack, 1);
        EXPECT_FALSE(QFileInfo::exists(reporter->pendingReportPath()));
    }
    // A report of exactly 1 MiB is still offered.
    writeFile(reporter->pendingReportPath(), QByteArray(PliroCrashReporter::kMaxReportBytes, 'x'));
    reporter->offerPendingReport([this] { ++handedBack; });
    ASSERT_TRUE(reporter->offerBox());
    reporter->offerBox()->close();
    // Nothing there: the launch goes on at once.
    QFile::remove(reporter->pendingReportPath());
    handedBack = 0;
    reporter->offerPendingReport([this] { ++handedBack; });
    EXPECT_EQ(handedBack, 1);
    EXPECT_TRUE(server.requestsTo(PliroCrashReporter::kSubmissionPath.toStdString()).empty());
}

// The launch shows the main window only once the offer is answered.
TEST_F(ShellLive, TheMainWindowWaitsForTheCrashReportsAnswer) {
    addAccount(uid);
    auto crash = delegate->crashReporter();
    QDir().mkpath(PliroCrashReporter::defaultFolder());
    writeFile(crash->pendingReportPath(), "Pliro crash report\nsignal: 11 (SIGSEGV)\n");
    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(crash->offerBox());
    EXPECT_FALSE(delegate->window());
    EXPECT_EQ(crash->submissionURL().path(), "/crashreport/crash_v200.php");
    QTest::mouseClick(buttonTitled(crash->offerBox(), "Don't Send"), Qt::LeftButton);
    ASSERT_TRUE(delegate->window());
    EXPECT_TRUE(delegate->window()->isVisible());
    EXPECT_FALSE(QFile::exists(crash->pendingReportPath()));
}

} // namespace
