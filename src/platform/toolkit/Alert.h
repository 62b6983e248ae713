#pragma once

// A short question in a small window: a message, an informative text, a default
// button and an optional alternate one, and an icon. Runs as a sheet on a window
// (begun with Window::beginSheetAtRect), on a Qt window, or application-modal, never
// in a nested event loop: the answer arrives through the completion. Return codes: 1
// the default button, 0 the alternate one. A sheet is never wider than its window: its
// texts wrap to the window's width. Keys: Tab and Shift+Tab move the focus between the
// buttons (it opens on the default one), Space and Return press the focused button,
// Escape the alternate one; when it ends the keys go back where they were. Main thread only.

#include "Geometry.h"
#include "Image.h"
#include "Object.h"
#include "QuestionFocus.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace toolkit {

class Window;

class Alert : public foundation::Object {
public:
    enum Return { AlternateReturn = 0, DefaultReturn = 1 };

    static std::shared_ptr<Alert> create(const QString &message, const QString &defaultButton,
                                         const QString &alternateButton, const QString &informativeText);

    const QString &messageText() const { return message_; }
    const QString &informativeText() const { return informative_; }
    const QString &defaultButtonTitle() const { return defaultTitle_; }
    const QString &alternateButtonTitle() const { return alternateTitle_; }
    ImageRef icon() const { return icon_; }
    void setIcon(ImageRef icon) { icon_ = std::move(icon); }

    // The alert's own window, made on first use.
    std::shared_ptr<Window> window();
    // As a sheet of `parent`, hung from `rect` (host view coordinates of the parent;
    // the parent's top edge when none). An alert shows once.
    void beginSheetModalForWindow(const std::shared_ptr<Window> &parent, std::optional<foundation::Rect> rect,
                                  std::function<void(int returnCode)> completion);
    // As a sheet of a window that is not a toolkit one (a Qt dialog, a settings window);
    // of its toolkit window when it is one.
    void beginSheetModalForWidget(QWidget *parent, std::function<void(int returnCode)> completion);
    // Application-modal, centred on the primary screen.
    void runApplicationModal(std::function<void(int returnCode)> completion);
    bool isShowing() const { return showing_; }
    // Ends the alert as a press of that button would.
    void answer(int returnCode);

    // The alert a window shows (null for other windows).
    static std::shared_ptr<Alert> alertOfWindow(const Window &window);

private:
    Alert() = default;
    // Laid out at most `maxWidth` wide (never narrower than its buttons need).
    void build(double maxWidth = 0);
    // Built anew to fit a parent `width` wide.
    void fitWidth(double width);

    QString message_, informative_, defaultTitle_, alternateTitle_;
    ImageRef icon_;
    std::shared_ptr<Window> window_;
    std::weak_ptr<Window> parent_;
    QPointer<QWidget> widgetParent_;
    bool onWidget_ = false;
    QuestionFocus::KeysPlace returnKeys_; // application-modal: where the keys were
    std::function<void(int)> completion_;
    bool showing_ = false;
};

} // namespace toolkit
