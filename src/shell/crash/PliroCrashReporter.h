#pragma once

// The program's own crash reporter. install() opens, before anything can go
// wrong, the file a crash is written into, and installs handlers for the fatal
// signals (on an alternate stack) and for std::terminate; they write only
// async-signal-safe text into that file — the signal, the build, the time and
// the stack as symbol names — and then let the signal end the process as it
// would have. The next start offers that report, without blocking, and sends
// it to the companion web service when asked. Memory is never written: what a
// crash held (tokens, texts) stays out of the report.

#include "Object.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QMessageBox;

class PliroCrashReporter : public foundation::Object {
public:
    // A report larger than this is not offered but deleted.
    static constexpr qint64 kMaxReportBytes = 1024 * 1024;
    static const QString kSubmissionPath; // "/crashreport/crash_v200.php"

    // "<caches>/<bundle id>/CrashReports".
    static QString defaultFolder();

    explicit PliroCrashReporter(QString folder = defaultFolder());
    ~PliroCrashReporter() override;

    QString className() const override { return QStringLiteral("PliroCrashReporter"); }

    // The file a crash of this run writes into, and the last run's report kept for offering.
    QString crashFilePath() const;
    QString pendingReportPath() const;

    // Takes the report a crashed run left behind (replacing an older one),
    // opens this run's file and installs the handlers. Handlers go in once per
    // process; answers false when they could not be installed.
    bool install(const QString &build);
    // Only the first part of install(): the last run's report becomes the pending one.
    void collectPreviousReport();

    // The submission address is the companion web service's "/crashreport/crash_v200.php".
    void setCompanionWebServiceURL(const QUrl &base);
    QUrl submissionURL() const { return submissionURL_; }
    void setCompanyName(const QString &name) { companyName_ = name; }

    // Offers the pending report in a box that blocks nothing; `done` runs once the
    // person answered ("Send" posts the report, "Don't Send" deletes it), or at
    // once when there is nothing to offer. A report over 1 MiB, empty or
    // unreadable is deleted without being offered. A report that could not be
    // sent stays for the next start. The upload is one of the service's requests:
    // redirects to another origin are not followed and an answer beyond their
    // bound ends it, unread.
    void offerPendingReport(std::function<void()> done);
    // The open offer (null when none).
    QMessageBox *offerBox() const;
    // Sends held in flight.
    int sendsInFlight() const { return sending_; }

private:
    void send(const QByteArray &report);

    QString folder_;
    QUrl submissionURL_;
    QString companyName_;
    QPointer<QMessageBox> box_;
    int sending_ = 0;
};
