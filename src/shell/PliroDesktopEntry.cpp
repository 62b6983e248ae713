/*
 * Writes the desktop entry and then registers it through external tools, the next one started from
 * the callback of the one before, so the event loop keeps turning meanwhile. install() decides by
 * two answers, whether the entry on disk had to change and which handler the scheme has now, if
 * the default must be set and the database refreshed. The tools go through run(), which continues
 * the chain also when a tool is missing or cannot be started.
 */
#include "PliroDesktopEntry.h"

#include "Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <memory>

const QString PliroDesktopEntry::kFileName = QStringLiteral("pliro.desktop");
const QString PliroDesktopEntry::kSchemeType = QStringLiteral("x-scheme-handler/pliromac");

namespace {

// Quotes an Exec argument as desktop entries require (reserved characters escaped inside double quotes).
QString quotedArgument(const QString &argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (QChar c : argument)
        if (reserved.contains(c)) needsQuotes = true;
    if (!needsQuotes) return argument;
    // Two passes: /opt/a $b/pliro first becomes "/opt/a \$b/pliro" and, after the doubling at the
    // end, "/opt/a \\$b/pliro"; a reader of the file undoes them in the reverse order.
    QString out = QStringLiteral("\"");
    for (QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
    // A backslash inside a quoted string is itself escaped once more in the file's value syntax.
    out.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    return out;
}

// Runs the program and calls `next` with its standard output, or a null text when it could not run.
void run(const QString &program, const QStringList &arguments, std::function<void(const QString &)> next) {
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        foundation::log(QStringLiteral("%1 is not installed; the desktop may not open pliromac: links here")
                            .arg(program));
        // The chain goes on without this tool. On this path `next` runs before run() itself
        // returns.
        next(QString());
        return;
    }
    auto *process = new QProcess(QCoreApplication::instance());
    QObject::connect(process, &QProcess::finished, process, [process, next](int, QProcess::ExitStatus) {
        const QString out = QString::fromLocal8Bit(process->readAllStandardOutput()).trimmed();
        // Deleted later, not here: the process object is still emitting the signal that called
        // this.
        process->deleteLater();
        next(out);
    });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, program, next](QProcess::ProcessError e) {
                         // A process that failed to start does not emit finished(), so the chain
                         // continues from here. After a crash finished() follows as well, and
                         // continuing for that error too would call `next` twice.
                         if (e != QProcess::FailedToStart) return;
                         foundation::log(QStringLiteral("%1 could not be started").arg(program));
                         process->deleteLater();
                         next(QString());
                     });
    process->start(program, arguments);
}

} // namespace

QString PliroDesktopEntry::entryText(const QString &executable) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Pliro\n"
                          "Comment=Read and write on Pliro\n"
                          "Exec=%1 %u\n"
                          "Terminal=false\n"
                          "Categories=Network;InstantMessaging;\n"
                          "MimeType=x-scheme-handler/pliromac;\n"
                          "StartupNotify=false\n")
        .arg(quotedArgument(QFileInfo(executable).absoluteFilePath()));
}

QString PliroDesktopEntry::entryPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("applications/") + kFileName);
}

PliroDesktopEntry::Write PliroDesktopEntry::writeEntry(const QString &executable) {
    const QString path = entryPath();
    const QByteArray text = entryText(executable).toUtf8();
    QFile existing(path);
    // An equal file is left alone, and Unchanged lets install() skip the database refresh when the
    // handler needs no change.
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text) return Write::Unchanged;
    existing.close();
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile writes beside the target and renames on commit(), so a failed write leaves the
    // earlier entry in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        foundation::log(QStringLiteral("the desktop entry %1 cannot be written").arg(path));
        return Write::Failed;
    }
    return Write::Written;
}

void PliroDesktopEntry::install(const QString &executable, std::function<void()> done) {
    // Shared because several callbacks of the chain hold it, and whichever comes last calls it.
    auto finish = std::make_shared<std::function<void()>>(std::move(done));
    const Write written = writeEntry(executable);
    if (written == Write::Failed) {
        if (*finish) (*finish)();
        return;
    }
    const QString folder = QFileInfo(entryPath()).path();
    run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), kSchemeType},
        [finish, folder, written](const QString &current) {
            const auto database = [finish, folder] {
                run(QStringLiteral("update-desktop-database"), {folder}, [finish](const QString &) {
                    if (*finish) (*finish)();
                });
            };
            if (current.isNull() || current == kFileName) {
                // The default handler is not set on this branch. A newly written entry still needs
                // the database refresh; an unchanged one ends the chain here.
                if (written == Write::Written)
                    database();
                else if (*finish)
                    (*finish)();
                return;
            }
            // Another handler has the scheme: the default is set first, and the database refresh
            // follows even when the entry was unchanged.
            run(QStringLiteral("xdg-mime"), {QStringLiteral("default"), kFileName, kSchemeType},
                [database](const QString &) { database(); });
        });
}
