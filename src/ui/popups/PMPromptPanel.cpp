/*
 * Runs a one-line text prompt as a sheet. create() sets up the window and then builds the Qt
 * controls in its host view. Each new prompt text is wrapped by setPrompt(), and the line count
 * goes to layOut(), which resizes the panel and places the controls again. Cancel ends the sheet
 * through the parent window, whose end callback takes the panel off screen; Confirm just calls the
 * stored closure.
 */
#include "PMPromptPanel.h"

#include "LocalizedStrings.h"
#include "QtGeometry.h"
#include "Spinner.h"
#include "WindowButtons.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <cmath>

using foundation::Rect;

namespace {
// The screens' points are pixels at scale 1 (a Qt point size would grow with the DPI).
QFont systemFont13() {
    QFont f = QFont();
    f.setPixelSize(13);
    return f;
}
} // namespace

// The panel must already be held by a shared_ptr when build() runs, because build() calls
// shared_from_this(). setUp() comes first since build() puts its widgets into the host view.
std::shared_ptr<PMPromptPanel> PMPromptPanel::create() {
    std::shared_ptr<PMPromptPanel> panel(new PMPromptPanel);
    panel->setUp(Rect(0, 0, kWidth, kHeight), Borderless);
    panel->setHasShadow(true);
    panel->build();
    return panel;
}

void PMPromptPanel::build() {
    QWidget *host = hostView();
    // The host takes no Tab stop of its own: the field and the buttons are the stops.
    host->setFocusPolicy(Qt::ClickFocus);
    // Rectangles count y upwards from the panel's bottom edge, so toQt needs the height to turn
    // them over: the label at y 84, 20 high, in 120 ends up 16 below the top.
    const auto place = [&](QWidget *w, const Rect &r) {
        w->setParent(host);
        w->setGeometry(toolkit::QtGeometry::toQt(r, kHeight).toRect());
        w->setFont(systemFont13());
        w->show();
    };
    // The slots hold the panel weakly; a strong pointer kept by its own buttons would keep the
    // panel alive.
    std::weak_ptr<PMPromptPanel> weak = std::static_pointer_cast<PMPromptPanel>(shared_from_this());

    confirmButton_ = new QPushButton(foundation::localized("Confirm"));
    place(confirmButton_, Rect(168, 16, 100, 24));
    QObject::connect(confirmButton_, &QPushButton::clicked, [weak] {
        if (auto self = weak.lock()) self->confirmButtonPressed();
    });
    // Return presses Confirm and Escape Cancel, through the window.
    confirmButton_->setDefault(true);
    cancelButton_ = new QPushButton(foundation::localized("Cancel"));
    place(cancelButton_, Rect(68, 16, 100, 24));
    toolkit::WindowButtons::setCancelButton(*this, cancelButton_);
    QObject::connect(cancelButton_, &QPushButton::clicked, [weak] {
        if (auto self = weak.lock()) self->cancelButtonPressed();
    });

    promptLabel_ = new QLabel;
    place(promptLabel_, Rect(16, 84, 248, 20));
    promptLabel_->setTextFormat(Qt::PlainText);
    promptLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
    // Needs the label and its font, which setPrompt() measures with. The field does not exist yet,
    // so layOut() skips it here and the lines below place it.
    setPrompt(foundation::localized("Please Enter:"));

    promptTextField_ = new QLineEdit;
    place(promptTextField_, Rect(16, 54, 248, 24));
    promptTextField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // textEdited fires for the user's edits but not for setText(), so setPromptValue() does not
    // lead to updateConfirmButton().
    QObject::connect(promptTextField_, &QLineEdit::textEdited, [weak] {
        if (auto self = weak.lock()) self->controlTextDidChange();
    });

    indicator_ = std::make_shared<toolkit::Spinner>(Rect(18, 22, 16, 16));
    indicator_->setHidesWhenStopped(true);
    if (auto root = rootView()) root->addSubview(indicator_);
    // Reading order: the field, then the buttons left to right.
    QWidget::setTabOrder(promptTextField_, cancelButton_);
    QWidget::setTabOrder(cancelButton_, confirmButton_);
    promptTextField_->setFocus();
}

