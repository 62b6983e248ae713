/*
 * Carries a crash report from the run that crashed to the next one. install() moves the last run's
 * crash.log aside as last-crash.log, opens a new crash.log and registers the handlers, which find
 * the open file and the build through globals. A handler writes with plain write() calls, because
 * heap and locks may be unusable by then. Later offerPendingReport() shows last-crash.log in a
 * message box, and send() uploads it and deletes it unless a request error comes back.
 */
#include "PliroCrashReporter.h"

#include "LocalizedStrings.h"
#include "Log.h"
#include "PliroFileManager.h"
#include "PliroHTTPRequest.h"
#include "PliroRequestError.h"
#include "PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>

#include <cerrno>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

const QString PliroCrashReporter::kSubmissionPath = QStringLiteral("/crashreport/crash_v200.php");

namespace {

// --- what runs inside a crash: async-signal-safe only ----------------------------------

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
int gFd = -1;
char gBuild[32] = "0";
std::atomic<bool> gWritten{false};

// write() may take only part of the text, so the loop goes on from where it stopped and tries
// again after an interrupting signal. On another error the rest is dropped, as a crashing process
// can do nothing about it.
void writeText(const char *text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(gFd, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= size_t(n);
    }
}

void writeNumber(long long value) {
    char digits[24];
    char *end = digits + sizeof digits;
    char *p = end;
    *--p = '\0';
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also covers the lowest long long, whose positive value does
    // not fit the signed type. For -5 the subtraction wraps round to 5, and the sign goes in front
    // after the digits.
    unsigned long long v = negative ? 0ULL - (unsigned long long)value : (unsigned long long)value;
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && p > digits + 1);
    if (negative) *--p = '-';
    writeText(p);
}

const char *signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "?";
    }
}

// Writes the report once; a second fault (or the abort after std::terminate) adds nothing.
void writeReport(int signal, const char *reason) {
    // The descriptor is tested first, so gWritten is set only when there is a file to write.
    // exchange() lets one caller through even if two threads crash together.
    if (gFd < 0 || gWritten.exchange(true)) return;
    writeText("Pliro crash report\n");
    if (reason) {
        writeText("reason: ");
        writeText(reason);
        writeText("\n");
    }
    writeText("signal: ");
    writeNumber(signal);
    writeText(" (");
    writeText(signalName(signal));
    writeText(")\nbuild: ");
    writeText(gBuild);
    writeText("\ntime: ");
    writeNumber((long long)::time(nullptr));
    writeText(" (seconds since 1970-01-01 UTC)\nbacktrace:\n");
    // The array lies on the handler's stack and frames beyond 128 are left out.
    // backtrace_symbols_fd() writes straight to the file, where backtrace_symbols() would call
    // malloc.
    void *frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, gFd);
    ::fsync(gFd);
}

// The signal is blocked while its handler runs, so raise() leaves it pending, and the default
// action follows when the handler returns.
void onFatalSignal(int signal, siginfo_t *, void *) {
    writeReport(signal, nullptr);
    // SA_RESETHAND put the default action back: the signal ends the process as it would have.
    ::raise(signal);
}

// abort() raises SIGABRT and so enters onFatalSignal() as well. gWritten is set by then, which
// keeps the report with the reason line as it is.
void onTerminate() {
    writeReport(SIGABRT, "std::terminate (an exception nobody caught, or a broken noexcept)");
    std::abort();
}

bool gInstalled = false;

// --- the rest runs on the main thread ------------------------------------------------------

bool removeEntry(const QString &path) {
    // isDir() follows links, so a link to a folder is told apart here and removed as a link,
    // leaving the folder's contents alone.
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace

QString PliroCrashReporter::defaultFolder() {
    return PliroFileManager::cachesApplicationDirectory() + QStringLiteral("/CrashReports");
}

PliroCrashReporter::PliroCrashReporter(QString folder) : folder_(std::move(folder)) {}

PliroCrashReporter::~PliroCrashReporter() {
    if (box_) box_->deleteLater();
}

QMessageBox *PliroCrashReporter::offerBox() const {
    return box_.data();
}

QString PliroCrashReporter::crashFilePath() const {
    return folder_ + QStringLiteral("/crash.log");
}

QString PliroCrashReporter::pendingReportPath() const {
    return folder_ + QStringLiteral("/last-crash.log");
}

// An empty crash.log comes from a run that did not crash, since install() creates the file in
// advance; it is deleted and an older pending report stays. QFile::rename() does not overwrite, so
// the older report has to go before a new one can take its place.
void PliroCrashReporter::collectPreviousReport() {
    const QFileInfo crash(crashFilePath());
    if (!crash.exists()) return;
    if (crash.isFile() && crash.size() > 0) {
        // A newer crash replaces a report that could not be sent before.
        removeEntry(pendingReportPath());
        if (QFile::rename(crashFilePath(), pendingReportPath())) return;
    }
    removeEntry(crashFilePath());
}

bool PliroCrashReporter::install(const QString &build) {
    foundation::PrivateFiles::makeFolder(folder_);
    collectPreviousReport();
    if (gInstalled) return false;

    // Has to come after collectPreviousReport(), because O_TRUNC would wipe the last run's report.
    // O_CLOEXEC keeps the descriptor out of programs started from this one.
    const QByteArray path = QFile::encodeName(crashFilePath());
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        foundation::log(QStringLiteral("the crash report file cannot be opened"));
        return false;
    }
    gFd = fd;
    // Cut to 31 bytes so that the closing zero still fits into gBuild.
    const QByteArray buildText = build.toUtf8().left(int(sizeof gBuild) - 1);
    std::memcpy(gBuild, buildText.constData(), size_t(buildText.size()));
    gBuild[buildText.size()] = '\0';

    // The first backtrace loads the unwinder; inside a handler it must not. Asking
    // for no frame loads it without unwinding, which would map pages of the
    // program's unwind tables at every start.
    void *frame[1];
    ::backtrace(frame, 0);

    // A stack overflow leaves no stack to run the handler on.
    static const size_t stackSize = std::max<size_t>(size_t(SIGSTKSZ), 64 * 1024);
    static char *alternateStack = new char[stackSize];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = stackSize;
    if (::sigaltstack(&stack, nullptr) != 0) foundation::log(QStringLiteral("no alternate signal stack"));

    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    // Without SA_ONSTACK the stack set above would go unused. Without SA_RESETHAND the raise() in
    // onFatalSignal() would enter the handler again instead of ending the process.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        ::sigaction(signal, &action, nullptr);
    std::set_terminate(onTerminate);
    gInstalled = true;
    return true;
}

