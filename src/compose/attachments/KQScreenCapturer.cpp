/*
 * Runs an external screenshot tool and picks its result up from the clipboard. After startCapture,
 * two events can deliver the picture: a clipboard change while the tool runs, and the tool's
 * successful end. Both check and set delivered_, so one capture hands over at most one picture.
 * The change count noted at the start tells a cancelled capture from a finished one.
 */
#include "KQScreenCapturer.h"

#include "Log.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>

namespace {
const QString kPNG = QStringLiteral("image/png");

QByteArray clipboardPNG() {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data) return {};
    if (data->hasFormat(kPNG)) {
        QByteArray png = data->data(kPNG);
        // An empty PNG payload falls through to the decoded image, which is encoded again below.
        if (!png.isEmpty()) return png;
    }
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (image.isNull()) return {};
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        if (image.save(&buffer, "PNG")) return out;
    }
    return {};
}
} // namespace

std::vector<KQScreenCapturer::Tool> KQScreenCapturer::defaultTools() {
    return {
        {QStringLiteral("gnome-screenshot"), {QStringLiteral("-a"), QStringLiteral("-c")}},
        {QStringLiteral("spectacle"),
         {QStringLiteral("-b"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("-c")}},
        {QStringLiteral("xfce4-screenshooter"), {QStringLiteral("-r"), QStringLiteral("-c")}},
        {QStringLiteral("flameshot"), {QStringLiteral("gui"), QStringLiteral("-c")}},
    };
}

KQScreenCapturer::KQScreenCapturer() : tools_(defaultTools()) {
    // The context object is the clipboard, not the capturer, so Qt does not drop this connection
    // when the capturer goes. The lambda holds this, hence the disconnect in the destructor.
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboardConnection_ =
            QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [this] { clipboardChanged(); });
}

KQScreenCapturer::~KQScreenCapturer() {
    QObject::disconnect(clipboardConnection_);
    cancelCapture();
}

KQScreenCapturer::Tool KQScreenCapturer::availableTool() const {
    for (const Tool &tool : tools_) {
        QString path;
        if (QFileInfo(tool.program).isAbsolute()) {
            const QFileInfo info(tool.program);
            if (info.isFile() && info.isExecutable()) path = tool.program;
        } else {
            path = QStandardPaths::findExecutable(tool.program);
        }
        if (!path.isEmpty()) return Tool{path, tool.arguments};
    }
    return Tool{};
}

QString KQScreenCapturer::toolNames() const {
    QStringList names;
    for (const Tool &tool : tools_)
        names << QFileInfo(tool.program).fileName();
    return names.join(QStringLiteral(", "));
}

bool KQScreenCapturer::startCapture() {
    if (process_) return false;
    const Tool tool = availableTool();
    if (tool.program.isEmpty()) {
        log(QStringLiteral("capture task failed."));
        return false;
    }
    // Noted before the tool starts. If the count is 5 here and still 5 at a normal exit, the user
    // cancelled; 6 means that something was copied.
    initialChangeCount_ = changeCount_;
    delivered_ = false;
    lastMessage_.clear();
    process_ = new QProcess();
    process_->setProgram(tool.program);
    process_->setArguments(tool.arguments);
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process_, &QProcess::finished, process_, [this](int code, QProcess::ExitStatus status) {
        checkCaptureTaskStatus(code, status == QProcess::CrashExit);
    });
    QObject::connect(process_, &QProcess::errorOccurred, process_, [this](QProcess::ProcessError error) {
        // A tool that fails to start never emits finished, so it is reported here. A crash emits
        // both signals and is left to the finished handler.
        if (error == QProcess::FailedToStart) checkCaptureTaskStatus(-1, true);
    });
    process_->start();
    return true;
}

void KQScreenCapturer::checkCaptureTaskStatus(int exitCode, bool crashed) {
    if (!process_) return;
    QProcess *ended = process_;
    // Cleared first, so a second call returns at the top and a new capture can start.
    process_ = nullptr;
    ended->disconnect();
    // This runs inside a signal of the process itself, which therefore must not be deleted at
    // once.
    ended->deleteLater();
    if (crashed || exitCode != 0) {
        log(QStringLiteral("capture task failed."));
        return;
    }
    if (delivered_) return;
    if (changeCount_ == initialChangeCount_) {
        log(QStringLiteral("capture task canceled."));
        return;
    }
    // Reached when the clipboard changed but no picture could be read from it at that moment.
    captureFinished();
}

void KQScreenCapturer::clipboardChanged() {
    ++changeCount_;
    // The picture may leave with the tool: read it while it is there.
    if (!process_ || delivered_) return;
    const QByteArray png = clipboardPNG();
    // A change without a picture is passed over; a later change or the tool's end may still bring
    // one.
    if (png.isEmpty()) return;
    // Set before the delegate is called, so a clipboard change made by the delegate cannot deliver
    // a second time.
    delivered_ = true;
    if (auto d = delegate()) d->screenCapturerDidFinishWithImageData(*this, png);
}

void KQScreenCapturer::captureFinished() {
    if (delivered_) return;
    const QByteArray png = clipboardPNG();
    if (png.isEmpty()) {
        log(QStringLiteral("capture failed! data is nil."));
        return;
    }
    delivered_ = true;
    if (auto d = delegate()) d->screenCapturerDidFinishWithImageData(*this, png);
}

void KQScreenCapturer::cancelCapture() {
    if (!process_) return;
    QProcess *running = process_;
    process_ = nullptr;
    // Disconnected before the kill, so that the forced end is not logged as a failed capture.
    running->disconnect();
    running->kill();
    running->waitForFinished(1000);
    delete running;
}

void KQScreenCapturer::log(const QString &message) {
    lastMessage_ = message;
    foundation::log(message);
}
