#pragma once

// A small borderless sheet that asks for one line of text: a prompt, a field,
// Confirm and Cancel, and a spinner while the caller works. Its controls are
// Qt widgets over its host view; the spinner is the toolkit's. It stores the
// rectangle to hang from, which the window's sheet positioner reads.

#include "Window.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>

namespace toolkit {
class Spinner;
}

class PMPromptPanel : public toolkit::Window {
public:
    using ConfirmBlock = std::function<void(PMPromptPanel &panel)>;
    static constexpr double kWidth = 280;
    static constexpr double kHeight = 120;

    static std::shared_ptr<PMPromptPanel> create();

    QPushButton *confirmButton() const { return confirmButton_; }
    QPushButton *cancelButton() const { return cancelButton_; }
    QLabel *promptLabel() const { return promptLabel_; }
    QLineEdit *promptTextField() const { return promptTextField_; }
    std::shared_ptr<toolkit::Spinner> indicator() const { return indicator_; }

    // The whole prompt; the label wraps it (also inside a long word) on up to
    // kMaximumPromptLines lines, the panel growing to hold them, the last cut with "…".
    static constexpr int kMaximumPromptLines = 4;
    QString prompt() const;
    void setPrompt(const QString &text);
    QString promptValue() const;
    void setPromptValue(const QString &text);
    bool loading() const { return loading_; }
    void setLoading(bool loading);
    const ConfirmBlock &confirmBlock() const { return confirmBlock_; }
    void setConfirmBlock(ConfirmBlock block) { confirmBlock_ = std::move(block); }
    bool requireValueToConfirm() const { return requireValueToConfirm_; }
    void setRequireValueToConfirm(bool r) { requireValueToConfirm_ = r; }

    void confirmButtonPressed();
    void cancelButtonPressed();
    // `rect` in the host view coordinates of `window`.
    void beginSheetInWindow(const std::shared_ptr<toolkit::Window> &window, const foundation::Rect &rect);
    void sheetDidEnd(int returnCode);
    void endSheet();
    void updateConfirmButton();
    // The field's text changed.
    void controlTextDidChange();

private:
    PMPromptPanel() = default;
    void build();
    // Places the controls for a prompt of `lines` lines.
    void layOut(int lines);

    QPointer<QPushButton> confirmButton_;
    QPointer<QPushButton> cancelButton_;
    QPointer<QLabel> promptLabel_;
    QPointer<QLineEdit> promptTextField_;
    std::shared_ptr<toolkit::Spinner> indicator_;
    QString prompt_;
    int promptLines_ = 1;
    ConfirmBlock confirmBlock_;
    bool loading_ = false;
    bool requireValueToConfirm_ = false;
};
