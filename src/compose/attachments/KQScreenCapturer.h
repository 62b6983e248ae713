#pragma once

// An interactive capture of a screen region: the first installed of a fixed list
// of desktop tools that put the chosen region on the clipboard runs (found on
// PATH, fixed arguments, no shell). The clipboard has no change count here, so
// the capturer counts its changes from the start. The picture is read as soon
// as the clipboard changes while the tool runs, and again when it ends (on X11
// the tool owns what it copied, and without a clipboard manager the picture
// leaves with it). A failed or cancelled capture adds nothing and shows nothing.
// Main thread only.

#include "KQScreenCapturerDelegate.h"
#include "Object.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QProcess;

class KQScreenCapturer : public foundation::Object {
public:
    struct Tool {
        QString program; // a name looked up on PATH, or an absolute path
        QStringList arguments;
    };
    // gnome-screenshot, spectacle, xfce4-screenshooter, flameshot.
    static std::vector<Tool> defaultTools();

    KQScreenCapturer();
    ~KQScreenCapturer() override;
    QString className() const override { return QStringLiteral("KQScreenCapturer"); }

    std::shared_ptr<KQScreenCapturerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KQScreenCapturerDelegate> d) { delegate_ = std::move(d); }
    const std::vector<Tool> &tools() const { return tools_; }
    void setTools(std::vector<Tool> tools) { tools_ = std::move(tools); }

    // The first tool found, with its program as an absolute path; empty program when none.
    Tool availableTool() const;
    bool canCapture() const { return !availableTool().program.isEmpty(); }
    // The names of the tools, for the hint of a disabled "Capture Screen".
    QString toolNames() const;

    // Starts a capture; nothing while one runs or when no tool is installed.
    bool startCapture();
    bool isCapturing() const { return process_ != nullptr; }
    // The tool ended (exit code, crashed).
    void checkCaptureTaskStatus(int exitCode, bool crashed);
    // Hands the clipboard's picture to the delegate (once per capture).
    void captureFinished();
    // Stops a running tool (its window closed); nothing reaches the delegate.
    void cancelCapture();
    // What the last capture logged ("" while none ended).
    const QString &lastMessage() const { return lastMessage_; }

    uint64_t initialPasteboardChangeCount() const { return initialChangeCount_; }
    // Clipboard changes counted since the capturer was made.
    uint64_t pasteboardChangeCount() const { return changeCount_; }

private:
    void clipboardChanged();
    void log(const QString &message);

    std::weak_ptr<KQScreenCapturerDelegate> delegate_;
    uint64_t initialChangeCount_ = 0;
    uint64_t changeCount_ = 0;
    std::vector<Tool> tools_;
    QProcess *process_ = nullptr; // owned; deleted later once it ended
    QMetaObject::Connection clipboardConnection_;
    bool delivered_ = false;
    QString lastMessage_;
};