// Trailing slashes go because kSubmissionPath starts with one: a base path of "/app//" gives
// "/app/crashreport/crash_v200.php". A query on the base is dropped.
void PliroCrashReporter::setCompanionWebServiceURL(const QUrl &base) {
    QUrl url = base;
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + kSubmissionPath);
    url.setQuery(QString());
    submissionURL_ = url;
}

void PliroCrashReporter::offerPendingReport(std::function<void()> done) {
    const QString path = pendingReportPath();
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone looks absent; isSymLink() lets it
    // through to be removed below.
    if (!info.exists() && !info.isSymLink()) {
        if (done) done();
        return;
    }
    QByteArray report;
    bool readable = info.isFile() && info.size() > 0 && info.size() <= kMaxReportBytes;
    if (readable) {
        QFile file(path);
        readable = file.open(QIODevice::ReadOnly);
        if (readable) {
            // Asks for one byte more than the limit, so a file that grew after the size check is
            // noticed and refused.
            report = file.read(kMaxReportBytes + 1);
            readable = !report.isEmpty() && report.size() <= kMaxReportBytes;
        }
    }
    if (!readable) {
        removeEntry(path);
        if (done) done();
        return;
    }

    auto *box = new QMessageBox();
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Pliro"));
    box->setText(foundation::localized("Pliro quit unexpectedly the last time it ran."));
    box->setInformativeText(
        foundation::localized("Send a report of where it stopped, to help fix the problem? It names "
                              "only the build and the functions that were running, nothing you wrote "
                              "or signed in with."));
    box->setDetailedText(QString::fromUtf8(report));
    QPushButton *sendButton = box->addButton(foundation::localized("Send"), QMessageBox::AcceptRole);
    box->addButton(foundation::localized("Don't Send"), QMessageBox::RejectRole);
    box->setDefaultButton(sendButton);
    box_ = box;
    // Weak, so that the open box does not keep the reporter alive. shared_from_this() needs the
    // reporter to be owned by a shared_ptr.
    std::weak_ptr<PliroCrashReporter> weak = std::static_pointer_cast<PliroCrashReporter>(shared_from_this());
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [weak, sendButton, report, path, done](QAbstractButton *clicked) {
                         auto self = weak.lock();
                         if (self && clicked == sendButton)
                             self->send(report);
                         else
                             QFile::remove(path);
                         // Runs as soon as send() returns; it does not wait for the upload to be
                         // answered.
                         if (done) done();
                     });
    box->show();
}

void PliroCrashReporter::send(const QByteArray &report) {
    if (!submissionURL_.isValid() || submissionURL_.isEmpty()) {
        foundation::log(QStringLiteral("no address to send the crash report to; it is kept"));
        return;
    }
    // The service's own transfer rules: same-origin redirects only, the answer
    // read up to the bound every answer has, the time-out on the program's clock.
    auto request = PliroHTTPRequest::requestWithURL(submissionURL_);
    request->setMethod(QStringLiteral("POST"));
    foundation::ParameterList fields;
    fields.append(QStringLiteral("companyName"), companyName_);
    request->setParameters(std::move(fields));
    request->setMultiparts(PliroHTTPRequest::Multiparts{{QStringLiteral("crashlog"), report}});
    request->setParsesJSON(false);
    // Counted before startRequest(), so the decrement in the callback has its match however early
    // the answer comes.
    ++sending_;
    std::weak_ptr<PliroCrashReporter> weak = std::static_pointer_cast<PliroCrashReporter>(shared_from_this());
    const QString path = pendingReportPath();
    request->setResponseCallback(PliroCallbackForBlock(
        [weak, path](const foundation::ObjectRef &result, const foundation::ObjectRef &) {
            if (std::dynamic_pointer_cast<PliroRequestError>(result))
                foundation::log(
                    QStringLiteral("the crash report could not be sent; it is kept for the next start"));
            else
                QFile::remove(path);
            if (auto self = weak.lock()) --self->sending_;
        }));
    request->startRequest();
}