// Each line after the first adds one rounded-up line spacing. With 3 lines and a spacing of 15.6,
// extra is 32, the panel is 152 high and the label 52, which keeps the 16 points above the label.
void PMPromptPanel::layOut(int lines) {
    const double line = 20, extra = (lines - 1) * std::ceil(QFontMetricsF(systemFont13()).lineSpacing());
    const double height = kHeight + extra;
    const Rect f = frame();
    // The top edge stays put and the panel grows downwards: with maxY 500 and height 152 the new y
    // is 348.
    setFrame(Rect(f.x(), f.maxY() - height, kWidth, height), false);
    const auto place = [&](QWidget *w, const Rect &r) {
        if (w) w->setGeometry(toolkit::QtGeometry::toQt(r, height).toRect());
    };
    place(confirmButton_, Rect(168, 16, 100, 24));
    place(cancelButton_, Rect(68, 16, 100, 24));
    place(promptLabel_, Rect(16, 84, 248, line + extra));
    place(promptTextField_, Rect(16, 54, 248, 24));
}

QString PMPromptPanel::prompt() const {
    return prompt_;
}

void PMPromptPanel::setPrompt(const QString &text) {
    prompt_ = text;
    if (!promptLabel_) return;
    // Wrapped at word ends, else anywhere (a long name has none), on a few lines.
    const QFont font = promptLabel_->font();
    const double width = 248;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, not just what the layout would fit,
        // so the ellipsis stands for everything cut off.
        if (lines.size() == kMaximumPromptLines - 1) {
            const QString rest = text.mid(line.textStart());
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // At least one line is counted; zero would make extra negative in layOut() and the panel
    // shorter than kHeight.
    if (lines.isEmpty()) lines << QString();
    promptLines_ = int(lines.size());
    layOut(promptLines_);
    promptLabel_->setText(lines.join(QLatin1Char('\n')));
}

QString PMPromptPanel::promptValue() const {
    return promptTextField_ ? promptTextField_->text() : QString();
}

void PMPromptPanel::setPromptValue(const QString &text) {
    if (promptTextField_) promptTextField_->setText(text);
}

void PMPromptPanel::setLoading(bool loading) {
    if (loading == loading_) return;
    loading_ = loading;
    if (loading)
        indicator_->startAnimating();
    else
        indicator_->stopAnimating();
    // The pointers turn null when Qt destroys a widget, hence the check on each one.
    for (QWidget *w : {static_cast<QWidget *>(promptTextField_), static_cast<QWidget *>(cancelButton_),
                       static_cast<QWidget *>(confirmButton_)})
        if (w) w->setEnabled(!loading);
}

// Calls a copy of the closure, so the closure may replace or clear confirmBlock_ while it runs.
// Without one the press does nothing.
void PMPromptPanel::confirmButtonPressed() {
    // The closure decides when the panel closes.
    if (auto block = confirmBlock_) block(*this);
}

void PMPromptPanel::cancelButtonPressed() {
    endSheet();
}

void PMPromptPanel::beginSheetInWindow(const std::shared_ptr<toolkit::Window> &window, const Rect &rect) {
    if (!window) return;
    auto self = std::static_pointer_cast<PMPromptPanel>(shared_from_this());
    // Stored before the sheet begins, because the positioner reads it to place the sheet.
    setAttachment(toolkit::kWindowSheetPositionRect, std::make_shared<foundation::Box<Rect>>(rect), true);
    std::weak_ptr<PMPromptPanel> weak = self;
    window->beginSheet(self, [weak](int code) {
        if (auto panel = weak.lock()) panel->sheetDidEnd(code);
    });
}

void PMPromptPanel::sheetDidEnd(int) {
    orderOut();
}

// Does nothing when the panel is not attached to a parent as a sheet.
void PMPromptPanel::endSheet() {
    if (auto parent = sheetParent())
        parent->endSheet(std::static_pointer_cast<Window>(shared_from_this()), 0);
}

// The value is not trimmed: a single space counts as a value and leaves Confirm enabled.
void PMPromptPanel::updateConfirmButton() {
    if (!confirmButton_) return;
    confirmButton_->setEnabled(true);
    if (requireValueToConfirm_ && promptValue().isEmpty()) confirmButton_->setEnabled(false);
}

void PMPromptPanel::controlTextDidChange() {
    updateConfirmButton();
}
