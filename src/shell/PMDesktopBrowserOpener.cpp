#include "PMDesktopBrowserOpener.h"

#include "Log.h"

#include <QProcess>

#include <memory>
#include <utility>

PMDesktopBrowserOpener::PMDesktopBrowserOpener(QString program) : program_(std::move(program)) {}

void PMDesktopBrowserOpener::openURL(const QUrl &url, std::function<void(bool opened)> done) {
    const QString text = url.toString(QUrl::FullyEncoded);
    // An argument list, never a shell line; a leading dash would read as an option.
    if (!url.isValid() || text.startsWith(QLatin1Char('-'))) {
        if (done) done(false);
        return;
    }
    // Not parented: a browser that keeps the opener running outlives the program's
    // windows, and quitting must not kill it.
    auto *process = new QProcess;
    process->setProgram(program_);
    process->setArguments({text});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    auto report = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto finish = [process, report](bool opened) {
        if (auto f = std::exchange(*report, nullptr)) f(opened);
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::errorOccurred, process, [finish, process](QProcess::ProcessError e) {
        // Only a failed start ends it here; other errors come with finished().
        if (e != QProcess::FailedToStart) return;
        foundation::log(QStringLiteral("no browser opener could be started: %1").arg(process->errorString()));
        finish(false);
    });
    QObject::connect(process, &QProcess::finished, process,
                     [finish](int exitCode, QProcess::ExitStatus status) {
                         finish(status == QProcess::NormalExit && exitCode == 0);
                     });
    process->start();
}
